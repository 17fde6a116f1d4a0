#include "opening.h"

#include <errno.h>
#include <string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decimal.h"

// openat is one system call on every C library; some follow open with
// O_CLOEXEC by an fcntl, for kernels older than 2.6.23.
static int openOnce(const char *name, int flags, int mode)
{
    int fd;
    while ((fd = openat(AT_FDCWD, name, flags, mode)) < 0 && errno == EINTR) {
    }
    return fd;
}

// The regular file that name leads to, opened again through a path
// descriptor of it without O_NONBLOCK, so that the kernel does the
// waiting.  The path descriptor holds the file the name led to, so the
// second open reaches that file and no FIFO or terminal put there since;
// O_NOFOLLOW applied to the name, and the path descriptor's own link in
// /proc is followed.  Returns the descriptor, or -1 with errno set to the
// open's own error, or to failure where the file is no regular file or
// cannot be opened again.
static int openWaiting(const char *name, int flags, int failure)
{
    int path = openOnce(name, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW), 0);
    if (path < 0) {
        errno = failure;
        return -1;
    }
    struct stat status;
    int fd = -1;
    if (fstat(path, &status) == 0 && S_ISREG(status.st_mode)) {
        static const char fdDirectory[] = "/proc/self/fd/";
        char self[sizeof fdDirectory + decimalRoom];
        memcpy(self, fdDirectory, sizeof fdDirectory - 1);
        *decimal(self + sizeof fdDirectory - 1, path) = '\0';
        fd = openOnce(self, flags & ~(O_NONBLOCK | O_NOFOLLOW | O_CREAT | O_EXCL), 0);
        // Without /proc the name's own failure stands.
        if (fd < 0 && errno != ENOENT)
            failure = errno;
    }
    close(path);
    if (fd < 0)
        errno = failure;
    return fd;
}

int openName(const char *name, int flags, int mode)
{
    int fd = openOnce(name, flags, mode);
    if (fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN))
        return fd;
    return openWaiting(name, flags, errno);
}
