// Randomized differential tests: each program against a model of its rules
// written here, over random inputs with the extremes mixed in.  Each run
// covers a fixed list of seeds, so that CI is repeatable, and one fresh
// seed, printed, so that every run also looks somewhere new.  A mismatch
// names its seed and case; VALUEFILES_SEED=N runs that seed alone, and
// VALUEFILES_SEED=fixed the fixed seeds alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

constexpr int kCasesPerSeed = 40;
const uint64_t kFixedSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34};

std::vector<uint64_t> seeds() { return testSeeds({std::begin(kFixedSeeds), std::end(kFixedSeeds)}); }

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

    // Digits, with a sign when negative, of a number outside 32 bits: just
    // past an end, far past it, or past 64 bits.
    std::string outside32()
    {
        switch (between(0, 3)) {
        case 0: return std::to_string(between(2147483648LL, 2147483648LL + 1000));
        case 1: return std::to_string(between(-2147483649LL - 1000, -2147483649LL));
        case 2: return std::to_string(chance(50) ? between(INT64_MIN, -2147483649LL) : between(2147483648LL, INT64_MAX));
        default: return (chance(50) ? "-" : "") + std::string(static_cast<size_t>(between(11, 40)), '9');
        }
    }

    std::string whiteSpace(int longest)
    {
        static const std::string blanksAndControls = " \t\n\v\f\r";
        std::string text;
        for (long long n = between(0, longest); n > 0; n--)
            text += blanksAndControls[static_cast<size_t>(between(0, 5))];
        return text;
    }

    // A number as a reader must accept it: white space before, maybe a
    // plus sign or leading zeros, maybe digits, signs or text after.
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
        static const std::vector<std::string> tails = {"", "", "", "abc", " 99", "\n", "-5", "+7", "x1", ".5", "+", "-"};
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
long long wrap32(long long x)
{
    const long long span = 1LL << 32;
    long long r = x % span;
    if (r < 0)
        r += span;
    return r >= span / 2 ? r - span : r;
}

// The low 32 bits of the sum of values, from their sum modulo 2^64.
long long sumLow32(const std::multiset<long long> &values)
{
    uint64_t sum = 0;
    for (long long v : values)
        sum += static_cast<uint64_t>(v);
    return wrap32(static_cast<long long>(sum & 0xffffffffu));
}

// The exact mean of values, truncated toward zero, without a wider type:
// each value is v = q * n + r, so the sum is n * sum(q) + sum(r), and
// sum(r), far smaller, is divided again.
long long truncatedMean(const std::multiset<long long> &values)
{
    const long long n = static_cast<long long>(values.size());
    long long quotients = 0, remainders = 0;
    for (long long v : values) {
        quotients += v / n;
        remainders += v % n;
    }
    long long mean = quotients + remainders / n;
    long long left = remainders % n;
    if (mean > 0 && left < 0)
        mean--;
    else if (mean < 0 && left > 0)
        mean++;
    return mean;
}

// What strtoll makes of text: false when it finds no number; a number past
// 64 bits comes back as the nearest 64-bit extreme.
bool parsed(const std::string &text, long long &value)
{
    const char *start = text.c_str();
    char *end = nullptr;
    value = std::strtoll(start, &end, 10);
    return end != start;
}

