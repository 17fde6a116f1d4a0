/*
 * Composes the exact texts that the tests compare with program output. Each message is put
 * together from literals, decimal numbers and runs of blanks that are appended into one new
 * string. Names and arguments that come from outside go through an escaping step first, which
 * keeps well-formed UTF-8 and turns other unprintable bytes into octal. One function works the
 * other way: it takes a finished text and sorts a block of its lines, so that listing order does
 * not matter. Nothing is kept between calls, so they can come in any order.
 */
#include "texts.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace texts {

namespace {

// count must not be negative: the cast would turn it into a huge size.
std::string blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

std::string number(long long value) { return std::to_string(value); }

// The pieces one after the other.  Texts are built by appending: g++ 12
// warns falsely (-Wrestrict) when a literal is put in front of a temporary
// string at -O3.
std::string join(std::initializer_list<std::string_view> pieces)
{
    // The views may point into temporary strings of the caller's expression, which live only until
    // that expression ends, so the bytes are copied here and no view is kept.
    std::string text;
    for (std::string_view piece : pieces)
        text += piece;
    return text;
}

}  // namespace

namespace {

// The length of the UTF-8 character at the front of bytes if it decodes to
// a code point from U+00A0 on that is no surrogate and no more than
// U+10FFFF, written in its shortest form; 0 otherwise.
size_t printableCharacter(std::string_view bytes)
{
    // bytes must not be empty; printed passes at least the byte it stands on.
    unsigned char lead = static_cast<unsigned char>(bytes[0]);
    size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead >= 0xf8 || bytes.size() < length)
        return 0;
    // The mask drops the length bits of the lead: 0x1f for two bytes, 0x0f for three, 0x07 for
    // four. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xe9.
    unsigned long code = lead & (0x7f >> length);
    for (size_t i = 1; i < length; i++) {
        unsigned char next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3f);
    }
    // Smallest code point that needs each length, indexed by length. C1 81 decodes to 0x41, below
    // 0x80, and is refused as overlong.
    static const unsigned long shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code < 0xa0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
        return 0;
    return length;
}

}  // namespace

std::string printed(const std::string &name)
{
    std::string text;
    // No step in the header: a whole character advances by its length, anything else by one byte.
    // After a broken sequence only its first byte is escaped, and the next is tried afresh.
    for (size_t at = 0; at < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[at]);
        size_t length = c >= 0x80 ? printableCharacter(std::string_view(name).substr(at)) : 0;
        if (length > 0) {
            text += name.substr(at, length);
            at += length;
            continue;
        }
        if (c == '\\') {
            text += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            // A backslash, three digits and the terminator take five bytes; c is unsigned, so the
            // largest is \377. A line feed becomes \012.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            text += escape;
        } else {
            text += static_cast<char>(c);
        }
        at++;
    }
    return text;
}

std::string refusedArgument(const std::string &argument)
{
    return join({"\nArgument ", printed(argument), " is outside the signed 32-bit span\n"});
}

std::string generatorUsage(long long number, long long seed, long long range, long long shift)
{
    // The parameter number hides the function of that name, hence the qualified calls.
    return join({"\nUsage: spawnValues [number [seed value [ range [shift] ] ] ]\n", blanks(20), "number = ",
                 texts::number(number), "\n", blanks(28), "seed", blanks(3), "= ", texts::number(seed), "\n",
                 blanks(41), "range =", texts::number(range), "\n", blanks(48), "shift =", texts::number(shift),
                 "\n"});
}

std::string generatorDefaultUsage() { return generatorUsage(5, 760956975, 100, 1); }

std::string generatorLine(long long index, long long value)
{
    return join({"\nRANDOMS_", number(index), " -> ", number(value)});
}

std::string generatorLines(const std::vector<long long> &values)
{
    std::string text;
    for (size_t k = 0; k < values.size(); k++)
        text += generatorLine(static_cast<long long>(k), values[k]);
    return text;
}

std::string deleteLine(const std::string &name) { return join({"\ndelete old:", blanks(5), printed(name)}); }

std::string deletedSummary(long long count)
{
    return join({"\n Deleted ", number(count), " found files with the prfeix RANDOMS_ before generation\n"});
}

std::string collectorHead(const std::string &prefix)
{
    return join({"\nstubLength=5\n\nUsage: PrefixTallyReport [FilePrefix ]\n", blanks(26), "FilePrefix = ", printed(prefix),
                 "\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM"});
}

std::string countLine(long long matched) { return join({"\n", blanks(5), "NUMBER of matched files=", number(matched)}); }

std::string valueLine(const std::string &suffix, long long value)
{
    return join({"\n[", printed(suffix), "] = ", number(value)});
}

std::string statistics(long long all, long long badFile, long long badValue, long long min, long long max,
                       long long average, long long sum)
{
    return join({"\nStatistics:\n  All = ", number(all), " BadFile = ", number(badFile), " BadValue = ",
                 number(badValue), " Min= ", number(min), " Max= ", number(max), " Avarage = ", number(average),
                 " Summ= ", number(sum), "\n"});
}

std::string equation(long long result, long long first, char symbol, long long second)
{
    // A lone char has no terminator, so the view gets its length of 1 explicitly.
    return join({"\nThe file with abstract logical  name OUTPUT\ncontaining the value ", number(result), " = ",
                 number(first), " (INPUT1) ", std::string_view(&symbol, 1), " ", number(second),
                 " (INPUT2) closed succesfully.\n"});
}

std::string negation(long long result, long long first)
{
    return join({"\nThe file with abstract logical  name OUTPUT\ncontaining the value ", number(result), " =  ! ",
                 number(first), " (INPUT1) closed succesfully.\n"});
}

std::string badOperator(const std::string &argument)
{
    return join({"\nThe operator found in argument position = ", printed(argument), " is not among the interpretables: ASMDN\n"});
}

std::string noNumber(const char *name)
{
    // name goes in unescaped and must not be null.
    return join({"\nError: the file associated to the abstract name ", name, " holds no number\n"});
}

std::string outOfSpan(const char *name)
{
    return join({"\nError: the value in the file associated to the abstract name ", name,
                 " is outside the signed 32-bit span\n"});
}

// text with the run of lines that begin with lead (lead starts with a line
// feed), which come in listing order, put in order.
std::string sortLines(const std::string &text, const std::string &lead)
{
    size_t first = text.find(lead);
    if (first == std::string::npos)
        return text;
    std::vector<std::string> lines;
    size_t at = first;
    // at stands on the line feed that opens a line, so each piece carries its own line feed and
    // ends before the next. The first line without lead ends the run; a later run stays as it is.
    while (at < text.size() && text.compare(at, lead.size(), lead) == 0) {
        size_t end = text.find('\n', at + 1);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    // The order is by bytes, not by number: a line with RANDOMS_10 comes before one with
    // RANDOMS_2.
    std::sort(lines.begin(), lines.end());
    std::string result = text.substr(0, first);
    for (const std::string &line : lines)
        result += line;
    // When the run reaches the end of text, at equals its size and substr gives an empty string.
    return result + text.substr(at);
}

}  // namespace texts
