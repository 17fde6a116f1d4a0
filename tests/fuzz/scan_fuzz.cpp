// Fuzz target for the decimal scanner.  Any bytes, fed in any split into
// chunks, must scan as they do whole, and as strtoll reads them: the same
// verdict on whether there is a number, the same value clamped to 64 bits,
// and the same verdict on whether it fits in 32 bits.  The first byte
// chooses the split; the rest is the file.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decimal.h"

static bool sameScan(const DecimalScan &a, const DecimalScan &b)
{
    return a.magnitude == b.magnitude && a.negative == b.negative && a.digits == b.digits && a.state == b.state;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    unsigned split = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    size_t length = size - 1;

    DecimalScan whole = decimalScanStart;
    scanDecimal(&whole, bytes, length);

    DecimalScan pieces = decimalScanStart;
    for (size_t at = 0; at < length;) {
        size_t chunk = 1 + split % 9;
        split = split * 33 + 7;
        if (chunk > length - at)
            chunk = length - at;
        scanDecimal(&pieces, bytes + at, chunk);
        at += chunk;
    }
    if (!sameScan(whole, pieces))
        abort();

    // strtoll stops at a zero byte, where the scanner's number ends too.
    std::string text(bytes, length);
    char *end = nullptr;
    errno = 0;
    long long oracle = std::strtoll(text.c_str(), &end, 10);
    bool outOfRange = errno == ERANGE;
    bool found = end != text.c_str();
    if (found != whole.digits)
        abort();
    if (!found)
        return 0;
    if (clampedInt64(&whole) != oracle)
        abort();
    int32_t value;
    bool fits = fitsInt32(&whole, &value);
    if (fits != (!outOfRange && oracle >= INT32_MIN && oracle <= INT32_MAX))
        abort();
    if (fits && value != oracle)
        abort();
    return 0;
}
