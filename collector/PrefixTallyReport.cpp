// PrefixTallyReport: count and read the value files whose names begin with a
// prefix, report every value with the statistics, and leave the count and
// the sum in OUTPUT, OUTPUTSUM and OUTPUTNUMBER.
//
// usage: PrefixTallyReport [FilePrefix ]
//        PrefixTallyReport --help | -h | --version

#include <stdint.h>
#include <string.h>

#include <unistd.h>

#include "console.h"
#include "countof.h"
#include "decimal.h"
#include "fileid.h"
#include "listing.h"
#include "lock.h"
#include "program.h"
#include "valuefile.h"

// The exact sum of up to 2^31 values of 64 bits, in two parts that cannot
// overflow: the sum of the values' high 32 bits (signed) and of their low
// 32 bits (unsigned).  sum = high * 2^32 + low.
struct ExactSum {
    int64_t high;
    uint64_t low;
};

static void addToSum(ExactSum *sum, int64_t value)
{
    // In C++20 >> of a negative value is an arithmetic shift.
    sum->high += value >> 32;
    sum->low += (uint64_t)value & 0xffffffffu;
}

// The low 32 bits of the sum, which high * 2^32 leaves alone.
static int32_t sumLow32(const ExactSum *sum)
{
    return low32(sum->low);
}

// The low 64 bits of the sum divided by count, truncated toward zero.
static uint64_t sumDividedBy(const ExactSum *sum, int64_t count)
{
    // sum = high * 2^32 + low with 0 <= low < 2^32, then floor division
    // of each part: (high * n + r) * 2^32 + low = q * n * 2^32 + rest,
    // where rest = r * 2^32 + low < n * 2^32 fits in 64 bits.
    int64_t high = sum->high + (int64_t)(sum->low >> 32);
    uint64_t low = sum->low & 0xffffffffu;
    int64_t q = high / count;
    int64_t r = high % count;
    if (r < 0) {
        q--;
        r += count;
    }
    uint64_t rest = ((uint64_t)r << 32) + low;
    uint64_t quotient = ((uint64_t)q << 32) + rest / (uint64_t)count;
    // Floor and truncation differ for a negative sum that does not divide.
    if (high < 0 && rest % (uint64_t)count != 0)
        quotient++;
    return quotient;
}

// What the passes over the directory find.
struct Tally {
    int32_t matched;    // entries under the prefix in the counting pass
    int32_t badFile;    // could not be opened
    int32_t badValue;   // held no number
    int32_t valid;      // values read
    int64_t minimum;
    int64_t maximum;
    ExactSum sum;
    bool outputCounted; // OUTPUT itself was among the entries counted
    FileId output;      // the file that the count was written to
};

static const char notListed[] = "\nThe working directory can not be listed\n";

// Writes value to the file name, created or truncated, and where file is
// given, notes there which file that was.  Failed, after saying on
// standard error that the file could not be written.
static Verdict intToFile(int32_t value, const char *name, FileId *file)
{
    WriteResult written = writeValueFile(name, value, file);
    if (written.outcome == writeDone)
        return stepDone;
    reportNotWritten(name, written.outcome);
    return stepFailed;
}

static void printUsage(const char *outputNameStub)
{
    outText("\nUsage: PrefixTallyReport [FilePrefix ]"
            "\n                          FilePrefix = ");
    outName(outputNameStub);
    outText("\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM");
}

static void printHelp()
{
    printUsage("INPUT");
    outText("\n\nCounts the entries of the working directory whose names begin with FilePrefix"
            "\nand writes the count to OUTPUT; reads and prints the value of each, with the"
            "\nminimum, maximum, average and sum; writes the sum to OUTPUTSUM and the count"
            "\nto OUTPUTNUMBER (1 and -1 when no value was read).  The argument is the"
            "\nprefix, whatever it looks like."
            "\nPrefixTallyReport --version prints the version.\n");
}

// The prefix, the whole argument, blanks and all.
struct Prefix {
    const char *text;
    size_t length;
};

static bool matches(const char *name, const Prefix *prefix)
{
    return strncmp(name, prefix->text, prefix->length) == 0;
}

// Counting pass, noting whether OUTPUT itself was among the entries
// counted.  Stopped, after saying so, when the listing failed.
static Verdict countEntries(Listing *listing, const Prefix *prefix, Tally *tally)
{
    for (const struct dirent *entry; (entry = nextEntry(listing)) != nullptr;) {
        if (!matches(entry->d_name, prefix))
            continue;
        tally->matched++;
        if (strcmp(entry->d_name, "OUTPUT") == 0)
            tally->outputCounted = true;
    }
    if (!listing->failed)
        return stepDone;
    errText(notListed);
    return stepStopped;
}

