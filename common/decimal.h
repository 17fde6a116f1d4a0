// Decimal numbers: the scanner that reads one at the front of any bytes,
// the text of a 64-bit value, and the one wrap of a value to 32 bits.
#pragma once

#include <stddef.h>
#include <stdint.h>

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

// Room for any 64-bit value in decimal.
inline constexpr size_t decimalRoom = 20;

// Writes value in decimal at out, with no terminator; returns the end.
char *decimal(char *out, int64_t value);

// The low 32 bits of value as a signed number: how every figure that is
// shown or written in 32 bits wraps.
inline int32_t low32(uint64_t value)
{
    return (int32_t)(uint32_t)value;
}
