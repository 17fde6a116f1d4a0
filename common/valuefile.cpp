#include "valuefile.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <ctime>

#include <dirent.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// White space as the POSIX locale has it.
static bool isBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool scanDecimal(DecimalScan *scan, const char *bytes, size_t length)
{
    for (size_t i = 0; i < length && scan->state != scanEnded; i++) {
        unsigned char c = (unsigned char)bytes[i];
        if (c >= '0' && c <= '9') {
            uint64_t digit = (uint64_t)(c - '0');
            scan->magnitude = scan->magnitude > (UINT64_MAX - digit) / 10 ? UINT64_MAX
                                                                          : scan->magnitude * 10 + digit;
            scan->digits = true;
            scan->state = scanDigits;
        } else if (scan->state == scanBlanks && isBlank(c)) {
            continue;
        } else if (scan->state == scanBlanks && (c == '-' || c == '+')) {
            scan->negative = c == '-';
            scan->state = scanSign;
        } else {
            scan->state = scanEnded;
        }
    }
    return scan->state == scanEnded;
}

int64_t clampedInt64(const DecimalScan *scan)
{
    uint64_t limit = scan->negative ? UINT64_C(0x8000000000000000) : UINT64_C(0x7fffffffffffffff);
    uint64_t magnitude = scan->magnitude < limit ? scan->magnitude : limit;
    return (int64_t)(scan->negative ? 0 - magnitude : magnitude);
}

bool fitsInt32(const DecimalScan *scan, int32_t *value)
{
    if (scan->magnitude > (scan->negative ? UINT64_C(0x80000000) : UINT64_C(0x7fffffff)))
        return false;
    uint32_t bits = (uint32_t)scan->magnitude;
    *value = (int32_t)(scan->negative ? 0u - bits : bits);
    return true;
}

int openValueFile(const char *name, bool *regular)
{
    static const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (*regular) {
        int fd = open(name, flags | O_NOFOLLOW);
        if (fd >= 0 || errno != ELOOP)
            return fd;
        *regular = false;
    }
    return open(name, flags);
}

// Whether descriptor n was inherited (descriptors that survive exec are
// the ones without close-on-exec, and every file this program opens has
// it) and is the same file as status.
static bool inheritedAs(int n, const struct stat *status)
{
    int flags = fcntl(n, F_GETFD);
    struct stat other;
    return flags >= 0 && (flags & FD_CLOEXEC) == 0 && fstat(n, &other) == 0 && other.st_dev == status->st_dev &&
           other.st_ino == status->st_ino;
}

// Whether the pipe of status is one that this program inherited a
// descriptor of.
static bool isInheritedPipe(const struct stat *status)
{
    DIR *open = opendir("/proc/self/fd");
    if (open == nullptr) {
        long most = sysconf(_SC_OPEN_MAX);
        for (long n = 0; n < (most > 0 && most < INT_MAX ? most : 1024); n++)
            if (inheritedAs((int)n, status))
                return true;
        return false;
    }
    bool found = false;
    for (const struct dirent *entry; !found && (entry = readdir(open)) != nullptr;) {
        char *end;
        long n = strtol(entry->d_name, &end, 10);
        found = *end == '\0' && end != entry->d_name && n >= 0 && n <= INT_MAX && inheritedAs((int)n, status);
    }
    closedir(open);
    return found;
}

// Reads fd until the number at its front has ended, or to its end.
static void readDecimal(int fd, bool regular, DecimalScan *scan)
{
    bool pipe = false;
    if (!regular) {
        struct stat status;
        if (fstat(fd, &status) != 0)
            return;
        pipe = S_ISFIFO(status.st_mode);
        if (pipe ? isInheritedPipe(&status) : S_ISCHR(status.st_mode) && isatty(fd))
            return;
    }
    // Opened without waiting for a writer; a writer that is there is now
    // waited for, up to the end of its bytes.
    if (pipe)
        fcntl(fd, F_SETFL, 0);
    // A short read is not the end: some file systems give fewer bytes
    // than asked for before it.
    char buffer[4096];
    for (;;) {
        ssize_t length = read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0 || scanDecimal(scan, buffer, (size_t)length))
            return;
    }
}

ValueRead readInt64(int fd, bool regular, int64_t *value)
{
    DecimalScan scan = decimalScanStart;
    readDecimal(fd, regular, &scan);
    if (!scan.digits)
        return valueMissing;
    *value = clampedInt64(&scan);
    return valueFound;
}

ValueRead readInt32(int fd, bool regular, int32_t *value)
{
    DecimalScan scan = decimalScanStart;
    readDecimal(fd, regular, &scan);
    if (!scan.digits)
        return valueMissing;
    return fitsInt32(&scan, value) ? valueFound : valueOutside;
}

char *decimal(char *out, int64_t value)
{
    return std::to_chars(out, out + decimalRoom, value).ptr;
}

enum LockState { locked, lockHeld, lockRefused };

// Takes an exclusive lock on fd, waiting up to about two seconds for a run
// that holds it.
static LockState lockExclusively(int fd)
{
    long waited = 0;
    for (long pause = 1; flock(fd, LOCK_EX | LOCK_NB) != 0;) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return lockRefused;
        if (waited >= 2000)
            return lockHeld;
        struct timespec nap = { 0, pause * 1000000L };
        nanosleep(&nap, nullptr);
        waited += pause;
        pause = pause < 64 ? pause * 2 : 64;
    }
    return locked;
}

bool lockWorkingDirectory()
{
    // Kept open to the end of the run, which releases the lock.
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    if (lockExclusively(fd) != lockHeld)
        return true;
    close(fd);
    return false;
}

int createValueFile(const char *name, ValueFile kind)
{
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (kind == newValueFile ? O_EXCL : 0);
    int fd = open(name, flags, 0666);
    if (fd < 0 || kind == newValueFile)
        return fd;
    struct stat status;
    if (lockExclusively(fd) == lockHeld || fstat(fd, &status) != 0 ||
        (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes bytes to fd, continuing after a short write; returns how many
// were written, fewer than length after a write that failed.
static size_t writeAll(int fd, const char *bytes, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t written = write(fd, bytes + done, length - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            break;
        }
        done += (size_t)written;
    }
    return done;
}

ValueWrite putValue(int fd, const char *name, ValueFile kind, int32_t value)
{
    char text[decimalRoom];
    size_t length = (size_t)(decimal(text, value) - text);
    // A result file is emptied after a failed close through a descriptor
    // that still holds its lock, so that no other run's value is lost; a
    // new file was created by this run alone, and is emptied by name.
    int kept = kind == resultFile ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    size_t done = writeAll(fd, text, length);
    int failure = errno;
    bool emptied = done == length || done == 0 || ftruncate(fd, 0) == 0;
    bool closed = close(fd) == 0;
    if (done == length && !closed) {
        failure = errno;
        emptied = kept >= 0 ? ftruncate(kept, 0) == 0 : truncate(name, 0) == 0;
    }
    if (kept >= 0)
        close(kept);
    errno = failure;
    if (done == length && closed)
        return valueWritten;
    return emptied ? valueNotWritten : valueLeftInPart;
}

ValueWrite writeValueFile(const char *name, int32_t value)
{
    int fd = createValueFile(name, resultFile);
    if (fd < 0)
        return valueNotCreated;
    return putValue(fd, name, resultFile, value);
}
