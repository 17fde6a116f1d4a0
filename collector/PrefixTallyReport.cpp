// PrefixTallyReport: count and read the value files whose names begin with a
// prefix, report every value with the statistics, and leave the count and
// the sum in OUTPUT, OUTPUTSUM and OUTPUTNUMBER.
//
// usage: PrefixTallyReport [FilePrefix ]
//        PrefixTallyReport --help | --version

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

#include "valuefile.h"

// What the passes over the directory find.
struct Tally {
    int32_t matched;    // entries under the prefix in the counting pass
    int32_t badFile;    // could not be opened
    int32_t badValue;   // held no number
    int32_t valid;      // values read
    int64_t minimum;
    int64_t maximum;
    // Wide enough that no sum of 64-bit values from 2^31 files overflows,
    // so the average is always divided from the true sum.
    __int128 sum;
};

// The low 32 bits of value, as the report and the result files show it.
static int32_t low32(__int128 value)
{
    return (int32_t)(uint32_t)(unsigned __int128)value;
}

// Writes value to the file name, created or truncated.  Returns 0, or -1
// after saying on standard error that the file could not be written.
static int intToFile(int32_t value, const char *name)
{
    if (writeValueFile(name, value) == valueWritten)
        return 0;
    fputs("\nFile ", stderr);
    fputs(name, stderr);
    fputs(" can not be written", stderr);
    return -1;
}

static void printUsage(const char *outputNameStub)
{
    fputs("\nUsage: PrefixTallyReport [FilePrefix ]"
          "\n                          FilePrefix = ", stdout);
    fputs(outputNameStub, stdout);
    fputs("\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM", stdout);
}

// Counting pass.  Returns whether OUTPUT itself was among the entries
// counted: if not, the copy this run creates must not be read back.
static bool countEntries(DIR *dir, const char *outputNameStub, size_t stubLength, Tally *tally)
{
    bool outputCounted = false;
    for (const struct dirent *entry; (entry = readdir(dir)) != nullptr;) {
        if (strncmp(entry->d_name, outputNameStub, stubLength) != 0)
            continue;
        tally->matched++;
        if (strcmp(entry->d_name, "OUTPUT") == 0)
            outputCounted = true;
    }
    return outputCounted;
}

// Adds one value to the tally and prints its line, "\n[suffix] = value",
// composed and written at once: printf here took most of the run's time.
static void takeValue(const char *suffix, int64_t value, Tally *tally)
{
    if (tally->valid == 0 || value < tally->minimum)
        tally->minimum = value;
    if (tally->valid == 0 || value > tally->maximum)
        tally->maximum = value;
    tally->sum += value;
    tally->valid++;

    char line[2 + NAME_MAX + 4 + decimalRoom];
    size_t suffixLength = strlen(suffix);
    char *at = line;
    memcpy(at, "\n[", 2);
    at += 2;
    memcpy(at, suffix, suffixLength);
    at += suffixLength;
    memcpy(at, "] = ", 4);
    at = decimal(at + 4, value);
    fwrite(line, 1, (size_t)(at - line), stdout);
}

// Reading pass over the listing taken again now that OUTPUT exists.
static void readEntries(DIR *dir, const char *outputNameStub, size_t stubLength, bool skipOutput, Tally *tally)
{
    rewinddir(dir);
    for (const struct dirent *entry; (entry = readdir(dir)) != nullptr;) {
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
        // The listing tells what the entry is; a link may lead anywhere.
        FileType type = entry->d_type == DT_REG                                  ? fileRegular
                        : entry->d_type == DT_FIFO                               ? filePipe
                        : entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN ? fileUnknown
                                                                                 : fileOther;
        int64_t value;
        ValueRead result = readInt64(fd, type, &value);
        close(fd);
        if (result == valueFound)
            takeValue(name + stubLength, value, tally);
        else
            tally->badValue++;
    }
}

// Every figure is shown as a signed 32-bit number; the average is divided
// from the full sum.
static void printStatistics(const Tally *tally)
{
    static const char *const labels[] = {
        "\nStatistics:\n  All = ", " BadFile = ", " BadValue = ", " Min= ", " Max= ", " Avarage = ", " Summ= ",
    };
    const int32_t figures[] = {
        tally->matched, tally->badFile, tally->badValue, low32(tally->minimum), low32(tally->maximum),
        low32(tally->sum / tally->valid), low32(tally->sum),
    };
    for (size_t i = 0; i < sizeof figures / sizeof figures[0]; i++) {
        fputs(labels[i], stdout);
        fputDecimal(figures[i], stdout);
    }
    putchar('\n');
}

int main(int argc, char *argv[])
{
    // A file-size limit makes a write fail, not the program die.
    signal(SIGXFSZ, SIG_IGN);
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        fputs("PrefixTallyReport " VALUEFILES_VERSION "\n", stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        printUsage("INPUT");
        fputs("\n\nCounts the entries of the working directory whose names begin with FilePrefix"
              "\nand writes the count to OUTPUT; reads and prints the value of each, with the"
              "\nminimum, maximum, average and sum; writes the sum to OUTPUTSUM and the count"
              "\nto OUTPUTNUMBER (1 and -1 when no value was read)."
              "\nPrefixTallyReport --version prints the version.\n", stdout);
        return 0;
    }

    // Printed before the argument is taken, so it shows the default length.
    fputs("\nstubLength=5\n", stdout);
    // The prefix is the whole argument, blanks and all.
    const char *outputNameStub = argc > 1 ? argv[1] : "INPUT";
    size_t stubLength = strlen(outputNameStub);
    printUsage(outputNameStub);

    DIR *dir = opendir(".");
    if (dir == nullptr) {
        fputs("\nThe working directory can not be listed\n", stderr);
        return 1;
    }
    Tally tally = {};
    bool outputMatches = strncmp("OUTPUT", outputNameStub, stubLength) == 0;
    bool skipOutput = !countEntries(dir, outputNameStub, stubLength, &tally) && outputMatches;

    // Without its count in OUTPUT the run reads nothing further.
    int status = 0;
    if (intToFile(tally.matched, "OUTPUT") == 0) {
        fputs("\n     NUMBER of matched files=", stdout);
        fputDecimal(tally.matched, stdout);
        readEntries(dir, outputNameStub, stubLength, skipOutput, &tally);
    } else {
        status = 1;
    }
    closedir(dir);

    int32_t sumResult = 1;
    int32_t numberResult = -1;
    if (tally.valid != 0) {
        printStatistics(&tally);
        sumResult = low32(tally.sum);
        numberResult = tally.matched;
    }
    if (intToFile(sumResult, "OUTPUTSUM") != 0)
        status = 1;
    if (intToFile(numberResult, "OUTPUTNUMBER") != 0)
        status = 1;
    return status;
}
