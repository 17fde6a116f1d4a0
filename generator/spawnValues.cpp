// spawnValues: replace the RANDOMS_ value files of the working directory
// with a fresh, seeded run of pseudo-random integers.
//
// usage: spawnValues [number [seed value [ range [shift] ] ] ]
//        spawnValues --help | -h | --version

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <dirent.h>
#include <search.h>
#include <unistd.h>

#include "console.h"
#include "countof.h"
#include "decimal.h"
#include "gnuRandom.h"
#include "listing.h"
#include "lock.h"
#include "program.h"
#include "valuefile.h"

static const char prefix[] = "RANDOMS_";
static const size_t prefixLength = sizeof prefix - 1;

struct Settings {
    int32_t number;
    int32_t seed;
    int32_t range;
    int32_t shift;
};
static const Settings defaultSettings = { 5, 760956975, 100, 1 };

// Fills settings from the first four arguments as "%d" reads them: an
// argument without a number keeps its default, text after the number is
// ignored.  A number that does not fit in 32 bits has no meaning here: it
// is named on standard error, and the run stopped.
static Verdict readSettings(int argc, char *argv[], Settings *settings)
{
    int32_t *fields[] = { &settings->number, &settings->seed, &settings->range, &settings->shift };
    for (int i = 1; i < argc && i <= 4; i++) {
        char *end;
        errno = 0;
        long value = strtol(argv[i], &end, 10);
        if (end == argv[i])
            continue;
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
            errText("\nArgument ");
            errName(argv[i]);
            errText(" is outside the signed 32-bit span\n");
            return stepStopped;
        }
        *fields[i - 1] = (int32_t)value;
    }
    // A negative count means as many files; -2147483648 has no positive
    // counterpart and stays, so that nothing is written.
    if (settings->number < 0 && settings->number != INT32_MIN)
        settings->number = -settings->number;
    return stepDone;
}

static void printUsage(const Settings *settings)
{
    static const char *const labels[] = {
        "\nUsage: spawnValues [number [seed value [ range [shift] ] ] ]\n                    number = ",
        "\n                            seed   = ",
        "\n                                         range =",
        "\n                                                shift =",
    };
    const int32_t values[] = { settings->number, settings->seed, settings->range, settings->shift };
    for (size_t i = 0; i < countOf(values); i++) {
        outText(labels[i]);
        outDecimal(values[i]);
    }
    outText("\n");
}

static int compareNames(const void *one, const void *other)
{
    return strcmp(static_cast<const char *>(one), static_cast<const char *>(other));
}

// One pass over the listing: removes each entry under the prefix, but
// those that could not be removed before (they are kept in the tree
// *stuck, and reported once), and adds the removals to *removed.  An entry
// that stays fails the run; one that is gone already (another run removed
// it) is what the clean-up wants.
static Verdict removePass(Listing *listing, int *removed, void **stuck)
{
    Verdict verdict = stepDone;
    for (const struct dirent *entry; (entry = nextEntry(listing)) != nullptr;) {
        if (strncmp(entry->d_name, prefix, prefixLength) != 0 ||
            (*stuck != nullptr && tfind(entry->d_name, stuck, compareNames) != nullptr))
            continue;
        outText("\ndelete old:     ");
        outName(entry->d_name);
        if (unlink(entry->d_name) == 0) {
            ++*removed;
        } else if (errno != ENOENT) {
            errText("\nEntry ");
            errName(entry->d_name);
            errText(" can not be removed");
            // Without memory for it, the entry is reported again.
            char *name = strdup(entry->d_name);
            if (name != nullptr && tsearch(name, stuck, compareNames) == nullptr)
                free(name);
            verdict = stepFailed;
        }
    }
    return verdict;
}

