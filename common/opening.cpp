#include "opening.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "valuefile.h"

// How long the kernel gives a lease holder, in milliseconds.
static long leaseBreakMilliseconds()
{
    long seconds = 45;
    int fd = openat(AT_FDCWD, "/proc/sys/fs/lease-break-time", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        int64_t value;
        if (readInt64(fd, &value) == valueFound && value >= 0 && value < 86400)
            seconds = (long)value;
        close(fd);
    }
    return seconds * 1000;
}

static long millisecondsSince(const struct timespec *start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)(now.tv_sec - start->tv_sec) * 1000 + (now.tv_nsec - start->tv_nsec) / 1000000;
}

int openName(const char *name, int flags, int mode)
{
    // openat is one system call on every C library; some follow open with
    // O_CLOEXEC by an fcntl, for kernels older than 2.6.23.
    int fd;
    while ((fd = openat(AT_FDCWD, name, flags, mode)) < 0 && errno == EINTR) {
    }
    if (fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN))
        return fd;
    // A lease is being broken: waited for, with naps of 1, 2, 4 ... 64 ms.
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long limit = leaseBreakMilliseconds();
    for (long pause = 1;; pause = pause < 64 ? pause * 2 : 64) {
        struct timespec nap = { 0, pause * 1000000L };
        nanosleep(&nap, nullptr);
        fd = openat(AT_FDCWD, name, flags, mode);
        if (fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN && errno != EINTR))
            return fd;
        if (millisecondsSince(&start) > limit) {
            errno = EWOULDBLOCK;
            return -1;
        }
    }
}
