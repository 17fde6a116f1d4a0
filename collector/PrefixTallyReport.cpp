// PrefixTallyReport: count and read the value files whose names begin with a
// prefix, report every value with the statistics, and leave the count and
// the sum in OUTPUT, OUTPUTSUM and OUTPUTNUMBER.
//
// usage: PrefixTallyReport [FilePrefix ]
//        PrefixTallyReport --help | --version

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

#include "console.h"
#include "listing.h"
#include "valuefile.h"

// What the passes over the directory find.
struct Tally {
    int32_t matched;    // entries under the prefix in the counting pass
    int32_t badFile;    // could not be opened
    int32_t badValue;   // held no number
    int32_t valid;      // values read
    int64_t minimum;
    int64_t maximum;
    // The exact sum of up to 2^31 values of 64 bits, kept in two parts
    // that cannot overflow: the sum of the values' high 32 bits (signed)
    // and of their low 32 bits (unsigned).  sum = high * 2^32 + low.
    int64_t sumHigh;
    uint64_t sumLow;
};

// The low 32 bits of value, as the report and the result files show it.
static int32_t low32(uint64_t value)
{
    return (int32_t)(uint32_t)value;
}

// The low 64 bits of the sum divided by valid, truncated toward zero.
static uint64_t average(const Tally *tally)
{
    // sum = high * 2^32 + low with 0 <= low < 2^32, then floor division
    // of each part: (high * n + r) * 2^32 + low = q * n * 2^32 + rest,
    // where rest = r * 2^32 + low < n * 2^32 fits in 64 bits.
    int64_t n = tally->valid;
    int64_t high = tally->sumHigh + (int64_t)(tally->sumLow >> 32);
    uint64_t low = tally->sumLow & 0xffffffffu;
    int64_t q = high / n;
    int64_t r = high % n;
    if (r < 0) {
        q--;
        r += n;
    }
    uint64_t rest = ((uint64_t)r << 32) + low;
    uint64_t quotient = ((uint64_t)q << 32) + rest / (uint64_t)n;
    // Floor and truncation differ for a negative sum that does not divide.
    if (high < 0 && rest % (uint64_t)n != 0)
        quotient++;
    return quotient;
}

// Writes value to the file name, created or truncated.  Returns 0, or -1
// after saying on standard error that the file could not be written.
static int intToFile(int32_t value, const char *name)
{
    ValueWrite result = writeValueFile(name, value);
    if (result == valueWritten)
        return 0;
    warnNotWritten(name, result);
    return -1;
}

static void printUsage(const char *outputNameStub)
{
    say("\nUsage: PrefixTallyReport [FilePrefix ]"
        "\n                          FilePrefix = ");
    sayName(outputNameStub);
    say("\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM");
}

static void printHelp()
{
    printUsage("INPUT");
    say("\n\nCounts the entries of the working directory whose names begin with FilePrefix"
        "\nand writes the count to OUTPUT; reads and prints the value of each, with the"
        "\nminimum, maximum, average and sum; writes the sum to OUTPUTSUM and the count"
        "\nto OUTPUTNUMBER (1 and -1 when no value was read)."
        "\nPrefixTallyReport --version prints the version.\n");
}

// Counting pass.  outputCounted: whether OUTPUT itself was among the
// entries counted; if not, the copy this run creates must not be read
// back.  False when the listing failed.
static bool countEntries(DIR *dir, const char *outputNameStub, size_t stubLength, Tally *tally, bool *outputCounted)
{
    for (const struct dirent *entry; (entry = nextEntry(dir)) != nullptr;) {
        if (strncmp(entry->d_name, outputNameStub, stubLength) != 0)
            continue;
        tally->matched++;
        if (strcmp(entry->d_name, "OUTPUT") == 0)
            *outputCounted = true;
    }
    return errno == 0;
}

// Adds one value to the tally and prints its line, "\n[suffix] = value".
static void takeValue(const char *suffix, int64_t value, Tally *tally)
{
    if (tally->valid == 0 || value < tally->minimum)
        tally->minimum = value;
    if (tally->valid == 0 || value > tally->maximum)
        tally->maximum = value;
    // In C++20 >> of a negative value is an arithmetic shift.
    tally->sumHigh += value >> 32;
    tally->sumLow += (uint64_t)value & 0xffffffffu;
    tally->valid++;
    sayNamed("\n[", suffix, "] = ");
    sayDecimal(value);
}

