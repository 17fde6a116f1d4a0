// The decimal scanner on its own: the number at the front of any bytes,
// fed whole and one byte at a time, as "%ld" and "%d" read it; and the
// text of a 64-bit value, as "%lld" writes it.  The programs' rows show
// that they read and write through them.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "decimal.h"
#include "harness.h"

namespace {

// One row: the bytes fed to the scanner and what must be read from them. Where digits is false,
// clamped and fits are only filler, since expectScan returns before it looks at them.
struct Scan {
    const char *title;
    std::string bytes;
    bool digits;        // a number is there
    // A number beyond 64 bits gives the nearer limit, so 9223372036854775807 and
    // 9223372036854775808 both expect INT64_MAX.
    int64_t clamped;    // as "%ld" gives it
    bool fits;          // it fits in 32 bits
};

// The limits come in neighbouring rows: 2147483647 fits in 32 bits, 2147483648 does not. The
// literal "\x01" "5" is split because a hex escape would otherwise take the 5 as its next digit.
const Scan kScans[] = {
    {"plain", "42", true, 42, true},
    {"blanksAndTrailingText", " \t\n\v\f\r+12abc", true, 12, true},
    {"longBlanksThenTheNumber", std::string(10000, ' ') + "-2147483648", true, -2147483648LL, true},
    {"leadingZeros", std::string(5000, '0') + "2", true, 2, true},
    {"minusZero", "-0", true, 0, true},
    {"signAfterTheDigitsEndsTheNumber", "12-3abc", true, 12, true},
    {"nonDigitEndsTheNumberForGood", "12x57", true, 12, true},
    {"blankAfterTheSignEndsIt", "- 2", false, 0, true},
    {"signOnly", "-", false, 0, true},
    {"empty", "", false, 0, true},
    {"blanksOnly", std::string(30, ' '), false, 0, true},
    {"text", "abc", false, 0, true},
    {"controlBytesAreNoBlanks", "\x01" "5", false, 0, true},
    {"largest32", "2147483647", true, 2147483647, true},
    {"pastLargest32", "2147483648", true, 2147483648LL, false},
    {"smallest32", "-2147483648", true, -2147483648LL, true},
    {"pastSmallest32", "-2147483649", true, -2147483649LL, false},
    {"largest32WithOneMoreDigit", "21474836470", true, 21474836470LL, false},
    {"smallest32WithOneMoreDigit", "-21474836480", true, -21474836480LL, false},
    {"largest64", "9223372036854775807", true, INT64_MAX, false},
    {"past64IsClamped", "9223372036854775808", true, INT64_MAX, false},
    {"smallest64", "-9223372036854775808", true, INT64_MIN, false},
    {"pastSmallest64IsClamped", std::string("-") + std::string(30, '9'), true, INT64_MIN, false},
    {"pastEveryMagnitude", std::string(400, '9'), true, INT64_MAX, false},
};

void expectScan(const Scan &c, const DecimalScan &scan, const char *how)
{
    SCOPED_TRACE(how);
    EXPECT_EQ(scan.digits, c.digits);
    if (!c.digits)
        return;
    EXPECT_EQ(clampedInt64(&scan), c.clamped);
    int32_t value = 0;
    EXPECT_EQ(fitsInt32(&scan, &value), c.fits);
    // The 32-bit value is compared only when it fits; it must then equal the 64-bit one.
    if (c.fits) {
        EXPECT_EQ(value, c.clamped);
    }
}

void checkScan(const Scan &c)
{
    SCOPED_TRACE(c.title);
    // scanDecimal updates the scan it is given, so each pass starts from its own copy of
    // decimalScanStart.
    DecimalScan whole = decimalScanStart;
    scanDecimal(&whole, c.bytes.data(), c.bytes.size());
    expectScan(c, whole, "whole");
    DecimalScan bytewise = decimalScanStart;
    // The scan must carry everything between calls: in "12x57" the 5 arrives in a later call than
    // the x and still must not be added to 12. Empty input makes no call here, so the start state
    // itself must say that no number is there.
    for (char byte : c.bytes)
        scanDecimal(&bytewise, &byte, 1);
    expectScan(c, bytewise, "a byte at a time");
}

TABLE_TESTS(Scanner, ReadsTheNumberAtTheFront, kScans, checkScan);

struct Text {
    const char *title;
    int64_t value;
    const char *text;
};

// INT64_MIN has its own row because its magnitude does not fit in int64_t, so plain negation would
// overflow.
const Text kTexts[] = {
    {"zero", 0, "0"},
    {"oneDigit", 7, "7"},
    {"powerOfTen", 1000, "1000"},
    {"minusOne", -1, "-1"},
    {"negativePowerOfTen", -10, "-10"},
    {"largest64", INT64_MAX, "9223372036854775807"},
    {"smallest64", INT64_MIN, "-9223372036854775808"},
};

void checkText(const Text &c)
{
    SCOPED_TRACE(c.title);
    // The extra byte keeps end[0] inside the array even when the text fills all of decimalRoom.
    char out[decimalRoom + 1];
    // With every byte preset to 'x', a terminator written after the text would show at end[0].
    memset(out, 'x', sizeof out);
    char *end = decimal(out, c.value);
    // The length comes from the returned end, as the text has no terminator to stop at.
    EXPECT_EQ(std::string(out, (size_t)(end - out)), c.text);
    EXPECT_EQ(end[0], 'x') << "no terminator is written";
}

TABLE_TESTS(Decimal, WritesAValueAsText, kTexts, checkText);

}  // namespace
