// How a name or an argument is shown: printable ASCII and valid UTF-8
// characters from U+00A0 on as they are; every other byte as a backslash
// and three octal digits, a backslash as two backslashes.
// - escaped: the controls 0x01 to 0x1F and 0x7F, the UTF-8 encodings of
//   the C1 controls U+0080 to U+009F (a terminal obeys them), and any byte
//   not part of a valid sequence (overlong forms, surrogates, code points
//   past U+10FFFF, a lone continuation byte, a sequence cut short);
// - so no name can start a line or talk to a terminal, and any two names
//   still show differently.
#pragma once

#include <stddef.h>

// The next piece of name as shown.  Returns how many bytes of name it
// stands for, 0 at the end of name; *piece and *length are its text: a
// run of name itself, or an escape written into escape.
size_t escapedPiece(const char *name, char escape[4], const char **piece, size_t *length);
