#include "valuefile.h"

#include <errno.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "decimal.h"
#include "inherited.h"
#include "lock.h"
#include "opening.h"
#include "writing.h"

bool openValueFile(const char *name, ValueIn *in)
{
    in->fd = openName(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in->fd < 0)
        return false;
    if (fstat(in->fd, &in->status) == 0)
        return true;
    close(in->fd);
    in->fd = -1;
    return false;
}

// Reads in until the number at its front has ended, or to its end, as
// what it is allows.  False when a read failed before that.
static bool readDecimal(const ValueIn *in, DecimalScan *scan)
{
    int fd = in->fd;
    mode_t mode = in->status.st_mode;
    if (S_ISDIR(mode) || (S_ISCHR(mode) && isatty(fd)))
        return true;
    if (S_ISFIFO(mode)) {
        if (isInheritedPipe(&in->status))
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

// Reads in into scan: valueFound when a number is there.
static ValueRead scanValue(const ValueIn *in, DecimalScan *scan)
{
    if (!readDecimal(in, scan))
        return valueUnreadable;
    return scan->digits ? valueFound : valueMissing;
}

ValueRead readInt64(const ValueIn *in, int64_t *value)
{
    DecimalScan scan = decimalScanStart;
    ValueRead result = scanValue(in, &scan);
    if (result == valueFound)
        *value = clampedInt64(&scan);
    return result;
}

ValueRead readInt32(const ValueIn *in, int32_t *value)
{
    DecimalScan scan = decimalScanStart;
    ValueRead result = scanValue(in, &scan);
    return result != valueFound || fitsInt32(&scan, value) ? result : valueOutside;
}

WriteResult createValueFile(const char *name, ValueFileMode mode, ValueOut *out)
{
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (mode == newValueFile ? O_EXCL : 0);
    *out = { name, openName(name, flags, 0666), -1, {} };
    if (out->fd < 0)
        return { writeNotCreated, errno };
    if (mode == newValueFile)
        return { writeDone, 0 };
    struct stat status = {};
    if (!lockBriefly(out->fd) || fstat(out->fd, &status) != 0 ||
        (S_ISFIFO(status.st_mode) && isInheritedPipe(&status)) ||
        (S_ISREG(status.st_mode) && ftruncate(out->fd, 0) != 0)) {
        int failure = S_ISFIFO(status.st_mode) ? ENXIO : errno;
        close(out->fd);
        return { writeNotCreated, failure };
    }
    out->kept = fcntl(out->fd, F_DUPFD_CLOEXEC, 0);
    out->file = fileIdOf(&status);
    return { writeDone, 0 };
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

WriteResult putValue(ValueOut *out, int32_t value)
{
    char text[decimalRoom];
    size_t length = (size_t)(decimal(text, value) - text);
    size_t done = writeAll(out->fd, text, length);
    int failure = done == length ? 0 : errno != 0 ? errno : EIO;
    bool emptied = done == length || done == 0 || ftruncate(out->fd, 0) == 0;
    if (close(out->fd) != 0 && failure == 0) {
        failure = errno != 0 ? errno : EIO;
        emptied = out->kept >= 0 ? ftruncate(out->kept, 0) == 0 : emptyNewFile(out->name);
    }
    if (out->kept >= 0)
        close(out->kept);
    if (failure == 0)
        return { writeDone, 0 };
    return { emptied ? writeNotWritten : writeLeftInPart, failure };
}

WriteResult writeValueFile(const char *name, int32_t value, FileId *file)
{
    ValueOut out;
    WriteResult created = createValueFile(name, resultFile, &out);
    if (created.outcome != writeDone)
        return created;
    if (file != nullptr)
        *file = out.file;
    return putValue(&out, value);
}

void reportNotWritten(const char *name, WriteOutcome outcome)
{
    errText("\nFile ");
    errName(name);
    errText(outcome == writeLeftInPart ? " can not be written and holds part of a value" : " can not be written");
}
