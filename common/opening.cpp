#include "opening.h"

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "decimal.h"

// The number at the front of a small file of the system, or -1.
static int64_t systemNumber(const char *path)
{
    int fd = openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    DecimalScan scan = decimalScanStart;
    char buffer[64];
    ssize_t length;
    while ((length = read(fd, buffer, sizeof buffer)) > 0 && !scanDecimal(&scan, buffer, (size_t)length)) {
    }
    close(fd);
    return length >= 0 && scan.digits && !scan.negative ? clampedInt64(&scan) : -1;
}

// How long the kernel gives a lease holder, in milliseconds.
static long leaseBreakMilliseconds()
{
    int64_t seconds = systemNumber("/proc/sys/fs/lease-break-time");
    return (seconds >= 0 && seconds < 86400 ? (long)seconds : 45) * 1000;
}

// Whether a whitespace-separated token of a line equals one of three
// words, fed a byte at a time, so that no line or token needs a buffer.
struct TokenMatch {
    const char *words[3];
    size_t lengths[3];
    size_t at;              // bytes of the current token so far
    bool alive[3];          // the token so far is a prefix of words[i]
    bool seen[3];           // the line had a token equal to words[i]
};

static void startToken(TokenMatch *match)
{
    match->at = 0;
    for (bool &alive : match->alive)
        alive = true;
}

static void endToken(TokenMatch *match)
{
    for (int i = 0; i < 3; i++)
        if (match->at > 0 && match->alive[i] && match->at == match->lengths[i])
            match->seen[i] = true;
    startToken(match);
}

// Whether the system lists a lease or a delegation on the file that name
// is now, in /proc/locks: "ID: [-> ]LEASE|DELEG STATE TYPE PID MAJ:MIN:INODE
// ...", the device's numbers in hex.  True where that cannot be told.
static bool leaseListed(const char *name, int flags)
{
    struct stat status;
    if (fstatat(AT_FDCWD, name, &status, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return false;
    char file[64];
    snprintf(file, sizeof file, "%02x:%02x:%" PRIuMAX, (unsigned)major(status.st_dev), (unsigned)minor(status.st_dev),
             (uintmax_t)status.st_ino);
    int fd = openat(AT_FDCWD, "/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    TokenMatch match = { { "LEASE", "DELEG", file }, { 5, 5, strlen(file) }, 0, {}, {} };
    startToken(&match);
    bool listed = false;
    char buffer[4096];
    ssize_t length;
    while (!listed && (length = read(fd, buffer, sizeof buffer)) != 0) {
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0) {
            listed = true;
            break;
        }
        for (ssize_t i = 0; i < length && !listed; i++) {
            char c = buffer[i];
            if (c == ' ' || c == '\t' || c == '\n') {
                endToken(&match);
                if (c == '\n') {
                    listed = (match.seen[0] || match.seen[1]) && match.seen[2];
                    memset(match.seen, 0, sizeof match.seen);
                }
                continue;
            }
            for (int w = 0; w < 3; w++)
                match.alive[w] = match.alive[w] && match.at < match.lengths[w] && match.words[w][match.at] == c;
            match.at++;
        }
    }
    close(fd);
    endToken(&match);
    return listed || ((match.seen[0] || match.seen[1]) && match.seen[2]);
}

static long millisecondsSince(const struct timespec *start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)(now.tv_sec - start->tv_sec) * 1000 + (now.tv_nsec - start->tv_nsec) / 1000000;
}

// openat is one system call on every C library; some follow open with
// O_CLOEXEC by an fcntl, for kernels older than 2.6.23.
static int openOnce(const char *name, int flags, int mode)
{
    int fd;
    while ((fd = openat(AT_FDCWD, name, flags, mode)) < 0 && errno == EINTR) {
    }
    return fd;
}

static bool wouldBlock(int failure)
{
    return failure == EWOULDBLOCK || failure == EAGAIN;
}

int openName(const char *name, int flags, int mode)
{
    int fd = openOnce(name, flags, mode);
    if (fd >= 0 || !wouldBlock(errno))
        return fd;
    // A lease being broken is waited for, with naps of 1, 2, 4 ... 64 ms.
    // Any other "would block" fails now, as a blocking open would; the
    // lease is looked for before the open, so that one given up between
    // the two is not missed.
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long limit = leaseBreakMilliseconds();
    for (long pause = 1;; pause = pause < 64 ? pause * 2 : 64) {
        bool leased = leaseListed(name, flags);
        fd = openOnce(name, flags, mode);
        if (fd >= 0 || !wouldBlock(errno))
            return fd;
        if (!leased || millisecondsSince(&start) > limit) {
            errno = EWOULDBLOCK;
            return -1;
        }
        struct timespec nap = { 0, pause * 1000000L };
        nanosleep(&nap, nullptr);
    }
}