// The count, to OUTPUT, noting the file it went to, and to the console.
static Verdict writeCount(Tally *tally)
{
    if (intToFile(tally->matched, "OUTPUT", &tally->output) != stepDone)
        return stepFailed;
    outText("\n     NUMBER of matched files=");
    outDecimal(tally->matched);
    return stepDone;
}

// Whether in is the file that this run wrote its count to, which is not
// read back as input where the count did not see OUTPUT, whatever name
// led to it: a link at OUTPUT may have created it under another.
static bool isOwnOutput(const ValueIn *in, const Tally *tally)
{
    return !tally->outputCounted && sameFile(fileIdOf(&in->status), tally->output);
}

// Adds one value to the tally and prints its line, "\n[suffix] = value".
static void takeValue(const char *suffix, int64_t value, Tally *tally)
{
    if (tally->valid == 0 || value < tally->minimum)
        tally->minimum = value;
    if (tally->valid == 0 || value > tally->maximum)
        tally->maximum = value;
    addToSum(&tally->sum, value);
    tally->valid++;
    outText("\n[");
    outName(suffix);
    outText("] = ");
    outDecimal(value);
}

// Reading pass, over the listing taken again now that OUTPUT exists.  A
// listing that fails part way leaves no partial sum behind: failed, after
// saying so, with no value taken.
static Verdict readEntries(Listing *listing, const Prefix *prefix, Tally *tally)
{
    rewindListing(listing);
    for (const struct dirent *entry; (entry = nextEntry(listing)) != nullptr;) {
        const char *name = entry->d_name;
        if (!matches(name, prefix))
            continue;
        // Whatever the entry was listed as, it is looked at once opened.
        ValueIn in;
        if (!openValueFile(name, &in)) {
            tally->badFile++;
            continue;
        }
        if (isOwnOutput(&in, tally)) {
            close(in.fd);
            continue;
        }
        int64_t value;
        ValueRead result = readInt64(&in, &value);
        close(in.fd);
        if (result == valueFound)
            takeValue(name + prefix->length, value, tally);
        else
            tally->badValue++;
    }
    if (!listing->failed)
        return stepDone;
    errText(notListed);
    tally->valid = 0;
    return stepFailed;
}

// Every figure is shown as a signed 32-bit number; the average is divided
// from the full sum.
static void printStatistics(const Tally *tally)
{
    static const char *const labels[] = {
        "\nStatistics:\n  All = ", " BadFile = ", " BadValue = ", " Min= ", " Max= ", " Avarage = ", " Summ= ",
    };
    const int32_t figures[] = {
        tally->matched,
        tally->badFile,
        tally->badValue,
        low32((uint64_t)tally->minimum),
        low32((uint64_t)tally->maximum),
        low32(sumDividedBy(&tally->sum, tally->valid)),
        sumLow32(&tally->sum),
    };
    for (size_t i = 0; i < countOf(figures); i++) {
        outText(labels[i]);
        outDecimal(figures[i]);
    }
    outText("\n");
}

// The statistics, then OUTPUTSUM and OUTPUTNUMBER: 1 and -1 when no value
// was read.  Failed when a file could not be written.
static Verdict writeResults(const Tally *tally)
{
    int32_t sumResult = 1;
    int32_t numberResult = -1;
    if (tally->valid != 0) {
        printStatistics(tally);
        sumResult = sumLow32(&tally->sum);
        numberResult = tally->matched;
    }
    Verdict sum = intToFile(sumResult, "OUTPUTSUM", nullptr);
    return worse(sum, intToFile(numberResult, "OUTPUTNUMBER", nullptr));
}

// The run's steps, in order: count, write the count to OUTPUT, list again
// and read, write the results.
static Verdict tallyPrefix(int argc, char *argv[])
{
    const char *outputNameStub = argc > 1 ? argv[1] : "INPUT";
    const Prefix prefix = { outputNameStub, strlen(outputNameStub) };
    // Printed before the argument is taken, so it shows the default length.
    outText("\nstubLength=5\n");
    printUsage(outputNameStub);
    if (!claimWorkingDirectory())
        return stepStopped;
    Listing listing;
    if (!openListing(&listing, ".")) {
        errText(notListed);
        return stepStopped;
    }
    Tally tally = {};
    Verdict verdict = countEntries(&listing, &prefix, &tally);
    // Without its count in OUTPUT the run reads nothing further.
    if (verdict == stepDone)
        verdict = writeCount(&tally);
    if (verdict == stepDone)
        verdict = readEntries(&listing, &prefix, &tally);
    closeListing(&listing);
    return verdict == stepStopped ? verdict : worse(verdict, writeResults(&tally));
}

int main(int argc, char *argv[])
{
    static const Program program = { "PrefixTallyReport " VALUEFILES_VERSION "\n", printHelp, tallyPrefix };
    return runProgram(argc, argv, &program);
}
