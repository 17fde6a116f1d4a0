// The text of /proc that the programs read, on its own: a descriptor's
// number from a name in /proc/self/fd, and the flock in the lines of
// /proc/self/fdinfo/N, fed whole and one byte at a time.  The rows of a
// caller's lock show that the programs read through them.
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "proctext.h"

namespace {

// One row for descriptorNumber. The fd is compared only where descriptor is true, so the 0 in a
// refused row is a filler and promises nothing about what a refusal stores.
struct Name {
    const char *title;
    const char *name;
    bool descriptor;
    int fd;
};

// 2147483647 is the largest 32-bit int: one more must be refused, not wrapped to a negative
// number, and the row of twenty nines overflows 64 bits as well.
const Name kNames[] = {
    {"zero", "0", true, 0},
    {"severalDigits", "1023", true, 1023},
    {"largest", "2147483647", true, 2147483647},
    {"pastTheLargest", "2147483648", false, 0},
    {"farPastTheLargest", "99999999999999999999", false, 0},
    {"dot", ".", false, 0},
    {"dotDot", "..", false, 0},
    {"empty", "", false, 0},
    {"trailingText", "12a", false, 0},
    {"sign", "-1", false, 0},
    {"blankFirst", " 3", false, 0},
};

void checkName(const Name &c)
{
    SCOPED_TRACE(c.title);
    // No accepted row expects -1, so a call that returns true but stores nothing fails, even in
    // the row for descriptor 0.
    int fd = -1;
    ASSERT_EQ(descriptorNumber(c.name, &fd), c.descriptor);
    if (c.descriptor) {
        EXPECT_EQ(fd, c.fd);
    }
}

TABLE_TESTS(DescriptorNames, AreDecimalNumbersAlone, kNames, checkName);

// None of these lines starts with "lock:", so alone they give noFlock. This must stay defined
// above kInfos, whose rows are built from it during start-up in order of definition.
const std::string kHead = "pos:\t0\nflags:\t02100000\nmnt_id:\t29\nino:\t1234\n";

struct Info {
    const char *title;
    std::string text;
    FlockHeld held;
};

// A FLOCK line counts as shared unless the whole word WRITE follows, hence sharedFlock for WRITER.
// The row with a NUL passes its length, 31, because a string built from the bare literal would end
// after FLOCK, at 14 bytes.
const Info kInfos[] = {
    {"exclusive", kHead + "lock:\t1: FLOCK  ADVISORY  WRITE 5 08:01:2 0 EOF\n", exclusiveFlock},
    {"shared", kHead + "lock:\t1: FLOCK  ADVISORY  READ 5 08:01:2 0 EOF\n", sharedFlock},
    {"none", kHead, noFlock},
    {"empty", "", noFlock},
    {"recordLockAlone", kHead + "lock:\t1: POSIX  ADVISORY  WRITE 5 08:01:2 0 EOF\n", noFlock},
    {"leaseAlone", kHead + "lock:\t1: LEASE  ACTIVE    READ 5 08:01:2 0 EOF\n", noFlock},
    {"flockAfterARecordLock",
     kHead + "lock:\t1: POSIX  ADVISORY  WRITE 5 08:01:2 0 EOF\nlock:\t2: FLOCK  ADVISORY  READ 5 08:01:2 0 EOF\n",
     sharedFlock},
    {"theFirstFlockTells", kHead + "lock:\t1: FLOCK ADVISORY READ\nlock:\t2: FLOCK ADVISORY WRITE\n", sharedFlock},
    {"noLineFeedAtTheEnd", kHead + "lock:\t1: FLOCK  ADVISORY  WRITE 5 08:01:2 0 EOF", exclusiveFlock},
    {"aLongLineFirst", std::string(100000, 'x') + "\nlock:\t1: FLOCK ADVISORY WRITE\n", exclusiveFlock},
    {"aLongTokenFirst", "lock:\t" + std::string(100000, 'F') + " FLOCK WRITE\n", exclusiveFlock},
    {"lockColonNotFirst", "flags:\tlock: FLOCK ADVISORY WRITE\n", noFlock},
    {"lockColonInsideAToken", "xlock:\t1: FLOCK ADVISORY WRITE\n", noFlock},
    {"lockColonWithMore", "lock:x\t1: FLOCK ADVISORY WRITE\n", noFlock},
    {"flockInsideAToken", "lock:\t1: FLOCKS ADVISORY WRITE\n", noFlock},
    {"writeInsideAToken", "lock:\t1: FLOCK ADVISORY WRITER\n", sharedFlock},
    {"wordsOnLinesOfTheirOwn", "lock:\t1:\nFLOCK ADVISORY WRITE\n", noFlock},
    {"aNulByteAfterAWord", std::string("lock:\t1: FLOCK\0 ADVISORY WRITE\n", 31), noFlock},
    {"tabsAndBlanksOfAnyLength", "lock:\t\t1:   FLOCK\t\tADVISORY \t WRITE\n", exclusiveFlock},
};

void checkInfo(const Info &c)
{
    SCOPED_TRACE(c.title);
    FlockScan whole = flockScanStart;
    scanFlock(&whole, c.text.data(), c.text.size());
    EXPECT_EQ(flockFound(&whole), c.held) << "whole";
    // A scan carries its state from call to call, so the second pass needs a fresh start and can't
    // inherit the first one's answer.
    FlockScan bytewise = flockScanStart;
    // Every word and line is split between calls here, so a half-matched word has to survive in
    // the state. Empty text makes no call at all.
    for (char byte : c.text)
        scanFlock(&bytewise, &byte, 1);
    EXPECT_EQ(flockFound(&bytewise), c.held) << "a byte at a time";
}

TABLE_TESTS(DescriptorInfo, TellsTheFlock, kInfos, checkInfo);

}  // namespace
