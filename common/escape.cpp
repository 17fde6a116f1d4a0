#include "escape.h"

// The length of the valid UTF-8 sequence at text that encodes a character
// from U+00A0 on, or 0.
static size_t printableSequence(const char *text)
{
    unsigned char lead = (unsigned char)text[0];
    size_t length;
    unsigned char low = 0x80;   // the range of the second byte
    unsigned char high = 0xbf;
    if (lead == 0xc2) {
        length = 2;
        low = 0xa0;             // past the C1 controls
    } else if (lead >= 0xc3 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;   // no overlong form
        high = lead == 0xed ? 0x9f : 0xbf;  // no surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;   // no overlong form
        high = lead == 0xf4 ? 0x8f : 0xbf;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    unsigned char second = (unsigned char)text[1];
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; i++) {
        unsigned char next = (unsigned char)text[i];
        if (next < 0x80 || next > 0xbf)
            return 0;
    }
    return length;
}

// How many bytes at text show as they are: printable ASCII but the
// backslash, and whole printable UTF-8 characters.
static size_t plainRun(const char *text)
{
    const char *at = text;
    for (;;) {
        unsigned char c = (unsigned char)*at;
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            at++;
            continue;
        }
        size_t length = c >= 0x80 ? printableSequence(at) : 0;
        if (length == 0)
            return (size_t)(at - text);
        at += length;
    }
}

size_t escapedPiece(const char *name, char escape[4], const char **piece, size_t *length)
{
    size_t run = plainRun(name);
    if (run > 0) {
        *piece = name;
        *length = run;
        return run;
    }
    unsigned char c = (unsigned char)*name;
    if (c == 0)
        return 0;
    escape[0] = '\\';
    escape[1] = '\\';
    *length = 2;
    if (c != '\\') {
        escape[1] = (char)('0' + (c >> 6));
        escape[2] = (char)('0' + ((c >> 3) & 7));
        escape[3] = (char)('0' + (c & 7));
        *length = 4;
    }
    *piece = escape;
    return 1;
}