// Reading pass over the listing taken again now that OUTPUT exists.  False
// when the listing failed.
static bool readEntries(DIR *dir, const char *outputNameStub, size_t stubLength, bool skipOutput, Tally *tally)
{
    rewinddir(dir);
    for (const struct dirent *entry; (entry = nextEntry(dir)) != nullptr;) {
        const char *name = entry->d_name;
        if (strncmp(name, outputNameStub, stubLength) != 0)
            continue;
        if (skipOutput && strcmp(name, "OUTPUT") == 0)
            continue;
        int fd = openValueFile(name);
        if (fd < 0) {
            tally->badFile++;
            continue;
        }
        // Whatever the entry was listed as, it is looked at once opened.
        int64_t value;
        ValueRead result = readInt64(fd, &value);
        close(fd);
        if (result == valueFound)
            takeValue(name + stubLength, value, tally);
        else
            tally->badValue++;
    }
    return errno == 0;
}

// Every figure is shown as a signed 32-bit number; the average is divided
// from the full sum.
static void printStatistics(const Tally *tally)
{
    static const char *const labels[] = {
        "\nStatistics:\n  All = ", " BadFile = ", " BadValue = ", " Min= ", " Max= ", " Avarage = ", " Summ= ",
    };
    const int32_t figures[] = {
        tally->matched, tally->badFile, tally->badValue, low32((uint64_t)tally->minimum),
        low32((uint64_t)tally->maximum), low32(average(tally)), low32(tally->sumLow),
    };
    for (size_t i = 0; i < sizeof figures / sizeof figures[0]; i++) {
        say(labels[i]);
        sayDecimal(figures[i]);
    }
    say("\n");
}

// The two passes over the directory, with the count written to OUTPUT
// between them.  Returns 0, 1 when the run has failed but its result files
// are still to be written, or -1 when the directory cannot be listed and no
// file is written.
static int scanDirectory(const char *outputNameStub, Tally *tally)
{
    static const char notListed[] = "\nThe working directory can not be listed\n";
    size_t stubLength = strlen(outputNameStub);
    DIR *dir = opendir(".");
    bool outputCounted = false;
    if (dir == nullptr || !countEntries(dir, outputNameStub, stubLength, tally, &outputCounted)) {
        warn(notListed);
        if (dir != nullptr)
            closedir(dir);
        return -1;
    }
    bool skipOutput = !outputCounted && strncmp("OUTPUT", outputNameStub, stubLength) == 0;

    // Without its count in OUTPUT the run reads nothing further.  A
    // listing that fails part way leaves no partial sum behind.
    int status = 0;
    if (intToFile(tally->matched, "OUTPUT") != 0) {
        status = 1;
    } else {
        say("\n     NUMBER of matched files=");
        sayDecimal(tally->matched);
        if (!readEntries(dir, outputNameStub, stubLength, skipOutput, tally)) {
            warn(notListed);
            tally->valid = 0;
            status = 1;
        }
    }
    closedir(dir);
    return status;
}

// The statistics, then OUTPUTSUM and OUTPUTNUMBER: 1 and -1 when no value
// was read.  Returns 1 when a file could not be written, else 0.
static int writeResults(const Tally *tally)
{
    int32_t sumResult = 1;
    int32_t numberResult = -1;
    if (tally->valid != 0) {
        printStatistics(tally);
        sumResult = low32(tally->sumLow);
        numberResult = tally->matched;
    }
    int status = 0;
    if (intToFile(sumResult, "OUTPUTSUM") != 0)
        status = 1;
    if (intToFile(numberResult, "OUTPUTNUMBER") != 0)
        status = 1;
    return status;
}

int main(int argc, char *argv[])
{
    startConsole();
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        say("PrefixTallyReport " VALUEFILES_VERSION "\n");
        return finishConsole(0);
    }
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        printHelp();
        return finishConsole(0);
    }

    // Printed before the argument is taken, so it shows the default length.
    say("\nstubLength=5\n");
    // The prefix is the whole argument, blanks and all.
    const char *outputNameStub = argc > 1 ? argv[1] : "INPUT";
    printUsage(outputNameStub);
    if (!claimWorkingDirectory())
        return finishConsole(1);
    Tally tally = {};
    int status = scanDirectory(outputNameStub, &tally);
    if (status < 0)
        return finishConsole(1);
    status |= writeResults(&tally);
    return finishConsole(status);
}
