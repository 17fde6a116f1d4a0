// spawnValues, run as a user would: arguments, the files it leaves, its
// texts and its exit status.
#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

std::string usage(long long number, long long seed, long long range, long long shift)
{
    return "\nUsage: spawnValues [number [seed value [ range [shift] ] ] ]\n" + blanks(20) +
           "number = " + std::to_string(number) + "\n" + blanks(28) + "seed" + blanks(3) + "= " +
           std::to_string(seed) + "\n" + blanks(41) + "range =" + std::to_string(range) + "\n" +
           blanks(48) + "shift =" + std::to_string(shift) + "\n";
}

std::string line(int index, long long value)
{
    return "\nRANDOMS_" + std::to_string(index) + " -> " + std::to_string(value);
}

// The files and the "->" lines of a run that wrote values[k] to RANDOMS_k.
Listing filesOf(const std::vector<long long> &values)
{
    Listing files;
    for (size_t k = 0; k < values.size(); k++)
        files["RANDOMS_" + std::to_string(k)] = std::to_string(values[k]);
    return files;
}

std::string linesOf(const std::vector<long long> &values)
{
    std::string text;
    for (size_t k = 0; k < values.size(); k++)
        text += line(static_cast<int>(k), values[k]);
    return text;
}

// Splits the delete lines, which come in listing order, off the front of
// text and returns their names sorted.
std::vector<std::string> takeDeleteLines(std::string &text)
{
    static const std::string head = "\ndelete old:" + blanks(5);
    std::vector<std::string> names;
    while (text.compare(0, head.size(), head) == 0) {
        size_t end = text.find('\n', head.size());
        names.push_back(text.substr(head.size(), end - head.size()));
        text.erase(0, end == std::string::npos ? text.size() : end);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The longest single argument that execve accepts, without its zero byte.
const size_t kLongest = 32 * 4096 - 1;

const std::string kDefaultUsage = usage(5, 760956975, 100, 1);
const std::vector<long long> kDefaultValues = {7, 42, 98, 98, 41};

struct Example {
    const char *title;
    std::vector<std::string> args;
    std::string usage;
    std::vector<long long> values;
};

void PrintTo(const Example &c, std::ostream *os) { *os << c.title; }

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, WriteTheExpectedFilesAndLines)
{
    const Example &e = GetParam();
    Sandbox box;
    Result r = box.run(spawnValues, e.args);
    EXPECT_EQ(r.out, e.usage + linesOf(e.values) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.listing(), filesOf(e.values));
}

INSTANTIATE_TEST_SUITE_P(
    SpawnValues, Examples,
    testing::Values(
        Example{"defaults", {}, kDefaultUsage, kDefaultValues},
        Example{"seed0LikeSeed1", {"5", "0"}, usage(5, 0, 100, 1), {84, 87, 78, 16, 94}},
        Example{"seed1", {"5", "1"}, usage(5, 1, 100, 1), {84, 87, 78, 16, 94}},
        Example{"seedMinus1", {"5", "-1"}, usage(5, -1, 100, 1), {28, 1, 25, 54, 77}},
        Example{"negativeShift", {"5", "760956975", "100", "-50"}, usage(5, 760956975, 100, -50),
                {-44, -9, 47, 47, -10}},
        Example{"typicalRoad", {"10", "42", "100", "1"}, usage(10, 42, 100, 1),
                {67, 41, 82, 42, 13, 59, 22, 41, 36, 44}},
        Example{"negativeRangeActsAsItsAbsoluteValue", {"5", "760956975", "-100"},
                usage(5, 760956975, -100, 1), kDefaultValues},
        Example{"valuesWrapToTheLow32Bits", {"5", "760956975", "2", "2147483647"},
                usage(5, 760956975, 2, 2147483647),
                {2147483647, -2147483648LL, -2147483648LL, -2147483648LL, 2147483647}},
        Example{"numberZero", {"0"}, usage(0, 760956975, 100, 1), {}},
        Example{"negativeNumberCountsAsPositive", {"-3"}, usage(3, 760956975, 100, 1), {7, 42, 98}},
        Example{"smallestNumberWritesNothing", {"-2147483648"},
                usage(-2147483648LL, 760956975, 100, 1), {}},
        Example{"textAfterTheNumberIgnored", {"3abc"}, usage(3, 760956975, 100, 1), {7, 42, 98}},
        Example{"blanksAndPlusSign", {" \t+2", " 760956975x"}, usage(2, 760956975, 100, 1), {7, 42}},
        Example{"nonNumericKeepsDefault", {"abc", "-", "+x", "- 5"}, kDefaultUsage, kDefaultValues},
        Example{"emptyArgumentsKeepDefaults", {"", "", "", ""}, kDefaultUsage, kDefaultValues},
        Example{"nonAsciiKeepsDefault", {"\xc3\xa9\xff"}, kDefaultUsage, kDefaultValues},
        Example{"formatTextKeepsDefault", {"%n%s%d"}, kDefaultUsage, kDefaultValues},
        Example{"argumentsAfterTheFourthIgnored", {"2", "760956975", "100", "1", "junk", "7"},
                usage(2, 760956975, 100, 1), {7, 42}},
        Example{"leadingZeros", {"0000000000000000000002"}, usage(2, 760956975, 100, 1), {7, 42}},
        Example{"extremesInSpan", {"0", "-2147483648", "2147483647", "-2147483648"},
                usage(0, -2147483648LL, 2147483647, -2147483648LL), {}}),
    [](const testing::TestParamInfo<Example> &info) { return info.param.title; });

// With range -2147483648 the value is the draw itself, shifted by 0.
TEST(SpawnValues, RangeOfTheSmallestIntegerKeepsTheDraw)
{
    Sandbox box;
    Result r = box.run(spawnValues, {"1", "760956975", "-2147483648", "0"});
    EXPECT_EQ(r.status, 0);
    // The first draw after the default seed is 6 modulo 100.
    long long value = std::stoll(box.read("RANDOMS_0"));
    EXPECT_GE(value, 0);
    EXPECT_EQ(value % 100, 6);
    EXPECT_EQ(r.out, usage(1, 760956975, -2147483648LL, 0) + line(0, value) + "\n");
}

TEST(SpawnValues, TwoRunsWithTheSameSettingsWriteIdenticalFiles)
{
    Sandbox first, second;
    first.run(spawnValues, {"20", "12345", "1000", "-7"});
    second.run(spawnValues, {"20", "12345", "1000", "-7"});
    EXPECT_EQ(first.listing(), second.listing());
    EXPECT_EQ(first.listing().size(), 20u);
}

struct Cleanup {
    const char *title;
    std::vector<Entry> before;
    std::vector<std::string> deleted;  // sorted
    Listing kept;
};

void PrintTo(const Cleanup &c, std::ostream *os) { *os << c.title; }

class CleanupPass : public testing::TestWithParam<Cleanup> {};

TEST_P(CleanupPass, RemovesExactlyThePrefixedEntries)
{
    const Cleanup &c = GetParam();
    Sandbox box(c.before);
    Result r = box.run(spawnValues, {"2"});

    std::string rest = r.out;
    ASSERT_EQ(rest.compare(0, kDefaultUsage.size(), usage(2, 760956975, 100, 1)), 0) << r.out;
    rest.erase(0, kDefaultUsage.size());
    EXPECT_EQ(takeDeleteLines(rest), c.deleted);
    std::string summary = c.deleted.empty()
        ? ""
        : "\n Deleted " + std::to_string(c.deleted.size()) +
              " found files with the prfeix RANDOMS_ before generation\n";
    EXPECT_EQ(rest, summary + line(0, 7) + line(1, 42) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    Listing expected = c.kept;
    expected["RANDOMS_0"] = "7";
    expected["RANDOMS_1"] = "42";
    EXPECT_EQ(box.listing(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    SpawnValues, CleanupPass,
    testing::Values(
        Cleanup{"emptyDirectory", {}, {}, {}},
        Cleanup{"prefixMatchesOnly",
                {file("RANDOMS_7", "1"), file("RANDOMS_old", "x"), file("RANDOMS_", ""),
                 file("RANDOM_1", "1"), file("randoms_1", "2"), file("XRANDOMS_1", "3")},
                {"RANDOMS_", "RANDOMS_7", "RANDOMS_old"},
                {{"RANDOM_1", "1"}, {"randoms_1", "2"}, {"XRANDOMS_1", "3"}}},
        Cleanup{"oldFilesOfTheSameIndexes",
                {file("RANDOMS_0", "99"), file("RANDOMS_1", "98")}, {"RANDOMS_0", "RANDOMS_1"}, {}},
        Cleanup{"symlinksAreRemovedNotFollowed",
                {file("keep", "5"), softlink("RANDOMS_link", "keep"), softlink("RANDOMS_dangling", "nowhere")},
                {"RANDOMS_dangling", "RANDOMS_link"},
                {{"keep", "5"}}},
        Cleanup{"fifo", {namedPipe("RANDOMS_pipe")}, {"RANDOMS_pipe"}, {}}),
    [](const testing::TestParamInfo<Cleanup> &info) { return info.param.title; });

TEST(SpawnValues, TenFilesThenThreeLeavesThree)
{
    Sandbox box;
    ASSERT_EQ(box.run(spawnValues, {"10"}).status, 0);
    Result r = box.run(spawnValues, {"3"});
    std::string rest = r.out.substr(usage(3, 760956975, 100, 1).size());
    EXPECT_EQ(takeDeleteLines(rest).size(), 10u);
    EXPECT_EQ(rest, "\n Deleted 10 found files with the prfeix RANDOMS_ before generation\n" +
                        linesOf({7, 42, 98}) + "\n");
    EXPECT_EQ(box.listing(), filesOf({7, 42, 98}));
}

// A subdirectory under the prefix can be neither removed nor replaced by a
// file: it is announced, named on standard error, not counted, and the run
// fails.  No number is drawn for the index it blocks, so each later index
// receives the value meant for the one before it.
TEST(SpawnValues, SubdirectoryBlocksItsIndex)
{
    struct {
        int blocked;
        std::vector<std::pair<int, long long>> written;
    } cases[] = {{0, {{1, 7}, {2, 42}, {3, 98}, {4, 98}}}, {2, {{0, 7}, {1, 42}, {3, 98}, {4, 98}}}};
    for (const auto &c : cases) {
        std::string name = "RANDOMS_" + std::to_string(c.blocked);
        Sandbox box{dir(name)};
        Result r = box.run(spawnValues, {});
        std::string lines;
        Listing files{{name, "<dir>"}};
        for (const auto &[k, value] : c.written) {
            lines += line(k, value);
            files["RANDOMS_" + std::to_string(k)] = std::to_string(value);
        }
        EXPECT_EQ(r.out, kDefaultUsage + "\ndelete old:     " + name + lines + "\n") << name;
        EXPECT_EQ(r.err, "\nEntry " + name + " can not be removed\nFile " + name + " can not be opened") << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(box.listing(), files) << name;
    }
}

TEST(SpawnValues, UnremovableEntryLeavesTheSummaryToTheOthers)
{
    Sandbox box{dir("RANDOMS_sub"), file("RANDOMS_9", "1")};
    Result r = box.run(spawnValues, {"2"});
    std::string rest = r.out.substr(usage(2, 760956975, 100, 1).size());
    EXPECT_EQ(takeDeleteLines(rest), (std::vector<std::string>{"RANDOMS_9", "RANDOMS_sub"}));
    EXPECT_EQ(rest, "\n Deleted 1 found files with the prfeix RANDOMS_ before generation\n" +
                        linesOf({7, 42}) + "\n");
    EXPECT_EQ(r.err, "\nEntry RANDOMS_sub can not be removed");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.listing(), (Listing{{"RANDOMS_sub", "<dir>"}, {"RANDOMS_0", "7"}, {"RANDOMS_1", "42"}}));
}

// A value that cannot be written keeps its draw, so later files keep their
// values.  With files limited to two bytes, -44 and -10 do not fit.
TEST(SpawnValues, ValueThatCannotBeWrittenIsAFailure)
{
    Sandbox box;
    Options limited;
    limited.fileSizeLimit = 2;
    Result r = box.run(spawnValues, {"5", "760956975", "100", "-50"}, limited);
    EXPECT_EQ(r.out, usage(5, 760956975, 100, -50) + line(1, -9) + line(2, 47) + line(3, 47) + "\n");
    EXPECT_EQ(r.err, "\nFile RANDOMS_0 can not be written\nFile RANDOMS_4 can not be written");
    EXPECT_EQ(r.status, 1);
    Listing files = box.listing();
    EXPECT_EQ(files["RANDOMS_1"], "-9");
    EXPECT_EQ(files["RANDOMS_2"], "47");
    EXPECT_EQ(files["RANDOMS_3"], "47");
}

TEST(SpawnValues, NoValueCanBeWritten)
{
    Sandbox box;
    Options limited;
    limited.fileSizeLimit = 0;
    Result r = box.run(spawnValues, {"2"}, limited);
    EXPECT_EQ(r.out, usage(2, 760956975, 100, 1) + "\n");
    EXPECT_EQ(r.err, "\nFile RANDOMS_0 can not be written\nFile RANDOMS_1 can not be written");
    EXPECT_EQ(r.status, 1);
}

// range 0 would divide by zero: refused after the usage block, before
// anything is removed or written.
TEST(SpawnValues, RangeZeroIsRefused)
{
    Sandbox box{file("RANDOMS_old", "3")};
    Result r = box.run(spawnValues, {"5", "1", "0", "1"});
    EXPECT_EQ(r.out, usage(5, 1, 0, 1));
    EXPECT_EQ(r.err, "\nrange = 0 would divide by zero: nothing is removed or written\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.listing(), (Listing{{"RANDOMS_old", "3"}}));
}

struct OutOfSpan {
    const char *title;
    std::vector<std::string> args;
    std::string named;
};

void PrintTo(const OutOfSpan &c, std::ostream *os) { *os << c.title; }

class ArgumentOutOfSpan : public testing::TestWithParam<OutOfSpan> {};

TEST_P(ArgumentOutOfSpan, IsRefusedBeforeAnythingChanges)
{
    const OutOfSpan &c = GetParam();
    Sandbox box{file("RANDOMS_old", "3")};
    Result r = box.run(spawnValues, c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nArgument " + c.named + " is outside the signed 32-bit span\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.listing(), (Listing{{"RANDOMS_old", "3"}}));
}

INSTANTIATE_TEST_SUITE_P(
    SpawnValues, ArgumentOutOfSpan,
    testing::Values(OutOfSpan{"number", {"99999999999"}, "99999999999"},
                    OutOfSpan{"justAboveTheLargest", {"1", "2147483648"}, "2147483648"},
                    OutOfSpan{"justBelowTheSmallest", {"1", "1", "-2147483649"}, "-2147483649"},
                    OutOfSpan{"shiftWithTrailingText", {"1", "1", "1", " +4294967296%n%s"},
                              " +4294967296%n%s"},
                    OutOfSpan{"manyDigits", {std::string(100000, '9')}, std::string(100000, '9')},
                    OutOfSpan{"longestArgument", {"1" + std::string(kLongest - 5, '0') + "%s%n"},
                              "1" + std::string(kLongest - 5, '0') + "%s%n"}),
    [](const testing::TestParamInfo<OutOfSpan> &info) { return info.param.title; });

// A megabyte of arguments, each as long as Linux passes one.
TEST(SpawnValues, HugeNonNumericArgumentsKeepTheDefaults)
{
    Sandbox box;
    std::vector<std::string> args(8, std::string(kLongest - 6, 'x') + "%n%s%d");
    Result r = box.run(spawnValues, args);
    EXPECT_EQ(r.out, kDefaultUsage + linesOf(kDefaultValues) + "\n");
    EXPECT_EQ(r.status, 0);
}

TEST(SpawnValues, WorkingDirectoryThatCannotBeListed)
{
    Sandbox box{file("RANDOMS_old", "3")};
    Options unlistable;
    unlistable.failListing = true;
    Result r = box.run(spawnValues, {"2"}, unlistable);
    EXPECT_EQ(r.out, usage(2, 760956975, 100, 1));
    EXPECT_EQ(r.err, "\nThe working directory can not be listed\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.listing(), (Listing{{"RANDOMS_old", "3"}}));
}

TEST(SpawnValues, RemovedWorkingDirectory)
{
    Sandbox box;
    Options gone;
    gone.removeWorkingDir = true;
    Result r = box.run(spawnValues, {"2"}, gone);
    EXPECT_EQ(r.out, usage(2, 760956975, 100, 1) + "\n");
    EXPECT_EQ(r.err, "\nFile RANDOMS_0 can not be opened\nFile RANDOMS_1 can not be opened");
    EXPECT_EQ(r.status, 1);
}

// Standard output that cannot take the report does not stop the files.
TEST(SpawnValues, StandardOutputClosedOrFull)
{
    for (bool full : {false, true}) {
        Sandbox box{file("RANDOMS_old", "3")};
        Options options;
        options.stdoutClosed = !full;
        options.stdoutFull = full;
        Result r = box.run(spawnValues, {}, options);
        EXPECT_EQ(r.err, "") << full;
        EXPECT_EQ(r.status, 0) << full;
        EXPECT_EQ(box.listing(), filesOf(kDefaultValues)) << full;
    }
}

}  // namespace
