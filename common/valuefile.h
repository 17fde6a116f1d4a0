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

// Opens name for reading without waiting for the writer of a FIFO and
// without taking a terminal as the controlling one.
int openValueFile(const char *name);

// The readers below read fd until the number at its front has ended, or
// to its end; a read error ends the input.  regular: the caller knows fd
// is a regular file, which ends at its first short read.  Otherwise a pipe
// or FIFO is read to its end, waiting for its writer's bytes, and anything
// else (a directory, a device) gives what it has at once.  Some inputs
// hold no number whatever they contain: a FIFO without a writer, a pipe
// that is this program's own standard output or error (it would never
// end), and a terminal (what is typed there is the user's, not a value).
enum ValueRead { valueFound, valueMissing, valueOutside };

// The value of fd, clamped to 64 bits, or valueMissing.
ValueRead readInt64(int fd, bool regular, int64_t *value);

// The value of fd if it fits in 32 bits, valueMissing or valueOutside.
ValueRead readInt32(int fd, bool regular, int32_t *value);

// Room for any 64-bit value in decimal.
inline constexpr size_t decimalRoom = 20;

// Writes value in decimal at out, with no terminator; returns the end.
char *decimal(char *out, int64_t value);

// Creates name for writing, mode 0666 before the umask, without waiting for
// the reader of a FIFO (one without a reader fails) and without taking a
// terminal as the controlling one.
//   exclusive: fail when name exists, links included.
//   otherwise: a result file that other runs may write at the same time.
//   It is locked (flock) before it is emptied, so that it always ends up
//   holding one run's whole value; a lock still held after about two
//   seconds fails the creation, so that nobody can stop a run by holding
//   one.
int createValueFile(const char *name, bool exclusive);

// Writes value to fd, the file name, in one write and closes it.  False
// when not all of it was written or the close failed; the file is then
// emptied, so that it holds no number rather than a wrong one.
bool putValue(int fd, const char *name, int32_t value);

enum ValueWrite { valueWritten, valueNotCreated, valueNotWritten };

// createValueFile (not exclusive), then putValue.
ValueWrite writeValueFile(const char *name, int32_t value);
