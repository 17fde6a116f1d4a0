// Randomized differential tests: each program against a model of its rules
// written here, over random inputs with the extremes mixed in.  The seed
// comes from VALUEFILES_SEED when set, and is printed with every mismatch
// together with the case, so that any failure can be replayed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

constexpr int kCases = 1000;

uint64_t chooseSeed()
{
    if (const char *fixed = std::getenv("VALUEFILES_SEED"))
        return std::strtoull(fixed, nullptr, 10);
    return std::random_device{}();
}

// Random choices over one seeded engine.
struct Dice {
    std::mt19937_64 engine;
    explicit Dice(uint64_t seed) : engine(seed) {}

    long long between(long long low, long long high)
    {
        return std::uniform_int_distribution<long long>(low, high)(engine);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T> const T &pick(const std::vector<T> &options)
    {
        return options[static_cast<size_t>(between(0, static_cast<long long>(options.size()) - 1))];
    }

    // A 32-bit value: an extreme or a neighbour of one now and then,
    // otherwise anywhere in the span or small.
    long long int32()
    {
        static const std::vector<long long> edges = {INT32_MIN, INT32_MIN + 1LL, -1, 0, 1, INT32_MAX - 1LL,
                                                     INT32_MAX};
        if (chance(20))
            return pick(edges);
        return chance(50) ? between(INT32_MIN, INT32_MAX) : between(-1000, 1000);
    }

    std::string whiteSpace(int longest)
    {
        static const std::string blanksAndControls = " \t\n\v\f\r";
        std::string text;
        for (long long n = between(0, longest); n > 0; n--)
            text += blanksAndControls[static_cast<size_t>(between(0, 5))];
        return text;
    }

    // value in decimal as a reader must accept it: white space before,
    // maybe a plus sign or leading zeros, maybe text after.
    std::string decorated(const std::string &digitsWithSign, int longestWhiteSpace)
    {
        std::string sign, digits = digitsWithSign;
        if (digits[0] == '-') {
            sign = "-";
            digits.erase(0, 1);
        } else if (chance(20)) {
            sign = "+";
        }
        std::string zeros(chance(10) ? static_cast<size_t>(between(1, 30)) : 0, '0');
        static const std::vector<std::string> tails = {"", "", "", "abc", " 99", "\n", "-5", "x1", ".5", "+"};
        return whiteSpace(longestWhiteSpace) + sign + zeros + digits + pick(tails);
    }

    // Text in which no number can be found.
    std::string noNumber()
    {
        static const std::vector<std::string> texts = {"", "abc", "-", "+", "- 1", "+-1", "x12", "\xff" "1", "--1"};
        return whiteSpace(8) + pick(texts);
    }
};

// text with its blanks kept and everything else outside printable ASCII
// shown as an escape, for the replay messages.
std::string shown(const std::string &text)
{
    std::string result;
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            result += static_cast<char>(c);
        } else {
            result += "\\x";
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}

// The low 32 bits of x as a signed number, by arithmetic on the residue.
long long wrap32(__int128 x)
{
    const __int128 span = (__int128)1 << 32;
    __int128 r = x % span;
    if (r < 0)
        r += span;
    return static_cast<long long>(r >= span / 2 ? r - span : r);
}

std::string sortedLines(const std::string &text, const std::string &lead)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = text.find(lead, at)) != std::string::npos) {
        size_t end = text.find('\n', at + 1);
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    std::sort(lines.begin(), lines.end());
    std::string joined;
    for (const std::string &line : lines)
        joined += line;
    return joined;
}

