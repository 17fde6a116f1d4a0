// Result files and listings in every program: what a file system can make
// fail (a listing, at once or part way, a close, a removal, an entry gone
// before its removal, names past 255 bytes), another run holding a result file, the modes of
// new files, and the limits of a process.
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

// A run in the test file system, mounted as "fs" with testfs's options.
struct OnTestFs {
    const char *title;
    const char *program;
    std::vector<std::string> args;
    std::vector<std::string> fs;
    std::string out;
    std::string err;
    int status;
    Listing after;  // every entry left in the file system
    Stream stdoutTo = Stream::Captured;
    std::string stdoutFile = {};  // Stream::File: this file of the test file system
    long openFileLimit = -1;
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkOnTestFs(const OnTestFs &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box;
    TestFs fs(box, "fs", c.fs);
    if (!fs.mounted()) {
        GTEST_SKIP() << fs.why();
    }
    Options options;
    options.child.inside = "fs";
    options.streams.stdoutTo = c.stdoutTo;
    options.streams.stdoutFile = "fs/" + c.stdoutFile;
    options.limits.openFiles = c.openFileLimit;
    Result r = box.run(c.program, c.args, options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(box.listing("fs"), c.after);
}

const std::string kLong = "INPUT" + std::string(600, 'n');

std::string repeated(const std::string &text, int count)
{
    std::string all;
    for (int i = 0; i < count; i++)
        all += text;
    return all;
}

// Four hundred files under INPUT holding 1, as testfs options and as the
// listing after a run that wrote its result files; the report outgrows
// standard output's buffer.
std::vector<std::string> manyInputFiles()
{
    std::vector<std::string> options;
    for (int i = 0; i < 400; i++)
        options.insert(options.end(), {"--file", "INPUT" + std::to_string(i), "1"});
    return options;
}

Listing manyInputsAfterTheRun(std::string report)
{
    Listing after = {{"OUTPUT", "400"}, {"OUTPUTSUM", "400"}, {"OUTPUTNUMBER", "400"}, {"out", std::move(report)}};
    for (int i = 0; i < 400; i++)
        after.try_emplace("INPUT" + std::to_string(i), "1");
    return after;
}

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string> &more)
{
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

const std::string kPartLeft = " can not be written and holds part of a value";

// RANDOMS_0 to RANDOMS_{count-1}, each named as not written, and each empty.
std::string everyFileNotWritten(int count)
{
    std::string err;
    for (int k = 0; k < count; k++)
        err += "\nFile RANDOMS_" + std::to_string(k) + " can not be written";
    return err;
}

Listing emptyFiles(int count)
{
    Listing after;
    for (int k = 0; k < count; k++)
        after["RANDOMS_" + std::to_string(k)] = "";
    return after;
}

const OnTestFs kOnTestFs[] = {
    {"generatorDirectoryCannotBeListed", spawnValues, {"2"}, {"--fail-opendir", "--file", "RANDOMS_old", "3"},
     generatorUsage(2, 760956975, 100, 1), listingFailed, 1, {{"RANDOMS_old", "3"}}},
    {"collectorDirectoryCannotBeListed", prefixTallyReport, {}, {"--fail-opendir", "--file", "INPUT1", "3"},
     collectorHead("INPUT"), listingFailed, 1, {{"INPUT1", "3"}}},
    // Every value file is created new.  An entry under the prefix when a
    // file is created is not this run's (here the clean-up cannot remove
    // it, as when it is planted again after the clean-up): a link there is
    // neither followed nor overwritten, and no number is drawn for it.
    {"generatorPlantedLinksAreNotFollowed", spawnValues, {"3"},
     {"--fail-unlink", "RANDOMS_0", "--fail-unlink", "RANDOMS_1", "--file", "victim", "keep", "--link", "RANDOMS_0", "victim", "--link", "RANDOMS_1", "created"},
     generatorUsage(3, 760956975, 100, 1) + deleteLine("RANDOMS_0") + deleteLine("RANDOMS_1") + generatorLine(2, 7) +
         "\n",
     "\nEntry RANDOMS_0 can not be removed\nEntry RANDOMS_1 can not be removed"
     "\nFile RANDOMS_0 can not be opened\nFile RANDOMS_1 can not be opened",
     1, {{"victim", "keep"}, {"RANDOMS_0", "-> victim"}, {"RANDOMS_1", "-> created"}, {"RANDOMS_2", "7"}}},
    // The clean-up's listing fails after ".", ".." and RANDOMS_a: what was
    // removed is still counted, and nothing is written.
    {"generatorListingFailsPartWay", spawnValues, {"2"},
     {"--fail-listing", "1", "3", "--file", "RANDOMS_a", "1", "--file", "RANDOMS_b", "1", "--file", "RANDOMS_c", "1"},
     generatorUsage(2, 760956975, 100, 1) + deleteLine("RANDOMS_a") + deletedSummary(1), listingFailed, 1,
     {{"RANDOMS_b", "1"}, {"RANDOMS_c", "1"}}},
    {"collectorCountFailsPartWay", prefixTallyReport, {},
     {"--fail-listing", "1", "3", "--file", "INPUT1", "3", "--file", "INPUT2", "4"}, collectorHead("INPUT"),
     listingFailed, 1, {{"INPUT1", "3"}, {"INPUT2", "4"}}},
    // The reading pass fails after INPUT1: no statistics and no partial sum.
    {"collectorReadingFailsPartWay", prefixTallyReport, {},
     {"--fail-listing", "2", "3", "--file", "INPUT1", "3", "--file", "INPUT2", "4"},
     collectorHead("INPUT") + countLine(2) + valueLine("1", 3), listingFailed, 1,
     {{"INPUT1", "3"}, {"INPUT2", "4"}, {"OUTPUT", "2"}, {"OUTPUTSUM", "1"}, {"OUTPUTNUMBER", "-1"}}},
    // A close that fails leaves the file empty, not holding its value.
    {"generatorCloseFails", spawnValues, {"3"}, {"--fail-close", "RANDOMS_1"},
     generatorUsage(3, 760956975, 100, 1) + generatorLine(0, 7) + generatorLine(2, 98) + "\n",
     "\nFile RANDOMS_1 can not be written", 1, {{"RANDOMS_0", "7"}, {"RANDOMS_1", ""}, {"RANDOMS_2", "98"}}},
    {"collectorCloseFails", prefixTallyReport, {}, {"--fail-close", "OUTPUTSUM", "--file", "INPUT1", "3"},
     collectorHead("INPUT") + countLine(1) + valueLine("1", 3) + statistics(1, 0, 0, 3, 3, 3, 3),
     "\nFile OUTPUTSUM can not be written", 1,
     {{"INPUT1", "3"}, {"OUTPUT", "1"}, {"OUTPUTSUM", ""}, {"OUTPUTNUMBER", "1"}}},
    {"calculatorCloseFails", pairCalc, {"M"},
     {"--fail-close", "OUTPUT", "--file", "INPUT1", "6", "--file", "INPUT2", "7"},
     std::string(calculatorUsage) + outputNotClosed, "", 1, {{"INPUT1", "6"}, {"INPUT2", "7"}, {"OUTPUT", ""}}},
    // An entry that another run removed first is what the clean-up wants.
    {"generatorEntryGoneBeforeItsRemoval", spawnValues, {"1"}, {"--ghost", "RANDOMS_gone"},
     generatorUsage(1, 760956975, 100, 1) + deleteLine("RANDOMS_gone") + generatorLine(0, 7) + "\n", "", 0,
     {{"RANDOMS_0", "7"}}},
    // Names longer than 255 bytes are printed whole.
    {"collectorLongName", prefixTallyReport, {}, {"--file", kLong, "5"},
     collectorHead("INPUT") + countLine(1) + valueLine(kLong.substr(5), 5) + statistics(1, 0, 0, 5, 5, 5, 5), "", 0,
     {{kLong, "5"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "5"}, {"OUTPUTNUMBER", "1"}}},
    {"generatorLongName", spawnValues, {"0"}, {"--file", "RANDOMS_" + std::string(600, 'r'), "5"},
     generatorUsage(0, 760956975, 100, 1) + deleteLine("RANDOMS_" + std::string(600, 'r')) + deletedSummary(1) + "\n",
     "", 0, {}},
    // A short read is not the end of a file.
    {"collectorShortReads", prefixTallyReport, {}, {"--read-size", "2", "--file", "INPUT1", "1234", "--file", "INPUT2",
     "     7"}, collectorHead("INPUT") + countLine(2) + valueLine("1", 1234) + valueLine("2", 7) +
         statistics(2, 0, 0, 7, 1234, 620, 1241), "", 0,
     {{"INPUT1", "1234"}, {"INPUT2", "     7"}, {"OUTPUT", "2"}, {"OUTPUTSUM", "1241"}, {"OUTPUTNUMBER", "2"}}},
    {"calculatorShortReads", pairCalc, {"A"}, {"--read-size", "1", "--file", "INPUT1", "1234", "--file", "INPUT2",
     "     7"}, calculatorUsage + equation(1241, 1234, '+', 7), "", 0,
     {{"INPUT1", "1234"}, {"INPUT2", "     7"}, {"OUTPUT", "1241"}}},
    // The size that a file shows says nothing: a size of 0, or one that
    // lags behind what the file holds (as after an append), and a file is
    // still read to its end, a few bytes a read.
    {"collectorSizeUnknown", prefixTallyReport, {}, {"--no-size", "--read-size", "2", "--file", "INPUT1", "1234",
     "--file", "INPUT2", "  7"}, collectorHead("INPUT") + countLine(2) + valueLine("1", 1234) + valueLine("2", 7) +
         statistics(2, 0, 0, 7, 1234, 620, 1241), "", 0,
     {{"INPUT1", "1234"}, {"INPUT2", "  7"}, {"OUTPUT", "2"}, {"OUTPUTSUM", "1241"}, {"OUTPUTNUMBER", "2"}}},
    {"calculatorSizeUnknown", pairCalc, {"S"}, {"--no-size", "--read-size", "1", "--file", "INPUT1", "1234", "--file",
     "INPUT2", "34"}, calculatorUsage + equation(1200, 1234, '-', 34), "", 0,
     {{"INPUT1", "1234"}, {"INPUT2", "34"}, {"OUTPUT", "1200"}}},
    {"collectorSizeLags", prefixTallyReport, {}, {"--size-lag", "2", "--read-size", "2", "--file", "INPUT1", "1234"},
     collectorHead("INPUT") + countLine(1) + valueLine("1", 1234) + statistics(1, 0, 0, 1234, 1234, 1234, 1234), "", 0,
     {{"INPUT1", "1234"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "1234"}, {"OUTPUTNUMBER", "1"}}},
    {"calculatorSizeLags", pairCalc, {"N"}, {"--size-lag", "2", "--read-size", "2", "--file", "INPUT1", "1234"},
     calculatorUsage + negation(-1234, 1234), "", 0, {{"INPUT1", "1234"}, {"OUTPUT", "-1234"}}},
    // A read that fails before the number has ended leaves no number, not
    // the digits read so far.
    {"collectorReadFails", prefixTallyReport, {}, {"--read-size", "2", "--fail-read", "INPUT1", "2", "--file", "INPUT1",
     "1234", "--file", "INPUT2", "7"}, collectorHead("INPUT") + countLine(2) + valueLine("2", 7) +
         statistics(2, 0, 1, 7, 7, 7, 7), "", 0,
     {{"INPUT1", "1234"}, {"INPUT2", "7"}, {"OUTPUT", "2"}, {"OUTPUTSUM", "7"}, {"OUTPUTNUMBER", "2"}}},
    {"calculatorReadFails", pairCalc, {"A"}, {"--read-size", "1", "--fail-read", "INPUT1", "3", "--file", "INPUT1",
     "1234", "--file", "INPUT2", "56"}, calculatorUsage,
     "\nError: the file associated to the abstract name INPUT1 can not be read\n", 1,
     {{"INPUT1", "1234"}, {"INPUT2", "56"}}},
    {"calculatorSecondReadFails", pairCalc, {"A"}, {"--fail-read", "INPUT2", "1", "--file", "INPUT1", "1234",
     "--file", "INPUT2", "56"}, calculatorUsage,
     "\nError: the file associated to the abstract name INPUT2 can not be read\n", 1,
     {{"INPUT1", "1234"}, {"INPUT2", "56"}}},
    // A file whose close failed is emptied only while it is still a file:
    // a link put under its name is not followed.
    {"generatorLinkPutInAtTheClose", spawnValues, {"3"},
     {"--fail-close", "RANDOMS_1", "--replace-at-close", "victim", "--file", "victim", "keep"},
     generatorUsage(3, 760956975, 100, 1) + generatorLine(0, 7) + generatorLine(2, 98) + "\n",
     "\nFile RANDOMS_1" + kPartLeft, 1,
     {{"RANDOMS_0", "7"}, {"RANDOMS_1", "-> victim"}, {"RANDOMS_2", "98"}, {"victim", "keep"}}},
    // Nor is a hard link to another file, which this run did not create,
    // or a FIFO, which is not waited for.
    {"generatorHardLinkPutInAtTheClose", spawnValues, {"3"},
     {"--fail-close", "RANDOMS_1", "--hardlink-at-close", "victim", "--file", "victim", "keep"},
     generatorUsage(3, 760956975, 100, 1) + generatorLine(0, 7) + generatorLine(2, 98) + "\n",
     "\nFile RANDOMS_1" + kPartLeft, 1,
     {{"RANDOMS_0", "7"}, {"RANDOMS_1", "keep"}, {"RANDOMS_2", "98"}, {"victim", "keep"}}},
    {"generatorFifoPutInAtTheClose", spawnValues, {"3"}, {"--fail-close", "RANDOMS_1", "--fifo-at-close"},
     generatorUsage(3, 760956975, 100, 1) + generatorLine(0, 7) + generatorLine(2, 98) + "\n",
     "\nFile RANDOMS_1" + kPartLeft, 1, {{"RANDOMS_0", "7"}, {"RANDOMS_1", "<fifo>"}, {"RANDOMS_2", "98"}}},
    // Every close failing costs no descriptor: with few to spare, every
    // file is still made, emptied and named.
    {"generatorEveryCloseFails", spawnValues, {"30"}, {"--fail-close", "*"},
     generatorUsage(30, 760956975, 100, 1) + "\n", everyFileNotWritten(30), 1, emptyFiles(30), Stream::Captured, "",
     8},
    // A result file that is a link: its target is emptied after a failed
    // close, and the message names the result file.
    {"calculatorLinkedOutputCloseFails", pairCalc, {"N"},
     {"--fail-close", "target", "--link", "OUTPUT", "target", "--file", "target", "old", "--file", "INPUT1", "6"},
     std::string(calculatorUsage) + outputNotClosed, "", 1,
     {{"INPUT1", "6"}, {"OUTPUT", "-> target"}, {"target", ""}}},
    // "Would block" from a file that is no stream is a failure like any
    // other, not a reason to wait.
    {"calculatorOutputWouldBlock", pairCalc, {"N"}, {"--again", "out", "--file", "INPUT1", "6"}, "", streamFailed, 1,
     {{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"out", ""}}, Stream::File, "out"},
    {"calculatorResultWouldBlock", pairCalc, {"N"}, {"--again", "OUTPUT", "--file", "INPUT1", "6"},
     std::string(calculatorUsage) + outputNotClosed, "", 1, {{"INPUT1", "6"}, {"OUTPUT", ""}}},
    // An open that a file system answers with "would block" while no
    // lease is held fails at once, as a blocking open would: the retry
    // that a lease is waited out by is the one more try (a third would
    // succeed here).
    {"calculatorInputBusy", pairCalc, {"N"}, {"--open-again", "INPUT1", "2", "--file", "INPUT1", "6"}, calculatorUsage,
     openError, 1, {{"INPUT1", "6"}}},
    {"collectorInputBusy", prefixTallyReport, {}, {"--open-again", "INPUT1", "2", "--file", "INPUT1", "6", "--file",
     "INPUT2", "7"}, collectorHead("INPUT") + countLine(2) + valueLine("2", 7) + statistics(2, 1, 0, 7, 7, 7, 7), "", 0,
     {{"INPUT1", "6"}, {"INPUT2", "7"}, {"OUTPUT", "2"}, {"OUTPUTSUM", "7"}, {"OUTPUTNUMBER", "2"}}},
    // A write that takes no byte is no progress: the file is not written,
    // and the next one is.
    {"generatorWriteTakesNothing", spawnValues, {"2"}, {"--zero-write", "RANDOMS_0"},
     generatorUsage(2, 760956975, 100, 1) + generatorLine(1, 42) + "\n", "\nFile RANDOMS_0 can not be written", 1,
     {{"RANDOMS_0", ""}, {"RANDOMS_1", "42"}}},
    // A write that failed and a close that failed after it: the file holds
    // nothing, and is said to hold nothing.
    {"generatorWriteAndCloseFail", spawnValues, {"2"}, {"--fail-write", "RANDOMS_0", "1", "--fail-close", "RANDOMS_0"},
     generatorUsage(2, 760956975, 100, 1) + generatorLine(1, 42) + "\n", "\nFile RANDOMS_0 can not be written", 1,
     {{"RANDOMS_0", ""}, {"RANDOMS_1", "42"}}},
    // Nor does a link put under its name after the close make it hold part
    // of a value: the write took no byte of it.
    {"generatorWriteAndCloseFailWithALinkPutIn", spawnValues, {"2"},
     {"--fail-write", "RANDOMS_0", "1", "--fail-close", "RANDOMS_0", "--replace-at-close", "target", "--file", "target",
      "keep"},
     generatorUsage(2, 760956975, 100, 1) + generatorLine(1, 42) + "\n", "\nFile RANDOMS_0 can not be written", 1,
     {{"RANDOMS_0", "-> target"}, {"RANDOMS_1", "42"}, {"target", "keep"}}},
    // A short write is continued.
    {"generatorShortWrites", spawnValues, {"3"}, {"--write-size", "1"},
     generatorUsage(3, 760956975, 100, 1) + generatorLines({7, 42, 98}) + "\n", "", 0,
     {{"RANDOMS_0", "7"}, {"RANDOMS_1", "42"}, {"RANDOMS_2", "98"}}},
    {"collectorShortWrites", prefixTallyReport, {}, {"--write-size", "1", "--file", "INPUT1", "400", "--file",
     "INPUT2", "47"}, collectorHead("INPUT") + countLine(2) + valueLine("1", 400) + valueLine("2", 47) +
         statistics(2, 0, 0, 47, 400, 223, 447), "", 0,
     {{"INPUT1", "400"}, {"INPUT2", "47"}, {"OUTPUT", "2"}, {"OUTPUTSUM", "447"}, {"OUTPUTNUMBER", "2"}}},
    {"calculatorShortWrites", pairCalc, {"M"}, {"--write-size", "1", "--file", "INPUT1", "6", "--file", "INPUT2", "7"},
     calculatorUsage + equation(42, 6, '*', 7), "", 0, {{"INPUT1", "6"}, {"INPUT2", "7"}, {"OUTPUT", "42"}}},
    // A full disk ends the generation at the first value that does not
    // fit; a value left in part that cannot be emptied is said to be so.
    {"generatorDiskFull", spawnValues, {"5"}, {"--space", "3"},
     generatorUsage(5, 760956975, 100, 1) + generatorLines({7, 42}) + "\n", "\nFile RANDOMS_2 can not be written", 1,
     {{"RANDOMS_0", "7"}, {"RANDOMS_1", "42"}, {"RANDOMS_2", ""}}},
    // So does a full disk that some file systems report only when the
    // file is closed, and a quota that is used up.
    {"generatorDiskFullAtTheClose", spawnValues, {"3"}, {"--fail-close", "RANDOMS_0", "--failure", "ENOSPC"},
     generatorUsage(3, 760956975, 100, 1) + "\n", "\nFile RANDOMS_0 can not be written", 1, {{"RANDOMS_0", ""}}},
    {"generatorQuotaUsedUp", spawnValues, {"3"}, {"--fail-write", "RANDOMS_1", "1", "--failure", "EDQUOT"},
     generatorUsage(3, 760956975, 100, 1) + generatorLine(0, 7) + "\n", "\nFile RANDOMS_1 can not be written", 1,
     {{"RANDOMS_0", "7"}, {"RANDOMS_1", ""}}},
    {"generatorValueLeftInPart", spawnValues, {"5"}, {"--space", "2", "--fail-truncate"},
     generatorUsage(5, 760956975, 100, 1) + generatorLine(0, 7) + "\n", "\nFile RANDOMS_1" + kPartLeft, 1,
     {{"RANDOMS_0", "7"}, {"RANDOMS_1", "4"}}},
    {"collectorValueLeftInPart", prefixTallyReport, {}, {"--space", "5", "--fail-truncate", "--file", "INPUT1", "447"},
     collectorHead("INPUT") + countLine(1) + valueLine("1", 447) + statistics(1, 0, 0, 447, 447, 447, 447),
     "\nFile OUTPUTSUM" + kPartLeft + "\nFile OUTPUTNUMBER can not be written", 1,
     {{"INPUT1", "447"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "4"}, {"OUTPUTNUMBER", ""}}},
    {"calculatorValueLeftInPart", pairCalc, {"M"},
     {"--space", "3", "--fail-truncate", "--file", "INPUT1", "6", "--file", "INPUT2", "7"},
     std::string(calculatorUsage) + outputNotClosed + " and holds part of a value", "", 1,
     {{"INPUT1", "6"}, {"INPUT2", "7"}, {"OUTPUT", "4"}}},
    // A directory where no file can be created: said once.
    {"generatorNoInodes", spawnValues, {"3"}, {"--no-inodes"}, generatorUsage(3, 760956975, 100, 1) + "\n",
     "\nFile RANDOMS_0 can not be opened", 1, {}},
    // An entry that appeared since the clean-up (here one that no listing
    // shows) blocks its index alone, takes no number, and fails the run.
    {"generatorBlockedIndex", spawnValues, {"3"}, {"--hidden", "RANDOMS_1"},
     generatorUsage(3, 760956975, 100, 1) + generatorLine(0, 7) + generatorLine(2, 42) + "\n",
     "\nFile RANDOMS_1 can not be opened", 1, {{"RANDOMS_0", "7"}, {"RANDOMS_2", "42"}}},
    // So it does when the message about it is the first to find standard
    // output failing.
    {"generatorBlockedIndexWithAFailingOutput", spawnValues, {"3"}, {"--hidden", "RANDOMS_0"},
     "", std::string("\nFile RANDOMS_0 can not be opened") + streamFailed, 1,
     {{"RANDOMS_1", "7"}, {"RANDOMS_2", "42"}}, Stream::Full},
    // A file system without locks is written unlocked.
    {"collectorWithoutLocks", prefixTallyReport, {}, {"--fail-flock", "--file", "INPUT1", "3"},
     collectorHead("INPUT") + countLine(1) + valueLine("1", 3) + statistics(1, 0, 0, 3, 3, 3, 3), "", 0,
     {{"INPUT1", "3"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "3"}, {"OUTPUTNUMBER", "1"}}},
    {"calculatorWithoutLocks", pairCalc, {"N"}, {"--fail-flock", "--file", "INPUT1", "6"},
     calculatorUsage + negation(-6, 6), "", 0, {{"INPUT1", "6"}, {"OUTPUT", "-6"}}},
    // The clean-up lists the directory again while a pass removed
    // something: here each removal makes the listing skip the next entry.
    // An entry that cannot be removed is named once.
    {"generatorShiftingListing", spawnValues, {"1"},
     {"--shift-listing", "--fail-unlink", "RANDOMS_b", "--file", "RANDOMS_a", "1", "--file", "RANDOMS_b", "1",
      "--file", "RANDOMS_c", "1", "--file", "RANDOMS_d", "1"},
     generatorUsage(1, 760956975, 100, 1) + deleteLine("RANDOMS_a") + deleteLine("RANDOMS_c") +
         deleteLine("RANDOMS_b") + deleteLine("RANDOMS_d") + deletedSummary(3) + generatorLine(0, 7) + "\n",
     "\nEntry RANDOMS_b can not be removed", 1, {{"RANDOMS_b", "1"}, {"RANDOMS_0", "7"}}},
    // Entries that come back as fast as they are removed end the run.
    {"generatorEntriesKeepComing", spawnValues, {"1"}, {"--undying", "RANDOMS_x"},
     generatorUsage(1, 760956975, 100, 1) + repeated(deleteLine("RANDOMS_x"), 64) + deletedSummary(64),
     "\nEntries with the prefix RANDOMS_ keep appearing: nothing is written\n", 1, {{"RANDOMS_x", "1"}}},
    // Standard output: a failure reported only at its close fails the
    // run; after a write that failed nothing more is written to it, even
    // where later writes would work.
    {"calculatorOutputFailsAtItsClose", pairCalc, {"N"}, {"--fail-close", "out", "--file", "INPUT1", "6"}, "",
     streamFailed, 1, {{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"out", calculatorUsage + negation(-6, 6)}}, Stream::File,
     "out"},
    {"collectorReportAfterAFailedWrite", prefixTallyReport, {}, with(manyInputFiles(), {"--fail-write", "out", "1"}),
     "", streamFailed, 1, manyInputsAfterTheRun(""), Stream::File, "out"},
    // A disk that fills part way through the report: what fitted stays,
    // and the run has failed.
    {"calculatorReportOnAFullDisk", pairCalc, {"N"}, {"--space", "13", "--file", "INPUT1", "6"}, "", streamFailed, 1,
     {{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"out", std::string(calculatorUsage).substr(0, 10)}}, Stream::File, "out"},
};

TABLE_TESTS(Results, WhatAFileSystemCanMakeFail, kOnTestFs, checkOnTestFs);

// Holds a lock on a file of a sandbox, or on the sandbox itself when name
// is empty, as another run would; exclusive unless shared.  Releases it
// after pauseMilliseconds, or keeps it when that is negative, until
// destruction.
class Holder {
public:
    Holder(const Sandbox &box, const std::string &name, bool shared, int pauseMilliseconds)
        : fd_(name.empty() ? ::open(box.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : ::open((box.path() + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        EXPECT_EQ(::flock(fd_, shared ? LOCK_SH : LOCK_EX), 0);
        if (pauseMilliseconds >= 0)
            thread_ = std::thread([this, pauseMilliseconds] {
                struct timespec pause = {pauseMilliseconds / 1000, (pauseMilliseconds % 1000) * 1000000L};
                ::nanosleep(&pause, nullptr);
                ::flock(fd_, LOCK_UN);
            });
    }
    ~Holder()
    {
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
    std::thread thread_;
};

struct Held {
    const char *title;
    const char *program;
    std::vector<std::string> args;
    std::string name;  // the file held, or "" for the working directory
    bool shared;
    int pause;         // milliseconds until it is released; -1: held to the end
    std::string out;
    std::string err;
    int status;
    Listing after;
    // What the run inherits: nothing; the holder's own descriptor of the
    // directory (the caller holds the lock), alone or followed by another
    // descriptor of the directory without a lock; that unlocked descriptor
    // alone, or holding a read lock of another kind (fcntl's, not flock's);
    // or a locked descriptor of another directory.
    enum class Inherits : unsigned char {
        Nothing,
        HoldersLock,
        HoldersLockThenUnlocked,
        UnlockedDescriptor,
        OtherDirectoryLocked,
        UnlockedDescriptorWithARecordLock,
    } inherits = Inherits::Nothing;
};

// How the working directory is locked, as another process finds it.
std::string lockOn(const Sandbox &box)
{
    int fd = ::open(box.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string kind = ::flock(fd, LOCK_EX | LOCK_NB) == 0   ? "unlocked"
                       : ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? "shared"
                                                             : "exclusive";
    ::close(fd);
    return kind;
}

const int kReleased = 1400;  // well past a wait of a second, well within two
const std::string kCollectorRun =
    collectorHead("INPUT") + countLine(1) + valueLine("1", 6) + statistics(1, 0, 0, 6, 6, 6, 6);
const std::string kDirectoryInUse = "\nThe working directory is in use by another run\n";
const std::string kSharedByCaller = "\nThe working directory is locked shared by the caller: a run needs it alone\n";
const Listing kUntouched = {{"INPUT1", "6"}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_old", "1"}};

const Held kHeld[] = {
    // A result file that another program is writing is waited for,
    // briefly: once released it gets this run's whole value; one held
    // for good, even by a shared lock, is reported.
    {"collectorResultReleased", prefixTallyReport, {}, "OUTPUTSUM", false, kReleased, kCollectorRun, "", 0,
     {{"INPUT1", "6"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "6"}, {"OUTPUTNUMBER", "1"}, {"RANDOMS_old", "1"}}},
    {"collectorResultHeld", prefixTallyReport, {}, "OUTPUTSUM", false, -1, kCollectorRun,
     "\nFile OUTPUTSUM can not be written", 1,
     {{"INPUT1", "6"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "123456789"}, {"OUTPUTNUMBER", "1"}, {"RANDOMS_old", "1"}}},
    {"collectorResultHeldShared", prefixTallyReport, {}, "OUTPUTSUM", true, -1, kCollectorRun,
     "\nFile OUTPUTSUM can not be written", 1,
     {{"INPUT1", "6"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "123456789"}, {"OUTPUTNUMBER", "1"}, {"RANDOMS_old", "1"}}},
    {"calculatorResultReleased", pairCalc, {"N"}, "OUTPUT", false, kReleased, calculatorUsage + negation(-6, 6), "",
     0, {{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_old", "1"}}},
    {"calculatorResultHeld", pairCalc, {"N"}, "OUTPUT", false, -1, calculatorUsage, outputNotOpened, 1,
     {{"INPUT1", "6"}, {"OUTPUT", ""}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_old", "1"}}},
    // Another run in the working directory is waited for, briefly; while
    // it goes on, a run touches nothing.
    {"generatorDirectoryReleased", spawnValues, {"1"}, "", false, kReleased,
     generatorUsage(1, 760956975, 100, 1) + deleteLine("RANDOMS_old") + deletedSummary(1) + generatorLine(0, 7) + "\n",
     "", 0, {{"INPUT1", "6"}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_0", "7"}}},
    {"generatorDirectoryHeld", spawnValues, {"1"}, "", false, -1, generatorUsage(1, 760956975, 100, 1),
     kDirectoryInUse, 1, kUntouched},
    {"collectorDirectoryReleased", prefixTallyReport, {}, "", false, kReleased, kCollectorRun, "", 0,
     {{"INPUT1", "6"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "6"}, {"OUTPUTNUMBER", "1"}, {"RANDOMS_old", "1"}}},
    {"collectorDirectoryHeld", prefixTallyReport, {}, "", false, -1, collectorHead("INPUT"), kDirectoryInUse, 1,
     kUntouched},
    {"calculatorDirectoryReleased", pairCalc, {"N"}, "", false, kReleased, calculatorUsage + negation(-6, 6), "", 0,
     {{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_old", "1"}}},
    {"calculatorDirectoryHeld", pairCalc, {"N"}, "", true, -1, calculatorUsage, kDirectoryInUse, 1, kUntouched},
    // A caller that holds the directory exclusively itself and runs the
    // program under that lock covers the run, and keeps its lock as it
    // was, whatever else the run inherits.  A shared lock of the caller's
    // keeps every run out, at once; a descriptor of the directory without
    // the lock, or a lock on another directory, is no cover.
    {"calculatorUnderTheCallersLock", pairCalc, {"N"}, "", false, -1, calculatorUsage + negation(-6, 6), "", 0,
     {{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_old", "1"}}, Held::Inherits::HoldersLock},
    {"calculatorUnderTheCallersLockAndMore", pairCalc, {"N"}, "", false, -1, calculatorUsage + negation(-6, 6), "", 0,
     {{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_old", "1"}},
     Held::Inherits::HoldersLockThenUnlocked},
    {"collectorUnderTheCallersSharedLock", prefixTallyReport, {}, "", true, -1, collectorHead("INPUT"),
     kSharedByCaller, 1, kUntouched, Held::Inherits::HoldersLock},
    {"calculatorWithAnotherDirectoryLocked", pairCalc, {"N"}, "", false, -1, calculatorUsage, kDirectoryInUse, 1,
     kUntouched, Held::Inherits::OtherDirectoryLocked},
    {"generatorUnderTheCallersLock", spawnValues, {"1"}, "", false, -1,
     generatorUsage(1, 760956975, 100, 1) + deleteLine("RANDOMS_old") + deletedSummary(1) + generatorLine(0, 7) + "\n",
     "", 0, {{"INPUT1", "6"}, {"OUTPUTSUM", "123456789"}, {"RANDOMS_0", "7"}}, Held::Inherits::HoldersLock},
    {"calculatorWithTheDirectoryUnlocked", pairCalc, {"N"}, "", false, -1, calculatorUsage, kDirectoryInUse, 1,
     kUntouched, Held::Inherits::UnlockedDescriptor},
    {"collectorWithARecordLockOnTheDirectory", prefixTallyReport, {}, "", false, -1, collectorHead("INPUT"),
     kDirectoryInUse, 1, kUntouched, Held::Inherits::UnlockedDescriptorWithARecordLock},
};

// A run that waits for good is stopped after five seconds and fails its
// row.
void checkHeld(const Held &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box{file("INPUT1", "6"), file("OUTPUTSUM", "123456789"), file("RANDOMS_old", "1")};
    Sandbox other;
    Result r;
    std::string lockAfter;
    {
        Holder holder(box, c.name, c.shared, c.pause);
        Holder otherHolder(other, "", false, -1);
        int unlocked = ::open(box.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Options options;
        options.limits.timeoutSeconds = 5;
        using enum Held::Inherits;
        if (c.inherits == HoldersLock || c.inherits == HoldersLockThenUnlocked)
            options.inherited.descriptor = holder.fd();
        if (c.inherits == HoldersLockThenUnlocked)
            options.inherited.also = unlocked;
        if (c.inherits == UnlockedDescriptor || c.inherits == UnlockedDescriptorWithARecordLock)
            options.inherited.descriptor = unlocked;
        struct flock record = {};
        record.l_type = F_RDLCK;
        record.l_whence = SEEK_SET;
        if (c.inherits == UnlockedDescriptorWithARecordLock) {
            EXPECT_EQ(::fcntl(unlocked, F_OFD_SETLK, &record), 0) << std::strerror(errno);
        }
        if (c.inherits == OtherDirectoryLocked)
            options.inherited.descriptor = otherHolder.fd();
        r = box.run(c.program, c.args, options);
        lockAfter = lockOn(box);
        ::close(unlocked);
    }
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(box.listing(), c.after);
    if (c.inherits == Held::Inherits::HoldersLock || c.inherits == Held::Inherits::HoldersLockThenUnlocked) {
        EXPECT_EQ(lockAfter, c.shared ? "shared" : "exclusive");
    }
}

TABLE_TESTS(Results, HeldLocksAreWaitedForBriefly, kHeld, checkHeld);

// One caller's exclusive lock covers every run it starts, side by side: a
// lock cannot tell them apart.
TEST(Results, OneCallersLockCoversEveryRunItStarts)
{
    Sandbox box{file("INPUT1", "6"), file("RANDOMS_old", "1")};
    Holder caller(box, "", false, -1);
    Options options;
    options.limits.timeoutSeconds = 5;
    options.inherited.descriptor = caller.fd();
    Result generated;
    std::thread generator([&] { generated = box.run(spawnValues, {"1"}, options); });
    Result calculated = box.run(pairCalc, {"N"}, options);
    generator.join();
    EXPECT_EQ(generated.err, "");
    EXPECT_EQ(generated.status, 0);
    EXPECT_EQ(calculated.out, calculatorUsage + negation(-6, 6));
    EXPECT_EQ(calculated.err, "");
    EXPECT_EQ(calculated.status, 0);
    EXPECT_EQ(box.listing(), (Listing{{"INPUT1", "6"}, {"OUTPUT", "-6"}, {"RANDOMS_0", "7"}}));
    EXPECT_EQ(lockOn(box), "exclusive");
}

// Holds a lease on a file of a sandbox, as a file server does for its
// clients, and gives it up holdMilliseconds after the kernel asks it to
// (its break signal, sent to the holding thread alone); after ten seconds
// unasked it gives it up anyway.  why() is not empty where no lease can be
// taken.
class Lessee {
public:
    Lessee(const Sandbox &box, const std::string &name, int lease, int holdMilliseconds)
    {
        int taken[2];
        if (::pipe2(taken, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::string at = box.path() + "/" + name;
        thread_ = std::thread([this, at, lease, holdMilliseconds, ready = taken[1]] {
            sigset_t asked;
            sigemptyset(&asked);
            sigaddset(&asked, SIGIO);
            ::pthread_sigmask(SIG_BLOCK, &asked, nullptr);
            int fd = ::open(at.c_str(), (lease == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC);
            struct f_owner_ex self = {F_OWNER_TID, static_cast<pid_t>(::syscall(SYS_gettid))};
            if (fd < 0 || ::fcntl(fd, F_SETLEASE, lease) != 0 || ::fcntl(fd, F_SETOWN_EX, &self) != 0)
                why_ = "no lease can be taken here: " + std::string(std::strerror(errno));
            ::close(ready);
            if (!why_.empty()) {
                ::close(fd);
                return;
            }
            struct timespec most = {10, 0};
            broken_ = ::sigtimedwait(&asked, nullptr, &most) == SIGIO;
            struct timespec hold = {holdMilliseconds / 1000, (holdMilliseconds % 1000) * 1000000L};
            ::nanosleep(&hold, nullptr);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::close(fd);
        });
        // Wait until the lease is taken, or cannot be.
        char none;
        while (::read(taken[0], &none, 1) < 0 && errno == EINTR) {
        }
        ::close(taken[0]);
    }
    ~Lessee()
    {
        if (thread_.joinable())
            thread_.join();
    }
    Lessee(const Lessee &) = delete;
    Lessee &operator=(const Lessee &) = delete;
    const std::string &why() const { return why_; }
    // Whether the holder was asked to give the lease up, once it has.
    bool done()
    {
        thread_.join();
        return broken_;
    }

private:
    std::string why_;
    bool broken_ = false;
    std::thread thread_;
};

// An overlay on the sandbox's "merged": its lower layer a tmpfs on
// "lower" that holds the entries, its upper layer and work directory on
// the sandbox's own file system, so that one name leads through two file
// systems.  The mounts stay in a mount namespace of this process's own
// where it can have one, and are undone on destruction, which must come
// before the sandbox's.  Without the right to mount, why() says why.
class Overlay {
public:
    Overlay(const Sandbox &box, const std::vector<Entry> &entries)
    {
        for (const char *layer : {"lower", "upper", "work", "merged"})
            box.put(dir(layer));
        lower_ = box.path() + "/lower";
        merged_ = box.path() + "/merged";
        if (::unshare(CLONE_NEWNS) == 0)
            ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr);
        if (::mount("none", lower_.c_str(), "tmpfs", 0, "mode=0755") != 0) {
            why_ = "no tmpfs can be mounted here (that takes root): " + std::string(std::strerror(errno));
            lower_.clear();
            return;
        }
        for (Entry entry : entries) {
            entry.name = "lower/" + entry.name;
            box.put(entry);
        }
        std::string layers = "lowerdir=" + lower_ + ",upperdir=" + box.path() + "/upper,workdir=" + box.path() + "/work";
        if (::mount("overlay", merged_.c_str(), "overlay", 0, layers.c_str()) != 0) {
            why_ = "no overlay can be mounted here: " + std::string(std::strerror(errno));
            merged_.clear();
        }
    }
    ~Overlay()
    {
        for (const std::string &at : {merged_, lower_})
            if (!at.empty())
                ::umount2(at.c_str(), MNT_DETACH);
    }
    Overlay(const Overlay &) = delete;
    Overlay &operator=(const Overlay &) = delete;
    const std::string &why() const { return why_; }

private:
    std::string lower_;
    std::string merged_;
    std::string why_;
};

// What surrounds a run under a lease.
enum class Around : unsigned char {
    Machine,           // the run's directory as it is
    OwnPidNamespace,   // the program in a PID namespace of its own, where no holder outside is listed
    Overlay,           // the directory an overlay (Overlay)
    WithoutProc,       // an empty /proc in the program
};

struct Leased {
    const char *title;
    const char *program;
    std::vector<std::string> args;
    std::vector<Entry> before;
    std::vector<std::string> leased;  // each held by a holder of its own
    int lease;
    int hold;                         // milliseconds each holder keeps it once asked
    std::string out;                  // the value lines in any order
    std::string err;
    int status;
    Listing after;
    Around around = Around::Machine;
    long openFiles = -1;              // RLIMIT_NOFILE in the program
};

const std::vector<Entry> kOperand = {file("INPUT1", "6"), file("OUTPUT", "old")};
const Listing kNegated = {{"INPUT1", "6"}, {"OUTPUT", "-6"}};
const Listing kCollected = {{"INPUT1", "6"}, {"OUTPUT", "1"}, {"OUTPUTSUM", "6"}, {"OUTPUTNUMBER", "1"}};

std::vector<Entry> inputs(int count)
{
    std::vector<Entry> entries;
    for (int i = 1; i <= count; i++)
        entries.push_back(file("INPUT" + std::to_string(i), std::to_string(i)));
    return entries;
}

std::vector<std::string> names(const std::vector<Entry> &entries)
{
    std::vector<std::string> all;
    for (const Entry &entry : entries)
        all.push_back(entry.name);
    return all;
}

Listing listed(const std::vector<Entry> &entries, Listing results)
{
    for (const Entry &entry : entries)
        results[entry.name] = entry.data;
    return results;
}

std::string valueLines(int count)
{
    std::string lines;
    for (int i = 1; i <= count; i++)
        lines += valueLine(std::to_string(i), i);
    return lines;
}

// A file under another's lease is waited for, as a blocking open waits,
// until the holder has given the lease up: an input (a write lease keeps
// readers out) and a result file (any lease keeps writers out), at once,
// a second or three after it was asked, the run asleep meanwhile; the
// file a link leads to; a holder that the run's PID namespace cannot see;
// a file of an overlay, whose layers lie on two file systems.  Each wait
// costs no descriptor.  Without /proc a lease cannot be waited out: the
// file is one that cannot be opened, at once.
const Leased kLeased[] = {
    {"calculatorInput", pairCalc, {"N"}, kOperand, {"INPUT1"}, F_WRLCK, 0, calculatorUsage + negation(-6, 6), "", 0,
     kNegated},
    {"calculatorResult", pairCalc, {"N"}, kOperand, {"OUTPUT"}, F_RDLCK, 0, calculatorUsage + negation(-6, 6), "", 0,
     kNegated},
    {"collectorInput", prefixTallyReport, {}, {file("INPUT1", "6")}, {"INPUT1"}, F_WRLCK, 0, kCollectorRun, "", 0,
     kCollected},
    {"calculatorInputASecondLater", pairCalc, {"N"}, kOperand, {"INPUT1"}, F_WRLCK, 1000,
     calculatorUsage + negation(-6, 6), "", 0, kNegated},
    {"collectorInputASecondLater", prefixTallyReport, {}, {file("INPUT1", "6")}, {"INPUT1"}, F_WRLCK, 1000,
     kCollectorRun, "", 0, kCollected},
    {"calculatorInputThreeSecondsLater", pairCalc, {"N"}, kOperand, {"INPUT1"}, F_WRLCK, 3000,
     calculatorUsage + negation(-6, 6), "", 0, kNegated},
    {"calculatorInputThroughALink", pairCalc, {"N"}, {file("held", "6"), softlink("INPUT1", "held")}, {"held"},
     F_WRLCK, 1000, calculatorUsage + negation(-6, 6), "", 0,
     {{"held", "6"}, {"INPUT1", "-> held"}, {"OUTPUT", "-6"}}},
    {"calculatorInputInItsOwnPidNamespace", pairCalc, {"N"}, kOperand, {"INPUT1"}, F_WRLCK, 1000,
     calculatorUsage + negation(-6, 6), "", 0, kNegated, Around::OwnPidNamespace},
    {"collectorInputInItsOwnPidNamespace", prefixTallyReport, {}, {file("INPUT1", "6")}, {"INPUT1"}, F_WRLCK, 1000,
     kCollectorRun, "", 0, kCollected, Around::OwnPidNamespace},
    {"calculatorInputOnAnOverlay", pairCalc, {"N"}, kOperand, {"INPUT1"}, F_WRLCK, 1000,
     calculatorUsage + negation(-6, 6), "", 0, kNegated, Around::Overlay},
    {"collectorInputOnAnOverlay", prefixTallyReport, {}, {file("INPUT1", "6")}, {"INPUT1"}, F_WRLCK, 1000,
     kCollectorRun, "", 0, kCollected, Around::Overlay},
    {"collectorInputsWithFewDescriptors", prefixTallyReport, {}, inputs(8), names(inputs(8)), F_WRLCK, 0,
     collectorHead("INPUT") + countLine(8) + valueLines(8) + statistics(8, 0, 0, 1, 8, 4, 36), "", 0,
     listed(inputs(8), {{"OUTPUT", "8"}, {"OUTPUTSUM", "36"}, {"OUTPUTNUMBER", "8"}}), Around::Machine, 10},
    {"calculatorInputWithoutProc", pairCalc, {"N"}, kOperand, {"INPUT1"}, F_WRLCK, 0, calculatorUsage, openError, 1,
     {{"INPUT1", "6"}, {"OUTPUT", "old"}}, Around::WithoutProc},
    {"collectorInputsWithoutProcWithFewDescriptors", prefixTallyReport, {}, inputs(8), names(inputs(8)), F_WRLCK, 0,
     collectorHead("INPUT") + countLine(8), "", 0,
     listed(inputs(8), {{"OUTPUT", "8"}, {"OUTPUTSUM", "1"}, {"OUTPUTNUMBER", "-1"}}), Around::WithoutProc, 10},
};

// A run that waits far past its holders is stopped and fails its row.
void checkLeased(const Leased &c)
{
    SCOPED_TRACE(c.title);
    Options options;
    options.limits.timeoutSeconds = 15;
    options.limits.openFiles = c.openFiles;
    options.child.ownPidNamespace = c.around == Around::OwnPidNamespace;
    options.child.withoutProc = c.around == Around::WithoutProc;
    if (std::string why = options.child.ownPidNamespace ? pidNamespaceMissing()
                          : options.child.withoutProc   ? procHidingMissing()
                                                        : "";
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    Sandbox box;
    std::optional<Overlay> overlay;
    std::string inside;
    if (c.around == Around::Overlay) {
        overlay.emplace(box, c.before);
        if (!overlay->why().empty()) {
            GTEST_SKIP() << overlay->why();
        }
        inside = options.child.inside = "merged";
    } else {
        box.put(c.before);
    }
    std::vector<std::unique_ptr<Lessee>> holders;
    for (const std::string &name : c.leased) {
        holders.push_back(std::make_unique<Lessee>(box, inside.empty() ? name : inside + "/" + name, c.lease, c.hold));
        if (!holders.back()->why().empty()) {
            GTEST_SKIP() << holders.back()->why();
        }
    }
    Result r = box.run(c.program, c.args, options);
    for (const auto &holder : holders)
        EXPECT_TRUE(holder->done());
    EXPECT_EQ(sortLines(r.out, "\n["), sortLines(c.out, "\n["));
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(box.listing(inside), c.after);
    // Asleep, not spinning: seconds of waiting cost next to no processor time.
    EXPECT_LT(r.processorMilliseconds, 500);
}

TABLE_TESTS(Results, LeasesAreWaitedFor, kLeased, checkLeased);

// An entry listed as a regular file that is a link to a terminal when it
// is opened (swapped since the listing) is looked at, not read: the
// digits typed there stay the user's.
TEST(Results, EntrySwappedForALinkIsLookedAt)
{
    Terminal terminal;
    terminal.type("4321\n");
    Sandbox box;
    TestFs fs(box, "fs", {"--swap", "INPUTt", terminal.path(), "--file", "INPUT1", "3"});
    if (!fs.mounted()) {
        GTEST_SKIP() << fs.why();
    }
    Options options;
    options.child.inside = "fs";
    options.limits.timeoutSeconds = 5;
    Result r = box.run(prefixTallyReport, {}, options);
    EXPECT_EQ(r.out, collectorHead("INPUT") + countLine(2) + valueLine("1", 3) + statistics(2, 0, 1, 3, 3, 3, 3));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(terminal.unread(), "4321\n");

    // The same for the run's own standard input: the caller's bytes stay.
    TestFs input(box, "in", {"--swap", "INPUTs", "/dev/stdin", "--file", "INPUT1", "3"});
    options.child.inside = "in";
    options.streams.input = "42";
    r = box.run(prefixTallyReport, {}, options);
    EXPECT_EQ(r.out, collectorHead("INPUT") + countLine(2) + valueLine("1", 3) + statistics(2, 0, 1, 3, 3, 3, 3));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.unreadInput, "42");
}

// A pipe that the program inherited holds no number: standard input is
// never read, and a FIFO that the program holds open for writing itself
// would never end.
TEST(Results, InheritedPipesHoldNoNumber)
{
    {
        SCOPED_TRACE("calculatorStandardInput");
        Sandbox box{softlink("INPUT1", "/dev/stdin"), file("INPUT2", "2")};
        Options options;
        options.streams.input = "5\n";
        Result r = box.run(pairCalc, {"A"}, options);
        EXPECT_EQ(r.out, calculatorUsage);
        EXPECT_EQ(r.err, noNumber("INPUT1"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.unreadInput, "5\n");
    }
    const struct {
        const char *title;
        std::vector<Entry> before;
        Options options;
    } cases[] = {
        {"collectorStandardInput", {softlink("INPUTs", "/dev/stdin"), file("INPUT1", "3")}, {.streams = {.input = "5\n"}}},
        {"collectorOwnFifo", {namedPipe("INPUTs"), file("INPUT1", "3")},
         {.inherited = {.fifo = "INPUTs"}, .limits = {.timeoutSeconds = 5}}},
        {"collectorOwnFifoAsTen", {namedPipe("INPUTs"), file("INPUT1", "3")},
         {.inherited = {.fifo = "INPUTs", .as = 10}, .limits = {.timeoutSeconds = 5}}},
        // The last of a hundred and one inherited pipes.
        {"collectorOwnFifoAfterAHundredPipes", {namedPipe("INPUTs"), file("INPUT1", "3")},
         {.inherited = {.fifo = "INPUTs", .as = 103, .pipes = 100}, .limits = {.timeoutSeconds = 5}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        Sandbox box(c.before);
        Result r = box.run(prefixTallyReport, {}, c.options);
        EXPECT_EQ(r.out, collectorHead("INPUT") + countLine(2) + valueLine("1", 3) + statistics(2, 0, 1, 3, 3, 3, 3));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.unreadInput, c.options.streams.input);
    }
}

// Where no lock can be had at all (a network file system without a lock
// service answers ENOLCK), the working directory and the result files are
// used unlocked: that is no other run.
TEST(Results, NoLockServiceIsNoOtherRun)
{
    if (std::string why = flockFilterMissing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const struct {
        const char *program;
        std::vector<std::string> args;
        std::vector<Entry> before;
        std::string out;
        std::string file;   // one of the files written, and its value
        std::string value;
    } cases[] = {
        {pairCalc, {"M"}, {file("INPUT1", "6"), file("INPUT2", "7")}, calculatorUsage + equation(42, 6, '*', 7),
         "OUTPUT", "42"},
        {prefixTallyReport, {}, {file("INPUT1", "3")},
         collectorHead("INPUT") + countLine(1) + valueLine("1", 3) + statistics(1, 0, 0, 3, 3, 3, 3), "OUTPUTSUM", "3"},
        {spawnValues, {"1"}, {}, generatorUsage(1, 760956975, 100, 1) + generatorLine(0, 7) + "\n", "RANDOMS_0", "7"},
    };
    Options noLocks;
    noLocks.child.flockFailsNoLock = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        Sandbox box(c.before);
        Result r = box.run(c.program, c.args, noLocks);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.read(c.file), c.value);
    }
}

// A result file that is a FIFO: one that the run inherited may have the
// run as its only reader and is never written; one whose reader is only
// slow is waited for and gets the whole value.
TEST(Results, ResultFifos)
{
    // Not written, said as a result file that cannot be written or opened.
    const struct {
        const char *program;
        std::vector<std::string> args;
        std::vector<Entry> before;
        const char *fifo;
        std::string out;
        std::string err;
        const char *file;   // another file, and what it holds after the run
        const char *value;
    } inherited[] = {
        {prefixTallyReport, {}, {file("INPUT1", "3"), namedPipe("OUTPUTSUM")}, "OUTPUTSUM",
         collectorHead("INPUT") + countLine(1) + valueLine("1", 3) + statistics(1, 0, 0, 3, 3, 3, 3),
         "\nFile OUTPUTSUM can not be written", "OUTPUTNUMBER", "1"},
        {pairCalc, {"N"}, {file("INPUT1", "6"), namedPipe("OUTPUT")}, "OUTPUT", calculatorUsage, outputNotOpened,
         "INPUT1", "6"},
    };
    for (const auto &c : inherited) {
        SCOPED_TRACE(c.fifo);
        Sandbox box(c.before);
        Options options;
        options.inherited.fifo = c.fifo;
        options.limits.timeoutSeconds = 5;
        Result r = box.run(c.program, c.args, options);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(box.read(c.file), c.value);
    }
    {
        SCOPED_TRACE("slowReader");
        Sandbox box{file("INPUT1", "6"), namedPipe("OUTPUT")};
        Options options;
        options.streams.fullFifo = "OUTPUT";
        options.limits.timeoutSeconds = 5;
        Result r = box.run(pairCalc, {"N"}, options);
        EXPECT_EQ(r.out, calculatorUsage + negation(-6, 6));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.fifoBytes, "-6");
    }
}

// Where the run cannot list the descriptors it inherited (no /proc), it
// cannot know that a FIFO is not its own: none holds a number, and the
// bytes in it stay unread.
TEST(Results, WithoutProcNoFifoHoldsANumber)
{
    if (std::string why = procHidingMissing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    Sandbox box{namedPipe("INPUT1")};
    int writer = ::open((box.path() + "/INPUT1").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "5", 1), 1);
    Options options;
    options.child.withoutProc = true;
    options.limits.timeoutSeconds = 5;
    Result r = box.run(pairCalc, {"N"}, options);
    EXPECT_EQ(r.out, calculatorUsage);
    EXPECT_EQ(r.err, noNumber("INPUT1"));
    EXPECT_EQ(r.status, 1);
    char left[8] = {};
    EXPECT_EQ(::read(writer, left, sizeof left), 1);
    EXPECT_EQ(left[0], '5');
    ::close(writer);
}

// New files are created with mode 0666, less only the umask.
TEST(Results, NewFilesTakeTheirModeFromTheUmask)
{
    Sandbox box{file("INPUT1", "5")};
    Options open;
    open.child.umask = 0;
    ASSERT_EQ(box.run(spawnValues, {"1"}, open).status, 0);
    ASSERT_EQ(box.run(prefixTallyReport, {}, open).status, 0);
    box.remove("OUTPUT");
    ASSERT_EQ(box.run(pairCalc, {"N"}, open).status, 0);
    for (const char *name : {"RANDOMS_0", "OUTPUT", "OUTPUTSUM", "OUTPUTNUMBER"}) {
        struct stat st;
        ASSERT_EQ(::stat((box.path() + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0666u) << name;
    }
}

// Twenty descriptors at the most: every file must be closed once done,
// the ones that fail too.
TEST(Results, FewDescriptorsAreEnough)
{
    std::vector<Entry> ones;
    for (int i = 0; i < 40; i++)
        ones.push_back(file("INPUT" + std::to_string(i), "1"));
    Sandbox box(ones);
    Options few;
    few.limits.openFiles = 20;
    Result r = box.run(prefixTallyReport, {}, few);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(statistics(40, 0, 0, 1, 1, 1, 40)), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);

    // Standard input, output and error, the working directory's lock and
    // two operands, or OUTPUT with the descriptor that keeps its lock.
    Sandbox operands{file("INPUT1", "6"), file("INPUT2", "7")};
    Options six;
    six.limits.openFiles = 6;
    r = operands.run(pairCalc, {"M"}, six);
    EXPECT_EQ(r.out, calculatorUsage + equation(42, 6, '*', 7));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(operands.read("OUTPUT"), "42");

    Sandbox empty;
    few.limits.fileSize = 0;
    r = empty.run(spawnValues, {"40"}, few);
    std::string err;
    for (int k = 0; k < 40; k++)
        err += "\nFile RANDOMS_" + std::to_string(k) + " can not be written";
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