// Removes every entry under the prefix, so that only this run's files are
// left there.  Some file systems shift a listing when an entry is removed
// and skip the next one, so the directory is listed again after every
// pass that removed something, up to a bound that only entries created as
// fast as they are removed reach.  Stopped, after saying so, when the
// directory cannot be listed to its end or entries keep coming.
static Verdict removeOldFiles()
{
    static const char notListed[] = "\nThe working directory can not be listed\n";
    static const int mostPasses = 64;
    Listing listing;
    if (!openListing(&listing, ".")) {
        errText(notListed);
        return stepStopped;
    }
    void *stuck = nullptr;
    int removed = 0;
    bool cleared = false;
    Verdict verdict = stepDone;
    for (int pass = 0; !listing.failed && !cleared && pass < mostPasses; pass++) {
        int before = removed;
        rewindListing(&listing);
        if (removePass(&listing, &removed, &stuck) != stepDone)
            verdict = stepFailed;
        cleared = removed == before;
    }
    bool listed = !listing.failed;
    closeListing(&listing);
    tdestroy(stuck, free);
    if (removed > 0) {
        outText("\n Deleted ");
        outDecimal(removed);
        outText(" found files with the prfeix RANDOMS_ before generation\n");
    }
    if (!listed)
        errText(notListed);
    else if (!cleared)
        errText("\nEntries with the prefix RANDOMS_ keep appearing: nothing is written\n");
    return listed && cleared ? verdict : stepStopped;
}

// One value file per index.  A number is drawn only for a file that was
// created, so a file that cannot be created shifts the later values by one
// index, while one that cannot be written keeps them in place.  Every file
// is new: an entry that reappeared under the prefix since the clean-up is
// not this run's, and it is neither followed nor overwritten.  Any other
// failure to create a file (a removed, full or read-only directory, no
// descriptor left), and a write that fails for want of space, would repeat
// for every later index, so it ends the generation.
static Verdict writeValueFiles(const Settings *settings)
{
    GnuRandom generator;
    seedGnuRandom(&generator, (uint32_t)settings->seed);
    char name[prefixLength + decimalRoom + 1];
    memcpy(name, prefix, prefixLength);
    Verdict verdict = stepDone;
    for (int32_t k = 0; k < settings->number; k++) {
        *decimal(name + prefixLength, k) = '\0';
        ValueOut file;
        WriteResult created = createValueFile(name, newValueFile, &file);
        if (created.outcome != writeDone) {
            errText("\nFile ");
            errName(name);
            errText(" can not be opened");
            if (created.errorNumber != EEXIST)
                return stepFailed;
            verdict = stepFailed;
            continue;
        }
        // A draw is never negative, so the 64-bit remainder lies between 0
        // and |range| - 1 and adding shift cannot overflow; the file gets
        // the low 32 bits.
        int64_t wide = (int64_t)drawGnuRandom(&generator) % (int64_t)settings->range + (int64_t)settings->shift;
        int32_t value = low32((uint64_t)wide);
        WriteResult written = putValue(&file, value);
        if (written.outcome != writeDone) {
            reportNotWritten(name, written.outcome);
            if (written.errorNumber == ENOSPC || written.errorNumber == EDQUOT)
                return stepFailed;
            verdict = stepFailed;
            continue;
        }
        outText("\n");
        outName(name);
        outText(" -> ");
        outDecimal(value);
    }
    return verdict;
}

// The usage block with the defaults, and what the program does.
static void printHelp()
{
    printUsage(&defaultSettings);
    outText("\nRemoves every entry of the working directory whose name begins with RANDOMS_,"
            "\nthen writes the value files RANDOMS_0 to RANDOMS_<number - 1>, each holding"
            "\nthe next random() draw after srandom(seed), modulo range, plus shift."
            "\nAn argument that is not a number leaves its setting at the default, and the"
            "\nrun still removes and writes."
            "\nspawnValues --version prints the version.\n");
}

// The run's steps, in order.
static Verdict spawn(int argc, char *argv[])
{
    Settings settings = defaultSettings;
    if (readSettings(argc, argv, &settings) != stepDone)
        return stepStopped;
    printUsage(&settings);
    // Every value is taken modulo range: refuse 0 before anything changes.
    if (settings.range == 0) {
        errText("\nrange = 0 would divide by zero: nothing is removed or written\n");
        return stepStopped;
    }
    if (!claimWorkingDirectory())
        return stepStopped;
    Verdict removal = removeOldFiles();
    if (removal == stepStopped)
        return stepStopped;
    Verdict writing = writeValueFiles(&settings);
    outText("\n");
    return worse(removal, writing);
}

int main(int argc, char *argv[])
{
    static const Program program = { "spawnValues " VALUEFILES_VERSION "\n", printHelp, spawn };
    return runProgram(argc, argv, &program);
}