TEST(Differential, SpawnValues)
{
    const uint64_t seed = chooseSeed();
    Dice dice(seed);
    for (int n = 0; n < kCases; n++) {
        // Settings, each given or left to its default.
        long long settings[4] = {5, 760956975, 100, 1};
        std::vector<std::string> args;
        int given = static_cast<int>(dice.between(0, 4));
        for (int i = 0; i < given; i++) {
            if (dice.chance(10)) {
                args.push_back(dice.noNumber());
                continue;
            }
            long long value = i == 0 ? (dice.chance(3) ? INT32_MIN : dice.between(-25, 25)) : dice.int32();
            if (i == 2 && value == 0 && dice.chance(50))
                value = 7;
            settings[i] = value;
            args.push_back(dice.decorated(std::to_string(value), 4));
        }
        if (dice.chance(5))
            args.push_back("ignored");
        long long number = settings[0] < 0 && settings[0] != INT32_MIN ? -settings[0] : settings[0];
        long long range = settings[2], shift = settings[3];

        std::ostringstream head;
        head << "\nUsage: spawnValues [number [seed value [ range [shift] ] ] ]\n" << blanks(20) << "number = "
             << number << "\n" << blanks(28) << "seed   = " << settings[1] << "\n" << blanks(41) << "range ="
             << range << "\n" << blanks(48) << "shift =" << shift << "\n";
        std::string out = head.str(), err;
        int status = 0;
        Listing files;
        if (range == 0) {
            err = "\nrange = 0 would divide by zero: nothing is removed or written\n";
            status = 1;
        } else {
            srandom(static_cast<unsigned>(settings[1]));
            long long modulus = range < 0 ? -range : range;
            for (long long k = 0; k < number; k++) {
                long long value = wrap32(random() % modulus + shift);
                std::string name = "RANDOMS_" + std::to_string(k);
                out += "\n" + name + " -> " + std::to_string(value);
                files[name] = std::to_string(value);
            }
            out += "\n";
        }

        Sandbox box;
        Result r = box.run(spawnValues, args);
        std::ostringstream replay;
        replay << "seed " << seed << ", case " << n << ", arguments:";
        for (const std::string &a : args)
            replay << " [" << shown(a) << "]";
        ASSERT_EQ(r.out, out) << replay.str();
        ASSERT_EQ(r.err, err) << replay.str();
        ASSERT_EQ(r.status, status) << replay.str();
        ASSERT_EQ(box.listing(), files) << replay.str();
    }
}

TEST(Differential, PrefixTallyReport)
{
    const uint64_t seed = chooseSeed();
    Dice dice(seed);
    for (int n = 0; n < kCases; n++) {
        Sandbox box;
        std::ostringstream replay;
        replay << "seed " << seed << ", case " << n << ", files:";

        int matched = 0, badFile = 0, badValue = 0, valid = 0;
        __int128 sum = 0;
        long long minimum = 0, maximum = 0;
        std::string lines;
        for (long long k = dice.between(0, 12); k > 0; k--) {
            std::string name = "INPUT" + std::to_string(matched);
            matched++;
            int kind = static_cast<int>(dice.between(1, 100));
            if (kind <= 5) {
                box.put(softlink(name, "nowhere"));
                badFile++;
                replay << " [" << name << " dangling]";
                continue;
            }
            if (kind <= 15) {
                std::string text = dice.noNumber();
                box.put(file(name, text));
                badValue++;
                replay << " [" << name << "=" << shown(text) << "]";
                continue;
            }
            // Values across the 32-bit span, past it, and past 64 bits,
            // which are clamped to the 64-bit extremes.
            long long value;
            std::string digits;
            if (kind <= 20) {
                bool negative = dice.chance(50);
                digits = std::string(negative ? "-" : "") + "1" + std::string(static_cast<size_t>(dice.between(19, 40)), '0');
                value = negative ? INT64_MIN : INT64_MAX;
            } else {
                value = kind <= 35 ? dice.between(INT64_MIN, INT64_MAX)
                                   : kind <= 50 ? dice.between(-(1LL << 40), 1LL << 40) : dice.int32();
                digits = std::to_string(value);
            }
            std::string text = dice.decorated(digits, dice.chance(5) ? 9000 : 6);
            box.put(file(name, text));
            replay << " [" << name << "=" << shown(text) << "]";
            minimum = valid == 0 ? value : std::min(minimum, value);
            maximum = valid == 0 ? value : std::max(maximum, value);
            sum += value;
            valid++;
            lines += "\n[" + name.substr(5) + "] = " + std::to_string(value);
        }
        if (dice.chance(30))
            box.put(file("input9", "1"));  // not matched: case-sensitive

        std::string out = "\nstubLength=5\n\nUsage: PrefixTallyReport [FilePrefix ]\n" + blanks(26) +
                          "FilePrefix = INPUT\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM\n" + blanks(5) +
                          "NUMBER of matched files=" + std::to_string(matched);
        std::string sumText = "1", numberText = "-1", statistics;
        if (valid > 0) {
            sumText = std::to_string(wrap32(sum));
            numberText = std::to_string(matched);
            statistics = "\nStatistics:\n  All = " + std::to_string(matched) + " BadFile = " +
                         std::to_string(badFile) + " BadValue = " + std::to_string(badValue) +
                         " Min= " + std::to_string(wrap32(minimum)) + " Max= " + std::to_string(wrap32(maximum)) +
                         " Avarage = " + std::to_string(wrap32(sum / valid)) + " Summ= " + sumText + "\n";
        }

        Result r = box.run(prefixTallyReport, {});
        ASSERT_EQ(r.status, 0) << replay.str();
        ASSERT_EQ(r.err, "") << replay.str();
        ASSERT_EQ(r.out.substr(0, out.size()), out) << replay.str();
        std::string rest = r.out.substr(out.size());
        ASSERT_EQ(sortedLines(rest, "\n["), sortedLines(lines, "\n[")) << replay.str();
        ASSERT_EQ(rest.substr(lines.size()), statistics) << replay.str();
        ASSERT_EQ(box.read("OUTPUT"), std::to_string(matched)) << replay.str();
        ASSERT_EQ(box.read("OUTPUTSUM"), sumText) << replay.str();
        ASSERT_EQ(box.read("OUTPUTNUMBER"), numberText) << replay.str();
    }
}

