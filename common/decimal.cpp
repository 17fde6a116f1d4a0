/*
 * Reads decimal numbers with a small state machine and turns values back into text. scanDecimal
 * keeps its progress in the caller's DecimalScan, so a number split between chunks resumes where
 * it stopped. clampedInt64 and fitsInt32 then apply the sign to its magnitude.
 */
#include "decimal.h"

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
            // Tested before multiplying: at 1844674407370955161 a digit 5 still fits, but 6
            // saturates, and later digits keep it there.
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
            // A blank after the sign lands here too, so "- 5" ends with no digits.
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
    // The negative limit is one larger: -2147483648 fits, 2147483648 does not.
    if (scan->magnitude > (scan->negative ? UINT64_C(0x80000000) : UINT64_C(0x7fffffff)))
        return false;
    *value = low32(scan->negative ? 0 - scan->magnitude : scan->magnitude);
    return true;
}

char *decimal(char *out, int64_t value)
{
    // The magnitude through unsigned arithmetic, which holds INT64_MIN's.
    uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
    char digits[decimalRoom];
    size_t count = 0;
    // Runs at least once, so zero gives "0"; 120 is stored as 0, 2, 1 and copied out backwards.
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}
