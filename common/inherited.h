// What a run inherited from its caller: the descriptors without
// close-on-exec (every file these programs open has it).  Their numbers
// are only a hint; what counts is the file each is open on.
#pragma once

#include <sys/stat.h>

#include "proctext.h"

// Whether the pipe or FIFO of status is one that the run inherited a
// descriptor of.  The inherited pipes are noted once, at the first call,
// from /proc/self/fd.  Where they cannot be listed (no /proc), the run
// cannot know every descriptor it holds, and every pipe counts as
// inherited.
bool isInheritedPipe(const struct stat *status);

// The lock (flock) that a descriptor the run inherited holds on the
// directory of status, as a caller that runs the program under its own
// lock on the working directory holds one.  noFlock where /proc cannot
// tell.
FlockHeld inheritedLockOn(const struct stat *status);
