// Fuzz target for the escaping of names.  For any name (the bytes up to
// the first zero), what is shown must be valid UTF-8 with no control
// character, C0 or C1, and must give the name back when read as the
// escaping says: a backslash and three octal digits for one byte, two
// backslashes for one.  Checked by decoding code points, not by the
// escaper's byte ranges.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shown.h"

// Whether text is valid UTF-8 without a control character.
static bool printableUtf8(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t code = length == 1 ? lead : lead & (0x7fu >> length);
        for (size_t k = 1; k < length; k++) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3fu);
        }
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if ((length > 1 && code < least[length]) || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff ||
            code < 0x20 || (code >= 0x7f && code <= 0x9f))
            return false;
        i += length;
    }
    return true;
}

// The name that shown stands for.
static std::string unescaped(const std::string &shown)
{
    std::string name;
    for (size_t i = 0; i < shown.size(); i++) {
        if (shown[i] != '\\') {
            name += shown[i];
        } else if (i + 1 < shown.size() && shown[i + 1] == '\\') {
            name += '\\';
            i++;
        } else {
            if (i + 3 >= shown.size())
                abort();
            int byte = 0;
            for (size_t k = 1; k <= 3; k++) {
                if (shown[i + k] < '0' || shown[i + k] > '7')
                    abort();
                byte = byte * 8 + (shown[i + k] - '0');
            }
            name += static_cast<char>(byte);
            i += 3;
        }
    }
    return name;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string name(reinterpret_cast<const char *>(data), size);
    name = name.substr(0, name.find('\0'));
    std::string shown = shownName(name);
    if (!printableUtf8(shown) || unescaped(shown) != name)
        abort();
    return 0;
}
