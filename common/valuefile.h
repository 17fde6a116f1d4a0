// Value files: one decimal integer, no line end.  Reading, parsing and
// writing one value, shared by the three programs.  Nothing here prints,
// exits or knows a program's rules.
#pragma once

#include <cstddef>
#include <cstdint>

// The number at the front of a stream of bytes, fed in chunks of any
// size: blanks of any length, an optional sign, digits; whatever follows
// is ignored.  The magnitude saturates instead of wrapping.
enum ScanState : unsigned char { scanBlanks, scanSign, scanDigits, scanEnded };
struct DecimalScan {
    uint64_t magnitude;
    bool negative;
    bool digits;        // at least one digit seen
    ScanState state;
};
inline constexpr DecimalScan decimalScanStart = {0, false, false, scanBlanks};

// Feeds bytes to scan; true once the number has ended, so that no further
// bytes can change it.
bool scanDecimal(DecimalScan *scan, const char *bytes, size_t length);

// The scanned number clamped to the 64-bit extremes.
int64_t clampedInt64(const DecimalScan *scan);

// The scanned number if it fits in 32 bits; false otherwise.
bool fitsInt32(const DecimalScan *scan, int32_t *value);

// Opens name for reading, following a link, without waiting for the
// writer of a FIFO and without taking a terminal as the controlling one.
int openValueFile(const char *name);

// The readers below look at what fd is before they read it, whatever a
// listing or a name said it was, and read it until the number at its
// front has ended, or to its end, however few bytes each read gives.
// A regular file ends after the size that the look gave, unless that was
// 0 (some file systems show no size); a pipe or FIFO is read to its end,
// waiting for its writer's bytes.  Some inputs hold no number whatever
// they contain: a directory, a FIFO without a writer, a terminal (what is
// typed there is the user's, not a value), and a pipe or FIFO that this
// program inherited a descriptor of (its standard input, output or error,
// or any other: reading it would take the caller's input or wait for the
// program itself), or any pipe or FIFO where the program cannot list
// what it inherited.  A read that fails before the number has ended
// leaves no number either: valueUnreadable.
enum ValueRead : unsigned char { valueFound, valueMissing, valueOutside, valueUnreadable };

// The value of fd, clamped to 64 bits, valueMissing or valueUnreadable.
ValueRead readInt64(int fd, int64_t *value);

// The value of fd if it fits in 32 bits, valueMissing, valueOutside or
// valueUnreadable.
ValueRead readInt32(int fd, int32_t *value);

// Room for any 64-bit value in decimal.
inline constexpr size_t decimalRoom = 20;

// Writes value in decimal at out, with no terminator; returns the end.
char *decimal(char *out, int64_t value);

// Takes an exclusive lock (flock) on the working directory for the rest of
// the run, so that no two runs in one directory mix their files, waiting
// about two seconds for a run that holds it.  A caller that holds the
// directory exclusively itself covers the run (and every run it starts);
// one that holds it shared keeps every run out, so the run does not wait.
// The directory also counts as locked where it cannot be opened or locked
// at all (a file system without locks): the locks of the result files are
// then all there is.
enum DirectoryLock : unsigned char { directoryLocked, directoryInUse, directorySharedByCaller };
DirectoryLock lockWorkingDirectory();

// What a value file is to the run that writes it.
enum ValueFile : unsigned char {
    // Created new: creation fails when name exists, links included.
    newValueFile,
    // Created or overwritten, and other programs may write it at the same
    // time: it is locked (flock) before it is emptied, so that it always
    // ends up holding one run's whole value.  A lock still held after
    // about two seconds fails the creation, so that nobody can stop a run
    // by holding one.
    resultFile,
};

// Creates name for writing, mode 0666 before the umask, without waiting for
// the reader of a FIFO (one without a reader fails) and without taking a
// terminal as the controlling one.
int createValueFile(const char *name, ValueFile kind);

enum ValueWrite : unsigned char {
    valueWritten,
    valueNotCreated,
    valueNotWritten,    // the file was emptied: it holds no number
    valueLeftInPart,    // it could not be emptied and may hold part of the value
};

// Writes value to fd, the file name, however few bytes each write takes,
// and closes it.  When not all of it was written or the close failed, the
// file is emptied, so that it holds no number rather than a wrong one: a
// result file through a second descriptor that keeps its lock, a new one
// by name.  errno is then that of the write or close that failed.
ValueWrite putValue(int fd, const char *name, ValueFile kind, int32_t value);

// createValueFile as a result file, then putValue.
ValueWrite writeValueFile(const char *name, int32_t value);