bool startsWith(const std::string &name, const std::string &prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

TEST(Differential, SpawnValues)
{
    for (uint64_t seed : seeds()) {
        Dice dice(seed);
        for (int n = 0; n < kCasesPerSeed; n++) {
            // Settings, each given or left to its default; now and then
            // one outside 32 bits, which ends the run before anything.
            long long settings[4] = {5, 760956975, 100, 1};
            std::vector<std::string> args;
            std::string refused;
            int given = static_cast<int>(dice.between(0, 4));
            for (int i = 0; i < given; i++) {
                if (dice.chance(10)) {
                    args.push_back(dice.noNumber());
                    continue;
                }
                if (dice.chance(6)) {
                    args.push_back(dice.decorated(dice.outside32(), 3));
                    if (refused.empty())
                        refused = args.back();
                    continue;
                }
                long long value;
                switch (i) {
                case 0: value = dice.chance(3) ? INT32_MIN : dice.between(-12, 12); break;
                case 2:
                    value = dice.chance(40) ? dice.pick(std::vector<long long>{1, -1, 2, INT32_MIN, INT32_MAX, 0, 100})
                                            : dice.int32();
                    break;
                case 3:
                    value = dice.chance(40) ? (dice.chance(50) ? INT32_MAX - dice.between(0, 99)
                                                               : INT32_MIN + dice.between(0, 99))
                                            : dice.int32();
                    break;
                default: value = dice.int32();
                }
                settings[i] = value;
                args.push_back(dice.decorated(std::to_string(value), 4));
            }
            if (given == 4 && dice.chance(20))
                args.push_back(dice.chance(50) ? "ignored" : std::to_string(dice.int32()));
            long long number = settings[0] < 0 && settings[0] != INT32_MIN ? -settings[0] : settings[0];
            long long range = settings[2], shift = settings[3];

            // Earlier entries: old files under the prefix, entries that
            // only look like it, and now and then a subdirectory that can
            // be neither removed nor replaced.
            std::vector<Entry> before;
            std::set<std::string> old;
            for (long long k = dice.between(0, 4); k > 0; k--)
                old.insert("RANDOMS_" + dice.pick(std::vector<std::string>{"0", "3", "9", "12", "old", ""}));
            for (const std::string &name : old)
                before.push_back(file(name, "1"));
            std::string blocked;
            if (dice.chance(10)) {
                blocked = "RANDOMS_" + std::to_string(dice.between(0, 6));
                if (old.insert(blocked).second)
                    before.push_back(dir(blocked));
                else
                    blocked.clear();
            }
            if (dice.chance(30))
                before.push_back(file("RANDOMSX", "2"));
            if (dice.chance(30))
                before.push_back(file("randoms_1", "3"));

            Sandbox box(before);
            Listing files = box.listing();
            std::string out, err;
            int status = 1;
            if (!refused.empty()) {
                err = refusedArgument(refused);
            } else if (range == 0) {
                out = generatorUsage(number, settings[1], range, shift);
                err = "\nrange = 0 would divide by zero: nothing is removed or written\n";
            } else {
                out = generatorUsage(number, settings[1], range, shift);
                for (const std::string &name : old)
                    out += deleteLine(name);
                long long removed = static_cast<long long>(old.size()) - (blocked.empty() ? 0 : 1);
                if (removed > 0)
                    out += deletedSummary(removed);
                for (const std::string &name : old)
                    files.erase(name);
                status = 0;
                if (!blocked.empty()) {
                    err = "\nEntry " + blocked + " can not be removed";
                    files[blocked] = "<dir>";
                    status = 1;
                }
                srandom(static_cast<unsigned>(settings[1]));
                long long modulus = range < 0 ? -range : range;
                for (long long k = 0; k < number; k++) {
                    std::string name = "RANDOMS_" + std::to_string(k);
                    if (name == blocked) {
                        err += "\nFile " + name + " can not be opened";
                        continue;
                    }
                    long long value = wrap32(random() % modulus + shift);
                    out += generatorLine(k, value);
                    files[name] = std::to_string(value);
                }
                out += "\n";
            }

            Result r = box.run(spawnValues, args);
            std::ostringstream replay;
            replay << "seed " << seed << ", case " << n << ", arguments:";
            for (const std::string &a : args)
                replay << " [" << shown(a) << "]";
            replay << ", entries:";
            for (const Entry &e : before)
                replay << " " << e.name;
            ASSERT_EQ(sortLines(r.out, deleteLine("")), sortLines(out, deleteLine(""))) << replay.str();
            ASSERT_EQ(r.err, err) << replay.str();
            ASSERT_EQ(r.status, status) << replay.str();
            ASSERT_EQ(box.listing(), files) << replay.str();
        }
    }
}

TEST(Differential, PrefixTallyReport)
{
    for (uint64_t seed : seeds()) {
        Dice dice(seed);
        for (int n = 0; n < kCasesPerSeed; n++) {
            // The prefix: the default, or one that matches the result
            // files, all of them, or only the later two.
            static const std::vector<std::string> prefixes = {"INPUT", "INPUT", "OUT", "", "OUTPUTS", "OUTPUT", "R"};
            const bool given = dice.chance(80);
            const std::string prefix = given ? dice.pick(prefixes) : "INPUT";

            // What each entry holds, as this model will read it: the text
            // of a file or of the file a link leads to, or nothing to read.
            enum class Holds : unsigned char { Text, Nothing, Unopenable };
            struct Seen {
                Holds holds;
                std::string text;
            };
            std::map<std::string, Seen> entries;
            std::vector<Entry> before;
            std::ostringstream replay;
            replay << "seed " << seed << ", case " << n << ", prefix [" << shown(prefix) << "]"
                   << (given ? "" : " (default)") << ", entries:";
            auto add = [&](const Entry &entry, Seen seen) {
                if (entries.count(entry.name) != 0)
                    return;
                entries[entry.name] = seen;
                before.push_back(entry);
                replay << " [" << shown(entry.name) << (entry.kind == Kind::File ? "=" + shown(entry.data) : "")
                       << (entry.kind == Kind::Symlink ? " -> " + entry.data : "")
                       << (entry.kind == Kind::Dir ? " dir" : entry.kind == Kind::Fifo ? " fifo" : "") << "]";
            };
            for (long long k = dice.between(0, 10); k > 0; k--) {
                std::string name = prefix + dice.pick(std::vector<std::string>{"1", "2", "3", "a", "b", "_x", "", "77"});
                if (name.empty())
                    continue;
                // A result file that cannot be written takes another road,
                // which the tables cover; here the result files hold text.
                const bool resultFile = name == "OUTPUT" || name == "OUTPUTSUM" || name == "OUTPUTNUMBER";
                int kind = static_cast<int>(dice.between(resultFile ? 13 : 1, 100));
                if (kind <= 5) {
                    add(softlink(name, "nowhere"), {Holds::Unopenable, ""});
                } else if (kind <= 9) {
                    add(dir(name), {Holds::Nothing, ""});
                } else if (kind <= 12) {
                    add(namedPipe(name), {Holds::Nothing, ""});
                } else if (kind <= 22) {
                    std::string text = dice.noNumber();
                    add(file(name, text), {Holds::Text, text});
                } else {
                    std::string digits = kind <= 30 ? dice.outside32()
                                         : kind <= 40 ? std::to_string(dice.between(INT64_MIN, INT64_MAX))
                                                      : std::to_string(dice.int32());
                    std::string text = dice.decorated(digits, dice.chance(5) ? 9000 : 6);
                    if (kind <= 45) {
                        std::string target = "t" + std::to_string(k);
                        add(file(target, text), {Holds::Text, text});
                        add(softlink(name, target), {Holds::Text, text});
                    } else {
                        add(file(name, text), {Holds::Text, text});
                    }
                }
            }
            // Entries that match only some prefixes, and earlier results.
            if (dice.chance(30))
                add(file("input9", "1"), {Holds::Text, "1"});
            for (const char *result : {"OUTPUT", "OUTPUTSUM", "OUTPUTNUMBER"}) {
                if (dice.chance(25)) {
                    std::string text = std::to_string(dice.int32());
                    add(file(result, text), {Holds::Text, text});
                }
            }

            // The model: the entries that begin with the prefix are
            // counted, "." and ".." among them; OUTPUT is read back only
            // when it was there to be counted, and then holds the count.
            entries["."] = entries[".."] = {Holds::Nothing, ""};
            long long matched = 0;
            for (const auto &[name, seen] : entries)
                matched += startsWith(name, prefix) ? 1 : 0;
            if (entries.count("OUTPUT") != 0)
                entries["OUTPUT"] = {Holds::Text, std::to_string(matched)};
            long long badFile = 0, badValue = 0;
            std::multiset<long long> values;
            std::string lines;
            for (const auto &[name, seen] : entries) {
                if (!startsWith(name, prefix))
                    continue;
                long long value;
                if (seen.holds == Holds::Unopenable) {
                    badFile++;
                } else if (seen.holds == Holds::Nothing || !parsed(seen.text, value)) {
                    badValue++;
                } else {
                    values.insert(value);
                    lines += valueLine(name.substr(prefix.size()), value);
                }
            }
            std::string out = collectorHead(prefix) + countLine(matched) + lines;
            std::string sumText = "1", numberText = "-1";
            if (!values.empty()) {
                sumText = std::to_string(sumLow32(values));
                numberText = std::to_string(matched);
                out += statistics(matched, badFile, badValue, wrap32(*values.begin()), wrap32(*values.rbegin()),
                                  wrap32(truncatedMean(values)), sumLow32(values));
            }

            Sandbox box(before);
            Result r = box.run(prefixTallyReport, given ? std::vector<std::string>{prefix} : std::vector<std::string>{});
            ASSERT_EQ(sortLines(r.out, "\n["), sortLines(out, "\n[")) << replay.str();
            ASSERT_EQ(r.err, "") << replay.str();
            ASSERT_EQ(r.status, 0) << replay.str();
            ASSERT_EQ(box.read("OUTPUT"), std::to_string(matched)) << replay.str();
            ASSERT_EQ(box.read("OUTPUTSUM"), sumText) << replay.str();
            ASSERT_EQ(box.read("OUTPUTNUMBER"), numberText) << replay.str();
        }
    }
}

TEST(Differential, PairCalc)
{
    for (uint64_t seed : seeds()) {
        Dice dice(seed);
        for (int n = 0; n < kCasesPerSeed; n++) {
            static const std::vector<std::string> operators = {"A", "S", "M", "D", "N", "Add", "Divide", "a", "x", "7"};
            std::string op = dice.pick(operators);
            std::vector<std::string> args;
            for (long long k = dice.between(0, 2); k > 0; k--)
                args.push_back(dice.pick(operators));
            args.push_back(op);

            // Each operand file: a number in or outside 32 bits, text
            // without a number, a directory, or no file at all.
            std::vector<Entry> before{file("OUTPUT", "earlier")};
            std::ostringstream replay;
            replay << "seed " << seed << ", case " << n << ", operands:";
            bool present[2];
            std::string texts[2];
            for (int i = 0; i < 2; i++) {
                std::string name = i == 0 ? "INPUT1" : "INPUT2";
                int kind = static_cast<int>(dice.between(1, 100));
                present[i] = kind > 4;
                if (kind <= 4) {
                    replay << " [" << name << " missing]";
                    continue;
                }
                if (kind <= 6) {
                    before.push_back(dir(name));
                    replay << " [" << name << " dir]";
                    continue;
                }
                texts[i] = kind <= 12   ? dice.noNumber()
                           : kind <= 22 ? dice.decorated(dice.outside32(), 5)
                           : kind <= 26 ? "0"
                                        : dice.decorated(std::to_string(dice.int32()), dice.chance(5) ? 5000 : 25);
                before.push_back(file(name, texts[i]));
                replay << " [" << name << "=" << shown(texts[i]) << "]";
            }
            replay << ", arguments:";
            for (const std::string &arg : args)
                replay << " [" << shown(arg) << "]";

            // The model: a bad operator opens nothing; then every operand
            // file must open; then each must hold a 32-bit number.
            std::string out = calculatorUsage, err, output = "earlier";
            int status = 1;
            const char symbol = op[0] == 'A' ? '+' : op[0] == 'S' ? '-' : op[0] == 'M' ? '*' : op[0] == 'D' ? '/'
                                : op[0] == 'N' ? '!' : 0;
            const int operands = symbol == '!' ? 1 : 2;
            long long value[2] = {0, 0};
            if (symbol == 0) {
                err = badOperator(op);
            } else if (!present[0] || (operands == 2 && !present[1])) {
                err = openError;
            } else {
                for (int i = 0; i < operands && err.empty(); i++) {
                    const char *name = i == 0 ? "INPUT1" : "INPUT2";
                    if (!parsed(texts[i], value[i]))
                        err = noNumber(name);
                    else if (value[i] < INT32_MIN || value[i] > INT32_MAX)
                        err = outOfSpan(name);
                }
                const long long a = value[0], b = value[1];
                if (!err.empty()) {
                } else if (symbol == '/' && b == 0) {
                    err = divisorError;
                } else {
                    long long result = wrap32(symbol == '+' ? a + b : symbol == '-' ? a - b : symbol == '*' ? a * b
                                              : symbol == '/' ? a / b : -a);
                    out += symbol == '!' ? negation(result, value[0]) : equation(result, value[0], symbol, value[1]);
                    output = std::to_string(result);
                    status = 0;
                }
            }

            Sandbox box(before);
            Result r = box.run(pairCalc, args);
            ASSERT_EQ(r.out, out) << replay.str();
            ASSERT_EQ(r.err, err) << replay.str();
            ASSERT_EQ(r.status, status) << replay.str();
            ASSERT_EQ(box.read("OUTPUT"), output) << replay.str();
        }
    }
}

}  // namespace
