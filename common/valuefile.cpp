#include "valuefile.h"

#include <cerrno>
#include <charconv>
#include <ctime>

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

int openValueFile(const char *name)
{
    return open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Whether status is that of this program's own standard output or error.
static bool isOwnOutput(const struct stat *status)
{
    for (int fd = 1; fd <= 2; fd++) {
        struct stat own;
        if (fstat(fd, &own) == 0 && own.st_dev == status->st_dev && own.st_ino == status->st_ino)
            return true;
    }
    return false;
}

// Reads fd until the number at its front has ended, or to its end.
static void readDecimal(int fd, bool regular, DecimalScan *scan)
{
    bool pipe = false;
    if (!regular) {
        struct stat status;
        if (fstat(fd, &status) != 0)
            return;
        regular = S_ISREG(status.st_mode);
        pipe = S_ISFIFO(status.st_mode);
        if (pipe ? isOwnOutput(&status) : S_ISCHR(status.st_mode) && isatty(fd))
            return;
    }
    // Opened without waiting for a writer; a writer that is there is now
    // waited for, up to the end of its bytes.
    if (pipe)
        fcntl(fd, F_SETFL, 0);
    char buffer[4096];
    for (;;) {
        ssize_t length = read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0 || scanDecimal(scan, buffer, (size_t)length))
            return;
        // A short read of a regular file is its end; spare the read that
        // would only say so.
        if (regular && (size_t)length < sizeof buffer)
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

// Takes an exclusive lock on fd, waiting up to about two seconds for a run
// that holds it.  A file system without locks is written unlocked.
static bool lockResult(int fd)
{
    long waited = 0;
    for (long pause = 1; flock(fd, LOCK_EX | LOCK_NB) != 0;) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        if (waited >= 2000)
            return false;
        struct timespec nap = { 0, pause * 1000000L };
        nanosleep(&nap, nullptr);
        waited += pause;
        pause = pause < 64 ? pause * 2 : 64;
    }
    return true;
}

int createValueFile(const char *name, bool exclusive)
{
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    int fd = open(name, flags, 0666);
    if (fd < 0 || exclusive)
        return fd;
    struct stat status;
    if (!lockResult(fd) || fstat(fd, &status) != 0 || (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool putValue(int fd, const char *name, int32_t value)
{
    char text[decimalRoom];
    size_t length = (size_t)(decimal(text, value) - text);
    if (write(fd, text, length) != (ssize_t)length) {
        // The run fails already; nothing more can be done if this fails too.
        (void)!ftruncate(fd, 0);
        close(fd);
        return false;
    }
    if (close(fd) != 0) {
        // The descriptor is gone: what the file kept is emptied by name.
        (void)!truncate(name, 0);
        return false;
    }
    return true;
}

ValueWrite writeValueFile(const char *name, int32_t value)
{
    int fd = createValueFile(name, false);
    if (fd < 0)
        return valueNotCreated;
    return putValue(fd, name, value) ? valueWritten : valueNotWritten;
}
