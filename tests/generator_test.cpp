// spawnValues, run as a user would: arguments, the files it leaves, its
// texts and its exit status.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

// The files of a run that wrote values[k] to RANDOMS_k.
Listing filesOf(const std::vector<long long> &values)
{
    Listing files;
    for (size_t k = 0; k < values.size(); k++)
        files["RANDOMS_" + std::to_string(k)] = std::to_string(values[k]);
    return files;
}

// Splits the delete lines, which come in listing order, off the front of
// text and returns their names sorted.
std::vector<std::string> takeDeleteLines(std::string &text)
{
    static const std::string head = deleteLine("");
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

const std::string kDefaultUsage = generatorDefaultUsage();
const std::vector<long long> kDefaultValues = {7, 42, 98, 98, 41};

struct Example {
    const char *title;
    std::vector<std::string> args;
    std::string usage;
    std::vector<long long> values;
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkExamples(const Example &e)
{
    SCOPED_TRACE(e.title);
    Sandbox box;
    Result r = box.run(spawnValues, e.args);
    EXPECT_EQ(r.out, e.usage + generatorLines(e.values) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.listing(), filesOf(e.values));
}

const Example kExamples[] = {
    {"defaults", {}, kDefaultUsage, kDefaultValues},
    {"seed0LikeSeed1", {"5", "0"}, generatorUsage(5, 0, 100, 1), {84, 87, 78, 16, 94}},
    {"seed1", {"5", "1"}, generatorUsage(5, 1, 100, 1), {84, 87, 78, 16, 94}},
    {"seedMinus1", {"5", "-1"}, generatorUsage(5, -1, 100, 1), {28, 1, 25, 54, 77}},
    {"negativeShift", {"5", "760956975", "100", "-50"}, generatorUsage(5, 760956975, 100, -50),
     {-44, -9, 47, 47, -10}},
    {"typicalRoad", {"10", "42", "100", "1"}, generatorUsage(10, 42, 100, 1), {67, 41, 82, 42, 13, 59, 22, 41, 36, 44}},
    {"negativeRangeActsAsItsAbsoluteValue", {"5", "760956975", "-100"}, generatorUsage(5, 760956975, -100, 1),
     kDefaultValues},
    {"valuesWrapToTheLow32Bits", {"5", "760956975", "2", "2147483647"}, generatorUsage(5, 760956975, 2, 2147483647),
     {2147483647, -2147483648LL, -2147483648LL, -2147483648LL, 2147483647}},
    {"numberZero", {"0"}, generatorUsage(0, 760956975, 100, 1), {}},
    {"numberMinusOneWritesOneFile", {"-1"}, generatorUsage(1, 760956975, 100, 1), {7}},
    {"negativeNumberCountsAsPositive", {"-3"}, generatorUsage(3, 760956975, 100, 1), {7, 42, 98}},
    {"smallestNumberWritesNothing", {"-2147483648"}, generatorUsage(-2147483648LL, 760956975, 100, 1), {}},
    {"textAfterTheNumberIgnored", {"3abc"}, generatorUsage(3, 760956975, 100, 1), {7, 42, 98}},
    {"signAfterTheDigitsEndsTheNumber", {"2-3", "760956975+1"}, generatorUsage(2, 760956975, 100, 1), {7, 42}},
    {"blanksAndPlusSign", {" \t+2", " 760956975x"}, generatorUsage(2, 760956975, 100, 1), {7, 42}},
    {"nonNumericKeepsDefault", {"- 5", "", "\xc3\xa9\xff", "+x%n%s%d"}, kDefaultUsage, kDefaultValues},
    {"argumentsAfterTheFourthIgnored", {"2", "760956975", "100", "1", "9", "junk"},
     generatorUsage(2, 760956975, 100, 1), {7, 42}},
    {"leadingZeros", {"0000000000000000000002"}, generatorUsage(2, 760956975, 100, 1), {7, 42}},
    {"extremesInSpan", {"0", "-2147483648", "2147483647", "-2147483648"},
     generatorUsage(0, -2147483648LL, 2147483647, -2147483648LL), {}},
};

TABLE_TESTS(SpawnValues, ExamplesWriteTheExpectedFilesAndLines, kExamples, checkExamples);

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
    EXPECT_EQ(r.out, generatorUsage(1, 760956975, -2147483648LL, 0) + generatorLine(0, value) + "\n");
}

// The same settings give the same report and the same files, and each file
// holds the value its line announced.
TEST(SpawnValues, TwoRunsWithTheSameSettingsWriteIdenticalFiles)
{
    Sandbox first, second;
    Result one = first.run(spawnValues, {"20", "12345", "1000", "-7"});
    Result two = second.run(spawnValues, {"20", "12345", "1000", "-7"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.out, two.out);
    EXPECT_EQ(one.status, two.status);
    Listing files = first.listing();
    EXPECT_EQ(files, second.listing());
    std::string lines = generatorUsage(20, 12345, 1000, -7);
    for (int k = 0; k < 20; k++) {
        long long value = std::stoll(files["RANDOMS_" + std::to_string(k)]);
        EXPECT_GE(value, -7);
        EXPECT_LE(value, 992);
        lines += generatorLine(k, value);
    }
    EXPECT_EQ(one.out, lines + "\n");
    EXPECT_EQ(files.size(), 20u);
}

struct Cleanup {
    const char *title;
    std::vector<Entry> before;
    std::vector<std::string> deleted;  // sorted
    Listing kept;
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkCleanupPass(const Cleanup &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box(c.before);
    Result r = box.run(spawnValues, {"2"});

    std::string rest = r.out;
    const std::string usage = generatorUsage(2, 760956975, 100, 1);
    ASSERT_EQ(rest.compare(0, usage.size(), usage), 0) << r.out;
    rest.erase(0, usage.size());
    EXPECT_EQ(takeDeleteLines(rest), c.deleted);
    std::string summary = c.deleted.empty() ? "" : deletedSummary(static_cast<long long>(c.deleted.size()));
    EXPECT_EQ(rest, summary + generatorLines({7, 42}) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    Listing expected = c.kept;
    expected["RANDOMS_0"] = "7";
    expected["RANDOMS_1"] = "42";
    EXPECT_EQ(box.listing(), expected);
}

const Cleanup kCleanups[] = {
    {"emptyDirectory", {}, {}, {}},
    {"prefixMatchesOnly",
     {file("RANDOMS_7", "1"), file("RANDOMS_old", "x"), file("RANDOMS_", ""), file("RANDOM_1", "1"),
      file("randoms_1", "2"), file("XRANDOMS_1", "3"), file("RANDOMSX", "4")},
     {"RANDOMS_", "RANDOMS_7", "RANDOMS_old"},
     {{"RANDOM_1", "1"}, {"randoms_1", "2"}, {"XRANDOMS_1", "3"}, {"RANDOMSX", "4"}}},
    {"oldFilesOfTheSameIndexes", {file("RANDOMS_0", "99"), file("RANDOMS_1", "98")}, {"RANDOMS_0", "RANDOMS_1"}, {}},
    {"symlinksAreRemovedNotFollowed",
     {file("keep", "5"), softlink("RANDOMS_link", "keep"), softlink("RANDOMS_dangling", "nowhere")},
     {"RANDOMS_dangling", "RANDOMS_link"},
     {{"keep", "5"}}},
    {"fifo", {namedPipe("RANDOMS_pipe")}, {"RANDOMS_pipe"}, {}},
    // A name cannot forge a line or reach the terminal as control bytes.
    {"controlBytesShownEscaped", {file("RANDOMS_\x1b[31m\n -> 5\\", "1")}, {"RANDOMS_\\033[31m\\012 -> 5\\\\"}, {}},
};

TABLE_TESTS(SpawnValues, CleanupPassRemovesExactlyThePrefixedEntries, kCleanups, checkCleanupPass);

TEST(SpawnValues, TenFilesThenThreeLeavesThree)
{
    Sandbox box;
    ASSERT_EQ(box.run(spawnValues, {"10"}).status, 0);
    Result r = box.run(spawnValues, {"3"});
    std::string rest = r.out.substr(generatorUsage(3, 760956975, 100, 1).size());
    EXPECT_EQ(takeDeleteLines(rest).size(), 10u);
    EXPECT_EQ(rest, deletedSummary(10) + generatorLines({7, 42, 98}) + "\n");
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
            lines += generatorLine(k, value);
            files["RANDOMS_" + std::to_string(k)] = std::to_string(value);
        }
        EXPECT_EQ(r.out, kDefaultUsage + deleteLine(name) + lines + "\n") << name;
        EXPECT_EQ(r.err, "\nEntry " + name + " can not be removed\nFile " + name + " can not be opened") << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(box.listing(), files) << name;
    }
}

TEST(SpawnValues, UnremovableEntryLeavesTheSummaryToTheOthers)
{
    Sandbox box{dir("RANDOMS_sub"), file("RANDOMS_9", "1")};
    Result r = box.run(spawnValues, {"2"});
    std::string rest = r.out.substr(generatorUsage(2, 760956975, 100, 1).size());
    EXPECT_EQ(takeDeleteLines(rest), (std::vector<std::string>{"RANDOMS_9", "RANDOMS_sub"}));
    EXPECT_EQ(rest, deletedSummary(1) + generatorLines({7, 42}) + "\n");
    EXPECT_EQ(r.err, "\nEntry RANDOMS_sub can not be removed");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.listing(), (Listing{{"RANDOMS_sub", "<dir>"}, {"RANDOMS_0", "7"}, {"RANDOMS_1", "42"}}));
}

// A value that cannot be written whole is a failure, and its file is left
// empty rather than holding a wrong number; it keeps its draw, so later
// files keep their values.  Shift -50 gives -44, -9, 47, 47, -10.
struct WriteLimit {
    long limit;
    std::string out;  // after the usage block
    std::string err;
    Listing files;
    Stream stdoutTo = Stream::Captured;
};

TEST(SpawnValues, ValueThatCannotBeWrittenIsAFailure)
{
    const WriteLimit cases[] = {
        {0, "\n", "\nFile RANDOMS_0 can not be written\nFile RANDOMS_1 can not be written"
                  "\nFile RANDOMS_2 can not be written\nFile RANDOMS_3 can not be written"
                  "\nFile RANDOMS_4 can not be written",
         {{"RANDOMS_0", ""}, {"RANDOMS_1", ""}, {"RANDOMS_2", ""}, {"RANDOMS_3", ""}, {"RANDOMS_4", ""}}},
        {1, "\n", "\nFile RANDOMS_0 can not be written\nFile RANDOMS_1 can not be written"
                  "\nFile RANDOMS_2 can not be written\nFile RANDOMS_3 can not be written"
                  "\nFile RANDOMS_4 can not be written",
         {{"RANDOMS_0", ""}, {"RANDOMS_1", ""}, {"RANDOMS_2", ""}, {"RANDOMS_3", ""}, {"RANDOMS_4", ""}}},
        {2, generatorLine(1, -9) + generatorLine(2, 47) + generatorLine(3, 47) + "\n",
         "\nFile RANDOMS_0 can not be written\nFile RANDOMS_4 can not be written",
         {{"RANDOMS_0", ""}, {"RANDOMS_1", "-9"}, {"RANDOMS_2", "47"}, {"RANDOMS_3", "47"}, {"RANDOMS_4", ""}}},
        // A file too large for the limit is no full disk, even when the
        // message about it finds standard output full.
        {0, "", "\nFile RANDOMS_0 can not be written\nFile RANDOMS_1 can not be written"
                "\nFile RANDOMS_2 can not be written\nFile RANDOMS_3 can not be written"
                "\nFile RANDOMS_4 can not be written" + std::string(streamFailed),
         {{"RANDOMS_0", ""}, {"RANDOMS_1", ""}, {"RANDOMS_2", ""}, {"RANDOMS_3", ""}, {"RANDOMS_4", ""}},
         Stream::Full},
    };
    for (const WriteLimit &c : cases) {
        Sandbox box;
        Options limited;
        limited.limits.fileSize = c.limit;
        limited.streams.stdoutTo = c.stdoutTo;
        Result r = box.run(spawnValues, {"5", "760956975", "100", "-50"}, limited);
        EXPECT_EQ(r.out, c.stdoutTo == Stream::Full ? "" : generatorUsage(5, 760956975, 100, -50) + c.out) << c.limit;
        EXPECT_EQ(r.err, c.err) << c.limit;
        EXPECT_EQ(r.status, 1) << c.limit;
        EXPECT_EQ(box.listing(), c.files) << c.limit;
    }
}

// range 0 would divide by zero: refused after the usage block, before
// anything is removed or written, whatever the number of files.
TEST(SpawnValues, RangeZeroIsRefused)
{
    const struct {
        std::vector<std::string> args;
        std::string usage;
    } cases[] = {
        {{"5", "1", "0", "1"}, generatorUsage(5, 1, 0, 1)},
        {{"0", "1", "0"}, generatorUsage(0, 1, 0, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        Sandbox box{file("RANDOMS_old", "3")};
        Result r = box.run(spawnValues, c.args);
        EXPECT_EQ(r.out, c.usage);
        EXPECT_EQ(r.err, "\nrange = 0 would divide by zero: nothing is removed or written\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(box.listing(), (Listing{{"RANDOMS_old", "3"}}));
    }
}

struct OutOfSpan {
    const char *title;
    std::vector<std::string> args;
    std::string named;
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkArgumentOutOfSpan(const OutOfSpan &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box{file("RANDOMS_old", "3")};
    Result r = box.run(spawnValues, c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, refusedArgument(c.named));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.listing(), (Listing{{"RANDOMS_old", "3"}}));
}

const OutOfSpan kOutOfSpan[] = {
    {"number", {"99999999999"}, "99999999999"},
    {"justAboveTheLargest", {"1", "2147483648"}, "2147483648"},
    {"justBelowTheSmallest", {"1", "1", "-2147483649"}, "-2147483649"},
    {"largestWithOneMoreDigit", {"21474836470"}, "21474836470"},
    {"smallestWithOneMoreDigit", {"1", "1", "1", "-21474836480"}, "-21474836480"},
    {"shiftWithTrailingText", {"1", "1", "1", " +4294967296%n%s"}, " +4294967296%n%s"},
    {"firstOfTwoIsNamed", {"1", "5000000000", "-5000000000"}, "5000000000"},
    {"manyDigits", {std::string(100000, '9')}, std::string(100000, '9')},
    {"controlBytesShownEscaped", {"99999999999\r\x1b[2J"}, "99999999999\r\x1b[2J"},
    {"longestArgument", {"1" + std::string(kLongest - 5, '0') + "%s%n"}, "1" + std::string(kLongest - 5, '0') + "%s%n"},
};

TABLE_TESTS(SpawnValues, ArgumentOutOfSpanIsRefusedBeforeAnythingChanges, kOutOfSpan, checkArgumentOutOfSpan);

// A megabyte of arguments, each as long as Linux passes one.
TEST(SpawnValues, HugeNonNumericArgumentsKeepTheDefaults)
{
    Sandbox box;
    std::vector<std::string> args(8, std::string(kLongest - 6, 'x') + "%n%s%d");
    Result r = box.run(spawnValues, args);
    EXPECT_EQ(r.out, kDefaultUsage + generatorLines(kDefaultValues) + "\n");
    EXPECT_EQ(r.status, 0);
}

// A creation failure that would repeat for every later index ends the
// generation at the first.
TEST(SpawnValues, RemovedWorkingDirectory)
{
    Sandbox box;
    Options gone;
    gone.child.removeWorkingDir = true;
    Result r = box.run(spawnValues, {"1000000"}, gone);
    EXPECT_EQ(r.out, generatorUsage(1000000, 760956975, 100, 1) + "\n");
    EXPECT_EQ(r.err, "\nFile RANDOMS_0 can not be opened");
    EXPECT_EQ(r.status, 1);
}

}  // namespace
