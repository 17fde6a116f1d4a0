// Writing all of a text to a descriptor.
#pragma once

#include <stddef.h>

// Writes bytes to fd, continuing after a short write; returns how many
// were written, fewer than length after a write that failed, with errno
// set.  A pipe, FIFO, socket or terminal that would block (opened
// non-blocking, with a slow reader) is waited for in poll, as a blocking
// one would be; anything else that answers EAGAIN has failed, since no
// wait would change it.
size_t writeAll(int fd, const char *bytes, size_t length);