TEST(Differential, PairCalc)
{
    const uint64_t seed = chooseSeed();
    Dice dice(seed);
    const std::string usage =
        "\nUSAGE:\n      Possible arguments must be: {A(dd)|S(ubtract)|M(ultiply)|D(ivide)|N(egate)}\n"
        "      Input Files \"INPUT1\" , \"INPUT2\" if argument is not \"N(egate)\"\n"
        "      Input File  \"INPUT1\"            if argument is     \"N(egate)\"\n"
        "      Result - if can be built - is stored in file \"OUTPUT\"\n\n";
    for (int n = 0; n < kCases; n++) {
        static const std::vector<std::string> operators = {"A", "S", "M", "D", "N", "Add", "Divide", "a", "x", "7"};
        std::string op = dice.pick(operators);
        std::vector<std::string> args;
        for (long long k = dice.between(0, 2); k > 0; k--)
            args.push_back(dice.pick(operators));
        args.push_back(op);

        long long a = dice.int32(), b = dice.int32();
        if (dice.chance(5))
            b = 0;
        std::string text1 = dice.decorated(std::to_string(a), dice.chance(5) ? 5000 : 25);
        std::string text2 = dice.decorated(std::to_string(b), dice.chance(5) ? 5000 : 25);

        std::string out = usage, err, output = "earlier";
        int status = 0;
        const char *report = "\nThe file with abstract logical  name OUTPUT\ncontaining the value ";
        long long result = 0;
        char symbol = 0;
        switch (op[0]) {
        case 'A': result = wrap32((__int128)a + b); symbol = '+'; break;
        case 'S': result = wrap32((__int128)a - b); symbol = '-'; break;
        case 'M': result = wrap32((__int128)a * b); symbol = '*'; break;
        case 'D':
            if (b != 0)
                result = wrap32((__int128)a / b);
            symbol = '/';
            break;
        case 'N': result = wrap32(-(__int128)a); symbol = '!'; break;
        default:
            err = "\nThe operator found in argument position = " + op + " is not among the interpretables: ASMDN\n";
            status = 1;
        }
        if (symbol == '/' && b == 0) {
            err = "\nERROR: The divisor ( the value in in the file  INPUT2) is null! \n";
            status = 1;
        } else if (symbol == '!') {
            out += report + std::to_string(result) + " =  ! " + std::to_string(a) + " (INPUT1) closed succesfully.\n";
            output = std::to_string(result);
        } else if (symbol != 0) {
            out += report + std::to_string(result) + " = " + std::to_string(a) + " (INPUT1) " + symbol + " " +
                   std::to_string(b) + " (INPUT2) closed succesfully.\n";
            output = std::to_string(result);
        }

        Sandbox box{file("INPUT1", text1), file("INPUT2", text2), file("OUTPUT", "earlier")};
        Result r = box.run(pairCalc, args);
        std::ostringstream replay;
        replay << "seed " << seed << ", case " << n << ", INPUT1 [" << shown(text1) << "], INPUT2 [" << shown(text2)
               << "], arguments:";
        for (const std::string &arg : args)
            replay << " [" << shown(arg) << "]";
        ASSERT_EQ(r.out, out) << replay.str();
        ASSERT_EQ(r.err, err) << replay.str();
        ASSERT_EQ(r.status, status) << replay.str();
        ASSERT_EQ(box.read("OUTPUT"), output) << replay.str();
    }
}

}  // namespace
