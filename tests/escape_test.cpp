// The escaping of names on its own, at the edges of every range of UTF-8:
// printable ASCII and whole UTF-8 characters from U+00A0 on as they are;
// the controls (C0, DEL and the C1 controls U+0080 to U+009F) and every
// byte that is not part of a valid sequence (overlong forms, surrogates,
// code points past U+10FFFF, a sequence cut short) as a backslash and
// three octal digits.  The programs' rows show that every name and
// argument they print goes through it.
#include <string>

#include <gtest/gtest.h>

#include "fuzz/shown.h"
#include "harness.h"

namespace {

struct Shown {
    const char *title;
    std::string bytes;
    std::string shown;
};

const Shown kShown[] = {
    {"printableAscii", "INPUT1 %n", "INPUT1 %n"},
    {"controlsAndDel", "a\x01\n\x1f\x7f", "a\\001\\012\\037\\177"},
    {"backslashDoubled", "a\\b", "a\\\\b"},
    {"c1Controls", "\xc2\x80\xc2\x9f", "\\302\\200\\302\\237"},
    {"twoBytesFromU00A0", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
    {"twoBytesUpToU07FF", "\xdf\x80\xdf\xbf", "\xdf\x80\xdf\xbf"},
    {"overlongTwoBytes", "\xc0\xaf\xc1\xbf", "\\300\\257\\301\\277"},
    {"threeBytesFromU0800", "\xe0\xa0\x80", "\xe0\xa0\x80"},
    {"overlongThreeBytes", "\xe0\x80\x80\xe0\x9f\xbf", "\\340\\200\\200\\340\\237\\277"},
    {"threeBytesUpToUD7FF", "\xed\x90\x80\xed\x9f\xbf", "\xed\x90\x80\xed\x9f\xbf"},
    {"surrogates", "\xed\xa0\x80\xed\xbf\xbf", "\\355\\240\\200\\355\\277\\277"},
    {"threeBytesFromUE000UpToUFFFF", "\xee\x80\x80\xef\xbc\xa1\xef\xbf\xbd\xef\xbf\xbf",
     "\xee\x80\x80\xef\xbc\xa1\xef\xbf\xbd\xef\xbf\xbf"},
    {"overlongFourBytes", "\xf0\x8f\xbf\xbf", "\\360\\217\\277\\277"},
    {"fourBytesFromU10000", "\xf0\x90\x80\x80\xf0\x9f\x98\x80", "\xf0\x90\x80\x80\xf0\x9f\x98\x80"},
    {"fourBytesUpToU10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"pastU10FFFF", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
    {"leadBytesF5ToF7", "\xf5\x80\x80\x80\xf7\xbf\xbf\xbf", "\\365\\200\\200\\200\\367\\277\\277\\277"},
    {"leadBytesF8ToFF", "\xf8\xff", "\\370\\377"},
    {"continuationByteAlone", "\x80\xbf", "\\200\\277"},
    {"cutShortByAnotherLeadByte", "\xe6\x97\xc3\xa9", "\\346\\227\xc3\xa9"},
    {"cutShortByAscii", "\xf0\x9f\x98x", "\\360\\237\\230x"},
    {"cutShortByTheEnd", "x\xe6\x97", "x\\346\\227"},
    {"empty", "", ""},
};

void checkShown(const Shown &c)
{
    SCOPED_TRACE(c.title);
    EXPECT_EQ(shownName(c.bytes), c.shown);
}

TABLE_TESTS(Names, ShownByTheEdgesOfUtf8, kShown, checkShown);

}  // namespace
