// PrefixTallyReport, run as a user would: the entries it finds, its report,
// the result files and its exit status.  Listing order is the system's, so
// the per-file lines are compared as a sorted list.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

// Splits the "[suffix] = value" lines off the front of text, sorted.
std::vector<std::string> takeValueLines(std::string &text)
{
    std::vector<std::string> lines;
    while (text.compare(0, 2, "\n[") == 0) {
        size_t end = text.find('\n', 1);
        lines.push_back(text.substr(1, end == std::string::npos ? std::string::npos : end - 1));
        text.erase(0, end == std::string::npos ? text.size() : end);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct Report {
    const char *title;
    std::vector<Entry> before;
    std::vector<std::string> args;
    int matched;
    std::vector<std::string> lines;  // sorted
    std::string stats;               // empty when no value was read
    std::string sum;                 // OUTPUTSUM
    std::string number;              // OUTPUTNUMBER
    const char *countIn = "OUTPUT";  // the file that OUTPUT led to
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkReports(const Report &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box(c.before);
    Listing expected = box.listing();
    Result r = box.run(prefixTallyReport, c.args);

    std::string prefix = c.args.empty() ? "INPUT" : c.args[0];
    std::string rest = r.out;
    std::string front = collectorHead(prefix) + countLine(c.matched);
    ASSERT_EQ(rest.substr(0, front.size()), front);
    rest.erase(0, front.size());
    EXPECT_EQ(takeValueLines(rest), c.lines);
    EXPECT_EQ(rest, c.stats);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    expected[c.countIn] = std::to_string(c.matched);
    expected["OUTPUTSUM"] = c.sum;
    expected["OUTPUTNUMBER"] = c.number;
    EXPECT_EQ(box.listing(), expected);
}

using V = std::vector<std::string>;

const Report kReports[] = {
        Report{"twoInputs", {file("INPUT1", "3"), file("INPUT2", "8")}, {}, 2,
               V{"[1] = 3", "[2] = 8"}, statistics(2, 0, 0, 3, 8, 5, 11), "11", "2"},
        Report{"noMatch", {file("other", "5"), file("INPU", "5")}, {}, 0, {}, "", "1", "-1"},
        Report{"everyFileBad",
               {file("INPUTa", ""), file("INPUTb", "abc"), softlink("INPUTc", "nowhere")}, {}, 3, {},
               "", "1", "-1"},
        Report{"oneBadOfThree", {file("INPUT1", "4"), file("INPUT2", "x"), file("INPUT3", "7")}, {}, 3,
               V{"[1] = 4", "[3] = 7"}, statistics(3, 0, 1, 4, 7, 5, 11), "11", "3"},
        Report{"averageTruncatesTowardZero", {file("INPUT1", "-3"), file("INPUT2", "-4")}, {}, 2,
               V{"[1] = -3", "[2] = -4"}, statistics(2, 0, 0, -4, -3, -3, -7), "-7", "2"},
        Report{"sumBeyond32Bits", {file("INPUT1", "2147483647"), file("INPUT2", "2147483647")}, {}, 2,
               V{"[1] = 2147483647", "[2] = 2147483647"},
               statistics(2, 0, 0, 2147483647, 2147483647, 2147483647, -2), "-2", "2"},
        Report{"valuesBeyond32BitsShowTheirLowBits", {file("INPUT1", "4294967297"), file("INPUT2", "-1")},
               {}, 2, V{"[1] = 4294967297", "[2] = -1"}, statistics(2, 0, 0, -1, 1, -2147483648LL, 0), "0", "2"},
        Report{"valuesBeyond64BitsAreClamped",
               {file("INPUT1", "99999999999999999999"), file("INPUT2", "-99999999999999999999")}, {}, 2,
               V{"[1] = 9223372036854775807", "[2] = -9223372036854775808"}, statistics(2, 0, 0, 0, -1, 0, -1),
               "-1", "2"},
        // At and past the 64-bit extremes, on both sides of 2^64.
        Report{"valuesAtTheClampEdges",
               {file("INPUT1", "9223372036854775808"), file("INPUT2", "-9223372036854775809"),
                file("INPUT3", "18446744073709551615"), file("INPUT4", "18446744073709551616"),
                file("INPUT5", "-18446744073709551616"), file("INPUT6", "-9223372036854775808")},
               {}, 6,
               V{"[1] = 9223372036854775807", "[2] = -9223372036854775808", "[3] = 9223372036854775807",
                 "[4] = 9223372036854775807", "[5] = -9223372036854775808", "[6] = -9223372036854775808"},
               statistics(6, 0, 0, 0, -1, 0, -3), "-3", "6"},
        // The sum, 2^64 + 1, does not fit in 64 bits; the average is still
        // divided from it: 0x5555555555555555, shown by its low 32 bits.
        Report{"averageOfASumBeyond64Bits",
               {file("INPUT1", "9223372036854775807"), file("INPUT2", "9223372036854775807"), file("INPUT3", "3")},
               {}, 3, V{"[1] = 9223372036854775807", "[2] = 9223372036854775807", "[3] = 3"},
               statistics(3, 0, 0, 3, -1, 1431655765, 1), "1", "3"},
        Report{"blanksThenTrailingText",
               {file("INPUT1", "  12abc"), file("INPUT2", "\t\n\v\f\r +8 9"), file("INPUT3", "12-3abc")}, {}, 3,
               V{"[1] = 12", "[2] = 8", "[3] = 12"}, statistics(3, 0, 0, 8, 12, 10, 32), "32", "3"},
        Report{"signWithoutDigits", {file("INPUT1", "- 5"), file("INPUT2", "+"), file("INPUT3", "-0")}, {},
               3, V{"[3] = 0"}, statistics(3, 0, 2, 0, 0, 0, 0), "0", "3"},
        Report{"blanksAcrossReadBuffers",
               {file("INPUT1", blanks(10000) + "5"), file("INPUT2", blanks(4093) + "12345x"),
                file("INPUT3", std::string(10000, '0') + "7")},
               {}, 3, V{"[1] = 5", "[2] = 12345", "[3] = 7"}, statistics(3, 0, 0, 5, 12345, 4119, 12357),
               "12357", "3"},
        Report{"entryNamedLikeThePrefix", {file("INPUT", "9")}, {}, 1, V{"[] = 9"}, statistics(1, 0, 0, 9, 9, 9, 9),
               "9", "1"},
        Report{"namesAreCaseSensitive", {file("input1", "5"), file("INPUT1", "1")}, {}, 1, V{"[1] = 1"},
               statistics(1, 0, 0, 1, 1, 1, 1), "1", "1"},
        Report{"subdirectoryIsABadValue", {dir("INPUTdir"), file("INPUT1", "2")}, {}, 2, V{"[1] = 2"},
               statistics(2, 0, 1, 2, 2, 2, 2), "2", "2"},
        Report{"danglingSymlinkIsABadFile", {softlink("INPUTx", "nowhere"), file("INPUT1", "2")}, {}, 2,
               V{"[1] = 2"}, statistics(2, 1, 0, 2, 2, 2, 2), "2", "2"},
        Report{"symlinkToAValueIsFollowed", {file("v", "6"), softlink("INPUTx", "v")}, {}, 1, V{"[x] = 6"},
               statistics(1, 0, 0, 6, 6, 6, 6), "6", "1"},
        Report{"fifoWithoutWriterDoesNotHang", {namedPipe("INPUTf"), file("INPUT1", "3")}, {}, 2,
               V{"[1] = 3"}, statistics(2, 0, 1, 3, 3, 3, 3), "3", "2"},
        Report{"emptyPrefixMatchesEverything", {file("a", "5")}, {""}, 3, V{"[a] = 5"},
               statistics(3, 0, 2, 5, 5, 5, 5), "5", "3"},
        Report{"percentInThePrefix", {file("%n%s1", "4"), file("%n%s", "x")}, {"%n%s"}, 2, V{"[1] = 4"},
               statistics(2, 0, 1, 4, 4, 4, 4), "4", "2"},
        Report{"nonAsciiPrefix", {file("\xc3\xa9t\xff" "1", "4")}, {"\xc3\xa9t\xff"}, 1, V{"[1] = 4"},
               statistics(1, 0, 0, 4, 4, 4, 4), "4", "1"},
        Report{"typicalRoad",
               {file("RANDOMS_0", "67"), file("RANDOMS_1", "41"), file("RANDOMS_2", "82"), file("RANDOMS_3", "42"),
                file("RANDOMS_4", "13"), file("RANDOMS_5", "59"), file("RANDOMS_6", "22"), file("RANDOMS_7", "41"),
                file("RANDOMS_8", "36"), file("RANDOMS_9", "44")},
               {"RANDOMS_"}, 10,
               V{"[0] = 67", "[1] = 41", "[2] = 82", "[3] = 42", "[4] = 13", "[5] = 59", "[6] = 22", "[7] = 41",
                 "[8] = 36", "[9] = 44"},
               statistics(10, 0, 0, 13, 82, 44, 447), "447", "10"},
        // A file holding -2147483647 is a value like any other.
        Report{"valueEqualToTheOldSentinel", {file("INPUT1", "-2147483647")}, {}, 1, V{"[1] = -2147483647"},
               statistics(1, 0, 0, -2147483647, -2147483647, -2147483647, -2147483647), "-2147483647", "1"},
        // The extremes are those of the values read, never a starting seed.
        Report{"extremesOfTheSmallestValue", {file("INPUT1", "-2147483648")}, {}, 1, V{"[1] = -2147483648"},
               statistics(1, 0, 0, -2147483648LL, -2147483648LL, -2147483648LL, -2147483648LL), "-2147483648", "1"},
        Report{"extremesOfTheLargestValue", {file("INPUT1", "2147483647")}, {}, 1, V{"[1] = 2147483647"},
               statistics(1, 0, 0, 2147483647, 2147483647, 2147483647, 2147483647), "2147483647", "1"},
        // The run's own OUTPUT is not read back unless it was counted.
        Report{"ownOutputNotReadBack", {file("OUTA", "5")}, {"OUT"}, 1, V{"[A] = 5"}, statistics(1, 0, 0, 5, 5, 5, 5),
               "5", "1"},
        Report{"ownOutputAloneGivesNoStatistics", {}, {"OUT"}, 0, {}, "", "1", "-1"},
        // Only the run's own new OUTPUT is skipped: earlier result files
        // under the prefix are counted and read as they were.
        Report{"earlierSumIsCountedAndRead", {file("OUTPUTSUM", "5")}, {"OUT"}, 1, V{"[PUTSUM] = 5"},
               statistics(1, 0, 0, 5, 5, 5, 5), "5", "1"},
        Report{"earlierOutputIsCountedAndRead", {file("OUTA", "5"), file("OUTPUT", "77")}, {"OUT"}, 2,
               V{"[A] = 5", "[PUT] = 2"}, statistics(2, 0, 0, 2, 5, 3, 7), "7", "2"},
        Report{"ownOutputUnderTheEmptyPrefix", {}, {""}, 2, {}, "", "1", "-1"},
        // OUTPUT a link to a new file under the prefix: the count is written
        // there and is still the run's own, whatever its name.
        Report{"ownOutputThroughALinkNotReadBack", {softlink("OUTPUT", "INPUT9")}, {}, 0, {}, "", "1", "-1", "INPUT9"},
        Report{"ownOutputThroughALinkBesideAValue", {softlink("OUTPUT", "INPUT9"), file("INPUT1", "3")}, {}, 1,
               V{"[1] = 3"}, statistics(1, 0, 0, 3, 3, 3, 3), "3", "1", "INPUT9"},
        // The prefix is the whole argument, white space included.
        Report{"prefixWithBlanks",
               {file(" IN PUT1", "3"), file("IN PUT1", "4"), file(" IN", "5"), file("INPUT1", "6")}, {" IN PUT"}, 1,
               V{"[1] = 3"}, statistics(1, 0, 0, 3, 3, 3, 3), "3", "1"},
        // A pipe that is the run's own standard output would never end.
        Report{"ownStandardOutputIsABadValue", {softlink("INPUTx", "/dev/stdout"), file("INPUT1", "3")}, {}, 2,
               V{"[1] = 3"}, statistics(2, 0, 1, 3, 3, 3, 3), "3", "2"},
        // Names cannot forge a line or reach the terminal as control bytes.
        Report{"controlBytesInNamesAreShownEscaped",
               {file("INPUTb] = 7\n[c] = 1000000", "5"), file("INPUT\x1b[2J\\", "6")}, {}, 2,
               V{"[\\033[2J\\\\] = 6", "[b] = 7\\012[c] = 1000000] = 5"}, statistics(2, 0, 0, 5, 6, 5, 11), "11", "2"},
        // Beyond ASCII: the C1 controls (a terminal obeys U+009B as CSI) and
        // bytes outside valid UTF-8 are escaped, the ends of each range
        // shown; valid characters from U+00A0 print as they are.
        Report{"namesBeyondAsciiAreShownSafely",
               {file("INPUT\xc2\x9b" "2J", "1"), file("INPUT\xc2\x9d" "52;c;eA==\x07", "1"),
                file("INPUT\x01\x1f ~\x7f", "1"), file("INPUT\xc2\x80\xc2\x9f\xc2\xa0", "1"),
                file("INPUT\xc3\x80\xe0\xa0\x80\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\xe2\x80\x8b\xf4\x8f\xbf\xbf", "1"),
                file("INPUT\xff\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe6\x97", "1")},
               {}, 6,
               V{"[\\001\\037 ~\\177] = 1", "[\\302\\200\\302\\237\xc2\xa0] = 1", "[\\302\\2332J] = 1",
                 "[\\302\\23552;c;eA==\\007] = 1",
                 "[\\377\\200\\300\\257\\355\\240\\200\\364\\220\\200\\200\\346\\227] = 1",
                 "[\xc3\x80\xe0\xa0\x80\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\xe2\x80\x8b\xf4\x8f\xbf\xbf] = 1"},
               statistics(6, 0, 0, 1, 1, 1, 6), "6", "6"},
        Report{"controlBytesInThePrefixAreShownEscaped", {file("\tIN\x7f" "1", "4")}, {"\tIN\x7f"}, 1, V{"[1] = 4"},
               statistics(1, 0, 0, 4, 4, 4, 4), "4", "1"},
        Report{"furtherArgumentsIgnored", {file("INPUT1", "3"), file("X1", "4")}, {"INPUT", "X"}, 1,
               V{"[1] = 3"}, statistics(1, 0, 0, 3, 3, 3, 3), "3", "1"},
};

TABLE_TESTS(PrefixTallyReport, ReportsMatchTheDirectory, kReports, checkReports);

// A failure to write a result file is named on standard error and fails
// the run; when OUTPUT fails nothing further is read or printed.
struct Failure {
    const char *title;
    std::vector<Entry> before;
    Options options;
    std::string out;
    std::string err;
    Listing after;  // the entries the test looks at: "" absent, "<empty>" an empty file
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkFailures(const Failure &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box(c.before);
    Result r = box.run(prefixTallyReport, {}, c.options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    Listing files = box.listing();
    for (const auto &[name, contents] : c.after) {
        if (contents.empty())
            EXPECT_EQ(files.count(name), 0u) << name;
        else
            EXPECT_EQ(files[name], contents == "<empty>" ? "" : contents) << name;
    }
}

Options withFileSizeLimit(long bytes)
{
    Options o;
    o.limits.fileSize = bytes;
    return o;
}

Options with(bool ChildOptions::*flag)
{
    Options o;
    o.child.*flag = true;
    return o;
}

const std::string kFullReport = collectorHead("INPUT") + countLine(1) + "\n[1] = 3" + statistics(1, 0, 0, 3, 3, 3, 3);

const Failure kFailures[] = {
        Failure{"outputIsADirectory", {dir("OUTPUT"), file("INPUT1", "3")}, {}, collectorHead("INPUT"),
                "\nFile OUTPUT can not be written", {{"OUTPUTSUM", "1"}, {"OUTPUTNUMBER", "-1"}}},
        Failure{"outputOnAFullDevice", {softlink("OUTPUT", "/dev/full"), file("INPUT1", "3")}, {}, collectorHead("INPUT"),
                "\nFile OUTPUT can not be written", {{"OUTPUTSUM", "1"}, {"OUTPUTNUMBER", "-1"}}},
        // A result file that is a FIFO without a reader cannot be written;
        // the run does not wait for one.
        Failure{"outputIsAFifoWithoutReader", {namedPipe("OUTPUT"), file("INPUT1", "3")}, {}, collectorHead("INPUT"),
                "\nFile OUTPUT can not be written", {{"OUTPUTSUM", "1"}, {"OUTPUTNUMBER", "-1"}}},
        Failure{"sumIsAFifoWithoutReader", {namedPipe("OUTPUTSUM"), file("INPUT1", "3")}, {}, kFullReport,
                "\nFile OUTPUTSUM can not be written", {{"OUTPUT", "1"}, {"OUTPUTNUMBER", "1"}}},
        Failure{"sumIsADirectory", {dir("OUTPUTSUM"), file("INPUT1", "3")}, {}, kFullReport,
                "\nFile OUTPUTSUM can not be written", {{"OUTPUT", "1"}, {"OUTPUTNUMBER", "1"}}},
        Failure{"numberOnAFullDevice", {softlink("OUTPUTNUMBER", "/dev/full"), file("INPUT1", "3")}, {},
                kFullReport, "\nFile OUTPUTNUMBER can not be written", {{"OUTPUT", "1"}, {"OUTPUTSUM", "3"}}},
        Failure{"noFileCanGrow", {file("INPUT1", "3")}, withFileSizeLimit(0), collectorHead("INPUT"),
                "\nFile OUTPUT can not be written\nFile OUTPUTSUM can not be written"
                "\nFile OUTPUTNUMBER can not be written",
                {{"INPUT1", "3"}}},
        Failure{"removedWorkingDirectory", {}, with(&ChildOptions::removeWorkingDir), collectorHead("INPUT"),
                "\nFile OUTPUT can not be written\nFile OUTPUTSUM can not be written"
                "\nFile OUTPUTNUMBER can not be written",
                {}},
        // Only a part of "42" fits under a one-byte limit: the file is left
        // empty rather than holding 4.
        Failure{"sumOnlyPartlyWritten", {file("INPUT1", "42")}, withFileSizeLimit(1),
                collectorHead("INPUT") + countLine(1) + "\n[1] = 42" + statistics(1, 0, 0, 42, 42, 42, 42),
                "\nFile OUTPUTSUM can not be written", {{"OUTPUT", "1"}, {"OUTPUTSUM", "<empty>"}, {"OUTPUTNUMBER", "1"}}},
};

TABLE_TESTS(PrefixTallyReport, FailuresAreReportedAndFailTheRun, kFailures, checkFailures);

// A matching FIFO whose writer pauses is read to its end, also through a
// link, whose own type says nothing of what it leads to.
TEST(PrefixTallyReport, EntryArrivingInPiecesIsReadWhole)
{
    for (const char *name : {"INPUTf", "pipe"}) {
        Sandbox box{namedPipe(name)};
        if (std::string(name) == "pipe")
            box.put(softlink("INPUTf", "pipe"));
        Result r;
        {
            Feeder feeder(box, name, {" -4", "2\n"}, 100);
            r = box.run(prefixTallyReport, {});
        }
        EXPECT_EQ(r.out, collectorHead("INPUT") + countLine(1) + "\n[f] = -42" + statistics(1, 0, 0, -42, -42, -42, -42))
            << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(box.read("OUTPUTSUM"), "-42") << name;
    }
}

// While the collector waits for the writer of a FIFO entry, OUTPUT is
// written and no longer locked: another program may write it meanwhile.
TEST(PrefixTallyReport, OutputIsUnlockedWhileAnEntryIsAwaited)
{
    Sandbox box{namedPipe("INPUTf")};
    int writer = ::open((box.path() + "/INPUTf").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "4", 1), 1);
    Result r;
    std::thread run([&] { r = box.run(prefixTallyReport, {}); });
    // The first digit taken, the collector waits for the rest.
    for (int unread = 1; ::ioctl(writer, FIONREAD, &unread) == 0 && unread > 0;) {
        struct timespec tick = {0, 1000000L};
        ::nanosleep(&tick, nullptr);
    }
    int output = ::open((box.path() + "/OUTPUT").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(output, 0);
    EXPECT_EQ(::flock(output, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    ::close(output);
    EXPECT_EQ(::write(writer, "2", 1), 1);
    ::close(writer);
    run.join();
    EXPECT_EQ(r.out, collectorHead("INPUT") + countLine(1) + "\n[f] = 42" + statistics(1, 0, 0, 42, 42, 42, 42));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("OUTPUT"), "1");
}

// A terminal is never read: it holds no number, and what the user typed
// stays there.
TEST(PrefixTallyReport, TerminalIsABadValue)
{
    Terminal terminal;
    terminal.type("4321\n");
    Sandbox box{softlink("INPUTt", terminal.path()), file("INPUT1", "3")};
    Options shortWait;
    shortWait.limits.timeoutSeconds = 5;
    Result r = box.run(prefixTallyReport, {}, shortWait);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, collectorHead("INPUT") + countLine(2) + "\n[1] = 3" + statistics(2, 0, 1, 3, 3, 3, 3));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(terminal.unread(), "4321\n");
}

// A megabyte of arguments: the first, as long as Linux passes one, is the
// prefix and is echoed literally; the rest are ignored.
TEST(PrefixTallyReport, LongestPrefixIsEchoedLiterally)
{
    std::string prefix = std::string(32 * 4096 - 7, 'p') + "%n%s%d";
    Sandbox box;
    Result r = box.run(prefixTallyReport, std::vector<std::string>(8, prefix));
    EXPECT_EQ(r.out, collectorHead(prefix) + countLine(0));
    EXPECT_EQ(r.status, 0);
}

}  // namespace
