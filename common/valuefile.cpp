#include "valuefile.h"

#include <cerrno>
#include <charconv>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "inherited.h"
#include "opening.h"
#include "writing.h"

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
    return openName(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Reads fd until the number at its front has ended, or to its end, after
// a look at what fd is.  False when a read failed before that.
static bool readDecimal(int fd, DecimalScan *scan)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode) || (S_ISCHR(status.st_mode) && isatty(fd)))
        return true;
    if (S_ISFIFO(status.st_mode)) {
        if (isInheritedPipe(&status))
            return true;
        // Opened without waiting for a writer; a writer that is there is
        // now waited for, up to the end of its bytes.
        fcntl(fd, F_SETFL, 0);
    }
    // A short read is not the end, and neither is the size that the look
    // gave: some file systems give fewer bytes a read, or show a size that
    // lags behind what the file holds.  Only a read of nothing is.
    char buffer[4096];
    for (;;) {
        ssize_t length = read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return false;
        if (length == 0 || scanDecimal(scan, buffer, (size_t)length))
            return true;
    }
}

ValueRead readInt64(int fd, int64_t *value)
{
    DecimalScan scan = decimalScanStart;
    if (!readDecimal(fd, &scan))
        return valueUnreadable;
    if (!scan.digits)
        return valueMissing;
    *value = clampedInt64(&scan);
    return valueFound;
}

ValueRead readInt32(int fd, int32_t *value)
{
    DecimalScan scan = decimalScanStart;
    if (!readDecimal(fd, &scan))
        return valueUnreadable;
    if (!scan.digits)
        return valueMissing;
    return fitsInt32(&scan, value) ? valueFound : valueOutside;
}

char *decimal(char *out, int64_t value)
{
    return std::to_chars(out, out + decimalRoom, value).ptr;
}

enum LockState : unsigned char { locked, lockHeld, lockRefused, lockCovered, lockShared };

// Takes an exclusive lock on fd, waiting up to about two seconds for a run
// that holds it.  caller, where given, is asked once the lock is found
// held: the lock that the caller of the run holds on fd's file itself.
// An exclusive one covers the run, which need not wait; a shared one can
// never give way while the run waits.
static LockState lockExclusively(int fd, InheritedLock (*caller)(int fd))
{
    long waited = 0;
    for (long pause = 1; flock(fd, LOCK_EX | LOCK_NB) != 0;) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return lockRefused;
        InheritedLock callers = waited == 0 && caller != nullptr ? caller(fd) : noInheritedLock;
        if (callers != noInheritedLock)
            return callers == inheritedExclusiveLock ? lockCovered : lockShared;
        if (waited >= 2000)
            return lockHeld;
        struct timespec nap = { 0, pause * 1000000L };
        nanosleep(&nap, nullptr);
        waited += pause;
        pause = pause < 64 ? pause * 2 : 64;
    }
    return locked;
}

// The lock that the caller that started the run holds on the directory of
// fd, under which the run may work, as the caller chose.
static InheritedLock callersLock(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 ? inheritedLockOn(&status) : noInheritedLock;
}

DirectoryLock lockWorkingDirectory()
{
    // Kept open to the end of the run, which releases the lock.
    int fd = openName(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return directoryLocked;
    LockState state = lockExclusively(fd, callersLock);
    if (state == locked)
        return directoryLocked;
    close(fd);
    return state == lockHeld ? directoryInUse : state == lockShared ? directorySharedByCaller : directoryLocked;
}

int createValueFile(const char *name, ValueFile kind)
{
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (kind == newValueFile ? O_EXCL : 0);
    int fd = openName(name, flags, 0666);
    if (fd < 0 || kind == newValueFile)
        return fd;
    // A pipe or FIFO that the run inherited may have the run itself as its
    // only reader: it is never written, as one without a reader is not.
    struct stat status = {};
    if (lockExclusively(fd, nullptr) == lockHeld || fstat(fd, &status) != 0 ||
        (S_ISFIFO(status.st_mode) && isInheritedPipe(&status)) ||
        (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0)) {
        int failure = S_ISFIFO(status.st_mode) ? ENXIO : errno;
        close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

// Empties the new file name after its close failed, unless something else
// has been put under that name since: only a regular file with one link
// is the file that this run created.  A symbolic link is not followed; a
// hard link to another file, a FIFO or a device is left as it is, and a
// directory cannot be opened for writing.
static bool emptyNewFile(const char *name)
{
    int fd = openName(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool emptied = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 && ftruncate(fd, 0) == 0;
    close(fd);
    return emptied;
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
        emptied = kept >= 0 ? ftruncate(kept, 0) == 0 : emptyNewFile(name);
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
