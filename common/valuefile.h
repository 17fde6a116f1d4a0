// Value files: one decimal integer, no line end.  Opening, reading,
// creating and writing one, and the message for one that could not be
// written.  No program's rules live here.
#pragma once

#include <stdint.h>

#include <sys/stat.h>

#include "fileid.h"

// A value file open for reading, with the status of what was opened.
struct ValueIn {
    int fd;
    struct stat status;
};

// Opens name for reading, following a link, without waiting for the
// writer of a FIFO and without taking a terminal as the controlling one,
// and looks at what it opened.  False when either fails.
bool openValueFile(const char *name, ValueIn *in);

// The readers go by what was opened, whatever a listing or a name said it
// was, and read it until the number at its front has
// ended, or to its end, however few bytes each read gives and whatever
// size it shows; a pipe or FIFO waits for its writer's bytes.
// - no number, whatever they hold: a directory; a FIFO without a writer;
//   a terminal (what is typed there is the user's); a pipe or FIFO that
//   the run inherited a descriptor of (reading it would take the
//   caller's input or wait for the run itself), and any pipe or FIFO
//   where the run cannot list what it inherited;
// - valueUnreadable: a read failed before the number ended.
enum ValueRead : unsigned char { valueFound, valueMissing, valueOutside, valueUnreadable };

// The value of in, clamped to 64 bits, valueMissing or valueUnreadable.
ValueRead readInt64(const ValueIn *in, int64_t *value);

// The value of in if it fits in 32 bits, valueMissing, valueOutside or
// valueUnreadable.
ValueRead readInt32(const ValueIn *in, int32_t *value);

// How a value file is made.
enum ValueFileMode : unsigned char {
    // Created new: creation fails when name exists, links included.
    newValueFile,
    // Created or overwritten while other programs may write it too: it is
    // locked (lock.h) before it is emptied, so that it always ends up
    // holding one run's whole value.
    resultFile,
};

// A value file being written, from createValueFile to putValue.
struct ValueOut {
    const char *name;
    int fd;
    int kept;       // a result file's second descriptor, which keeps its lock to the end; or -1
    FileId file;    // a result file's identity, whatever name led to it
};

enum WriteOutcome : unsigned char {
    writeDone,
    writeNotCreated,
    writeNotWritten,    // the file was emptied: it holds no number
    writeLeftInPart,    // it could not be emptied and may hold part of the value
};

// How a creation or a write ended, and why: the error number of the
// creation, write or close that failed, 0 when done.
struct WriteResult {
    WriteOutcome outcome;
    int errorNumber;
};

// Creates name for writing as mode says, mode 0666 before the umask,
// without waiting for the reader of a FIFO (one without a reader fails)
// and without taking a terminal as the controlling one.  A pipe or FIFO
// that the run inherited may have the run itself as its only reader: it
// is never written.  writeDone or writeNotCreated.
WriteResult createValueFile(const char *name, ValueFileMode mode, ValueOut *out);

// Writes value, however few bytes each write takes, and closes the file.
// When not all of it was written or the close failed, the file is
// emptied, so that it holds no number rather than a wrong one: a result
// file through the descriptor that keeps its lock, a new one by name as
// long as the name is still the file this run created.
WriteResult putValue(ValueOut *out, int32_t value);

// createValueFile as a result file, then putValue.  file, where given,
// gets the identity of the file written.
WriteResult writeValueFile(const char *name, int32_t value, FileId *file);

// "\nFile NAME can not be written" on standard error, and where the file
// could not be emptied either, that it holds part of a value, so that
// nobody trusts it.
void reportNotWritten(const char *name, WriteOutcome outcome);
