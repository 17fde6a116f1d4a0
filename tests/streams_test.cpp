// Standard output and error in every program: a failed stream is a failed
// run, a reader that left ends the run by SIGPIPE once every result file
// is written, and messages keep their order among the report's lines.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

struct StreamCase {
    const char *title;
    const char *program;
    std::vector<std::string> args;
    std::vector<Entry> before;
    Stream stdoutTo;
    Stream stderrTo;
    std::string out;  // what reached the test
    std::string err;
    int status;
    Listing after;  // the entries the test looks at
    bool blockSigpipe = false;
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkStreams(const StreamCase &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box(c.before);
    Options options;
    options.streams.stdoutTo = c.stdoutTo;
    options.streams.stderrTo = c.stderrTo;
    options.streams.blockSigpipe = c.blockSigpipe;
    Result r = box.run(c.program, c.args, options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    Listing files = box.listing();
    for (const auto &[name, contents] : c.after)
        EXPECT_EQ(files[name], contents) << name;
}

const int kKilledByPipe = 128 + SIGPIPE;

// Enough entries that the report fills standard output's buffer before
// the sum is written.
std::vector<Entry> manyInputs()
{
    std::vector<Entry> entries;
    for (int i = 0; i < 400; i++)
        entries.push_back(file("INPUT" + std::to_string(i), "1"));
    return entries;
}

const Listing kTwoFiles = {{"RANDOMS_0", "7"}, {"RANDOMS_1", "42"}};
const Listing kManyResults = {{"OUTPUT", "400"}, {"OUTPUTSUM", "400"}, {"OUTPUTNUMBER", "400"}};
const std::vector<Entry> kOperands = {file("INPUT1", "3"), file("INPUT2", "4")};
const std::string kGeneratorReport = generatorUsage(2, 760956975, 100, 1) + generatorLines({7, 42}) + "\n";
const std::string kBlockedReport =
    generatorUsage(2, 760956975, 100, 1) + deleteLine("RANDOMS_0") + generatorLine(1, 7) + "\n";

const StreamCase kStreams[] = {
    // A closed standard error fails even a run that has nothing to say.
    {"generatorErrorClosedOnSuccess", spawnValues, {"2"}, {}, Stream::Captured, Stream::Closed, kGeneratorReport, "",
     1, kTwoFiles},
    {"collectorErrorClosedOnSuccess", prefixTallyReport, {}, {file("INPUT1", "3")}, Stream::Captured, Stream::Closed,
     collectorHead("INPUT") + countLine(1) + valueLine("1", 3) + statistics(1, 0, 0, 3, 3, 3, 3), "", 1,
     {{"OUTPUTSUM", "3"}}},
    {"calculatorErrorClosedOnSuccess", pairCalc, {"A"}, kOperands, Stream::Captured, Stream::Closed,
     calculatorUsage + equation(7, 3, '+', 4), "", 1, {{"OUTPUT", "7"}}},
    // A reader that left ends the run by SIGPIPE even when the program was
    // started with SIGPIPE blocked.
    {"collectorReaderLeftSigpipeBlocked", prefixTallyReport, {}, manyInputs(), Stream::ReaderGone, Stream::Captured,
     "", "", kKilledByPipe, kManyResults, true},
    // With standard output closed, a FIFO operand cannot take its place.
    {"calculatorOutputClosedFifoOperand", pairCalc, {"N"}, {namedPipe("INPUT1")}, Stream::Closed, Stream::Captured, "",
     noNumber("INPUT1") + streamFailed, 1, {{"OUTPUT", ""}}},
    {"generatorOutputClosed", spawnValues, {"2"}, {}, Stream::Closed, Stream::Captured, "", streamFailed, 1, kTwoFiles},
    {"generatorOutputFull", spawnValues, {"2"}, {}, Stream::Full, Stream::Captured, "", streamFailed, 1, kTwoFiles},
    {"generatorReaderLeft", spawnValues, {"2"}, {}, Stream::ReaderGone, Stream::Captured, "", "", kKilledByPipe,
     kTwoFiles},
    {"generatorErrorClosed", spawnValues, {"2"}, {dir("RANDOMS_0")}, Stream::Captured, Stream::Closed, kBlockedReport,
     "", 1, {{"RANDOMS_1", "7"}}},
    {"generatorErrorReaderLeft", spawnValues, {"2"}, {dir("RANDOMS_0")}, Stream::Captured, Stream::ReaderGone,
     kBlockedReport, "", kKilledByPipe, {{"RANDOMS_1", "7"}}},
    // 2>&1: the usage block comes before the message that follows it.
    {"generatorMessageAfterTheUsage", spawnValues, {"1", "2", "0"}, {}, Stream::IntoErr, Stream::Captured, "",
     generatorUsage(1, 2, 0, 1) + "\nrange = 0 would divide by zero: nothing is removed or written\n", 1, {}},
    {"generatorHelpOnAFullOutput", spawnValues, {"--help"}, {}, Stream::Full, Stream::Captured, "", streamFailed, 1,
     {}},
    {"collectorOutputClosed", prefixTallyReport, {}, manyInputs(), Stream::Closed, Stream::Captured, "", streamFailed,
     1, kManyResults},
    {"collectorOutputFull", prefixTallyReport, {}, manyInputs(), Stream::Full, Stream::Captured, "", streamFailed, 1,
     kManyResults},
    {"collectorReaderLeft", prefixTallyReport, {}, manyInputs(), Stream::ReaderGone, Stream::Captured, "", "",
     kKilledByPipe, kManyResults},
    {"collectorMessageAfterTheCount", prefixTallyReport, {}, {file("INPUT1", "3"), dir("OUTPUTSUM")}, Stream::IntoErr,
     Stream::Captured, "",
     collectorHead("INPUT") + countLine(1) + valueLine("1", 3) + statistics(1, 0, 0, 3, 3, 3, 3) +
         "\nFile OUTPUTSUM can not be written",
     1, {{"OUTPUTNUMBER", "1"}}},
    {"collectorVersionOnAClosedOutput", prefixTallyReport, {"--version"}, {}, Stream::Closed, Stream::Captured, "",
     streamFailed, 1, {}},
    {"calculatorOutputClosed", pairCalc, {"A"}, kOperands, Stream::Closed, Stream::Captured, "", streamFailed, 1,
     {{"OUTPUT", "7"}}},
    {"calculatorOutputFull", pairCalc, {"A"}, kOperands, Stream::Full, Stream::Captured, "", streamFailed, 1,
     {{"OUTPUT", "7"}}},
    {"calculatorReaderLeft", pairCalc, {"A"}, kOperands, Stream::ReaderGone, Stream::Captured, "", "", kKilledByPipe,
     {{"OUTPUT", "7"}}},
    {"calculatorErrorReaderLeft", pairCalc, {"x"}, kOperands, Stream::Captured, Stream::ReaderGone, calculatorUsage,
     "", kKilledByPipe, {}},
    {"calculatorMessageAfterTheUsage", pairCalc, {"x"}, kOperands, Stream::IntoErr, Stream::Captured, "",
     calculatorUsage + badOperator("x"), 1, {}},
};

TABLE_TESTS(Streams, FailedStreamsFailTheRunAfterTheFiles, kStreams, checkStreams);

// A non-blocking standard output whose reader is slow is waited for: the
// report arrives whole, through a pipe, a socket or a terminal.
TEST(Streams, SlowReaderIsWaitedFor)
{
    {
        SCOPED_TRACE("pipe");
        Sandbox box(manyInputs());
        Options slow;
        slow.streams.stdoutTo = Stream::SlowReader;
        Result r = box.run(prefixTallyReport, {}, slow);
        std::string lines;
        for (int i = 0; i < 400; i++)
            lines += valueLine(std::to_string(i), 1);
        EXPECT_EQ(sortLines(r.out, "\n["),
                  sortLines(collectorHead("INPUT") + countLine(400) + lines + statistics(400, 0, 0, 1, 1, 1, 400), "\n["));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    // A report longer than what a socket's or a terminal's buffers hold.
    std::string prefix;
    for (int i = 0; i < 100000; i++)
        prefix += static_cast<char>('a' + i % 26);
    for (Stream stream : {Stream::SlowSocket, Stream::SlowTerminal}) {
        SCOPED_TRACE(stream == Stream::SlowSocket ? "socket" : "terminal");
        Sandbox box;
        Options slow;
        slow.streams.stdoutTo = stream;
        Result r = box.run(prefixTallyReport, {prefix}, slow);
        // Compared by size first: a diff of this report says nothing.
        std::string whole = collectorHead(prefix) + countLine(0);
        EXPECT_EQ(r.out.size(), whole.size());
        EXPECT_TRUE(r.out == whole);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// A piece longer than the pipe (a prefix of 21,000 bytes in the usage
// block, so that its last write is short of a page), taken a few hundred
// bytes at a time by a reader that first pauses for a second, arrives as
// it was written; the wait costs the run almost no processor time.
TEST(Streams, PieceLongerThanThePipeArrivesWhole)
{
    std::string prefix;
    for (int i = 0; i < 21000; i++)
        prefix += static_cast<char>('a' + i % 26);
    Sandbox box;
    Options slow;
    slow.streams.stdoutTo = Stream::SlowReader;
    slow.streams.slowReadSize = 300;
    slow.streams.slowReaderPause = 1000;
    Result r = box.run(prefixTallyReport, {prefix}, slow);
    EXPECT_EQ(r.out, collectorHead(prefix) + countLine(0));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.processorMilliseconds, 500);
}

}  // namespace
