// Result files and listings in every program: what a file system can make
// fail (a listing, at once or part way, a close, a removal, an entry gone
// before its removal, names past 255 bytes), another run holding a result file, the modes of
// new files, and the limits of a process.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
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
    options.inside = "fs";
    Result r = box.run(c.program, c.args, options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(box.listing("fs"), c.after);
}

const std::string kLong = "INPUT" + std::string(600, 'n');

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
     {"--fail-unlink", "--file", "victim", "keep", "--link", "RANDOMS_0", "victim", "--link", "RANDOMS_1", "created"},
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
};

TEST(Results, WhatAFileSystemCanMakeFail)
{
    for (const auto &row : kOnTestFs)
        checkOnTestFs(row);
}

// Holds an exclusive lock on a file of a sandbox, as another run writing
// it would; releases it after pauseMilliseconds, or keeps it when that is
// negative, until destruction.
class Holder {
public:
    Holder(const Sandbox &box, const std::string &name, int pauseMilliseconds)
        : fd_(::open((box.path() + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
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

private:
    int fd_;
    std::thread thread_;
};

// A result file that another run is writing is waited for, briefly: once
// released it gets this run's whole value; one held for good is reported.
TEST(Results, LockedResultFileIsWaitedForBriefly)
{
    const struct {
        const char *program;
        std::vector<std::string> args;
        std::string name;
        int pause;
        std::string out;
        std::string err;
        int status;
        std::string left;
    } cases[] = {
        {prefixTallyReport, {}, "OUTPUTSUM", 300,
         collectorHead("INPUT") + countLine(1) + valueLine("1", 6) + statistics(1, 0, 0, 6, 6, 6, 6), "", 0, "6"},
        {prefixTallyReport, {}, "OUTPUTSUM", -1,
         collectorHead("INPUT") + countLine(1) + valueLine("1", 6) + statistics(1, 0, 0, 6, 6, 6, 6),
         "\nFile OUTPUTSUM can not be written", 1, "123456789"},
        {pairCalc, {"N"}, "OUTPUT", 300, calculatorUsage + negation(-6, 6), "", 0, "-6"},
        {pairCalc, {"N"}, "OUTPUT", -1, calculatorUsage, outputNotOpened, 1, "123456789"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + " held for " + std::to_string(c.pause));
        Sandbox box{file("INPUT1", "6"), file(c.name, "123456789")};
        Result r;
        {
            Holder holder(box, c.name, c.pause);
            r = box.run(c.program, c.args);
        }
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(box.read(c.name), c.left);
    }
}

// New files are created with mode 0666, less only the umask.
TEST(Results, NewFilesTakeTheirModeFromTheUmask)
{
    Sandbox box{file("INPUT1", "5")};
    Options open;
    open.umask = 0;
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
    few.openFileLimit = 20;
    Result r = box.run(prefixTallyReport, {}, few);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(statistics(40, 0, 0, 1, 1, 1, 40)), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);

    Sandbox empty;
    few.fileSizeLimit = 0;
    r = empty.run(spawnValues, {"40"}, few);
    std::string err;
    for (int k = 0; k < 40; k++)
        err += "\nFile RANDOMS_" + std::to_string(k) + " can not be written";
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
