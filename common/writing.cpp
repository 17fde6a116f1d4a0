#include "writing.h"

#include <errno.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Whether fd is a stream whose "would block" passes once its reader reads.
static bool canMakeWait(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || (S_ISCHR(status.st_mode) && isatty(fd)));
}

size_t writeAll(int fd, const char *bytes, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t written = write(fd, bytes + done, length - done);
        if (written > 0) {
            done += (size_t)written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        int failure = written == 0 ? EIO : errno;
        if ((failure == EAGAIN || failure == EWOULDBLOCK) && canMakeWait(fd)) {
            // No time limit: poll returns once the reader has made room or
            // has left, and the next write says which.
            struct pollfd ready = { fd, POLLOUT, 0 };
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
            failure = errno;
        }
        errno = failure;
        break;
    }
    return done;
}
