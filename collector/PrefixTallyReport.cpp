// PrefixTallyReport: count and read the value files whose names begin with a
// prefix, report every value with the statistics, and leave the count and
// the sum in OUTPUT, OUTPUTSUM and OUTPUTNUMBER.
//
// usage: PrefixTallyReport [FilePrefix ]
//        PrefixTallyReport --help | --version

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Writes value in decimal, with no line end, to the file name, created or
// truncated.  Returns 0, or -1 after saying on standard error that the file
// could not be written.
static int intToFile(int32_t value, const char *name)
{
    char text[12];
    int length = snprintf(text, sizeof text, "%" PRId32, value);
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    bool written = fd >= 0 && write(fd, text, (size_t)length) == (ssize_t)length;
    if (fd >= 0 && close(fd) != 0)
        written = false;
    if (written)
        return 0;
    fputs("\nFile ", stderr);
    fputs(name, stderr);
    fputs(" can not be written", stderr);
    return -1;
}

int main(int argc, char *argv[])
{
    const char *outputNameStub = "INPUT";
    size_t stubLength = strlen(outputNameStub);

    int32_t matched = 0;
    int32_t badFile = 0;
    int32_t badValue = 0;
    int32_t valid = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;
    // Wide enough that no sum of 64-bit values from 2^31 files overflows, so
    // the average is always divided from the true sum.
    __int128 sum = 0;
    int32_t sumResult = 1;
    int32_t numberResult = -1;
    int status = 0;

    bool help = argc == 2 && strcmp(argv[1], "--help") == 0;
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        fputs("PrefixTallyReport " VALUEFILES_VERSION "\n", stdout);
        return 0;
    }

    // Printed before the argument is taken, so it shows the default length.
    if (!help)
        printf("\nstubLength=%zu\n", stubLength);

    // The prefix is the whole argument, blanks and all.
    if (argc > 1 && !help) {
        outputNameStub = argv[1];
        stubLength = strlen(outputNameStub);
    }

    fputs("\nUsage: PrefixTallyReport [FilePrefix ]"
          "\n                          FilePrefix = ", stdout);
    fputs(outputNameStub, stdout);
    fputs("\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM", stdout);
    if (help) {
        putchar('\n');
        return 0;
    }

    // Counting pass.  Note whether OUTPUT itself was counted: if it was not,
    // the copy this run creates must not be read back as input.
    DIR *dir = opendir(".");
    if (dir == nullptr) {
        fputs("\nThe working directory can not be listed\n", stderr);
        return 1;
    }
    bool outputMatches = strncmp("OUTPUT", outputNameStub, stubLength) == 0;
    bool outputCounted = false;
    for (const struct dirent *entry; (entry = readdir(dir)) != nullptr;) {
        if (strncmp(entry->d_name, outputNameStub, stubLength) != 0)
            continue;
        matched++;
        if (outputMatches && strcmp(entry->d_name, "OUTPUT") == 0)
            outputCounted = true;
    }
    bool skipOutput = outputMatches && !outputCounted;

    // Without its count in OUTPUT the run reads nothing further.
    if (intToFile(matched, "OUTPUT") != 0) {
        status = 1;
    } else {
        printf("\n     NUMBER of matched files=%" PRId32, matched);

        // Reading pass over a fresh listing, taken now that OUTPUT exists.
        // Each file is read as "%ld" reads it: blanks of any length, an
        // optional sign, digits, and whatever follows ignored.  A value past
        // 64 bits is clamped to the nearest 64-bit extreme, as the
        // conversion does.
        rewinddir(dir);
        for (const struct dirent *entry; (entry = readdir(dir)) != nullptr;) {
            const char *name = entry->d_name;
            if (strncmp(name, outputNameStub, stubLength) != 0)
                continue;
            if (skipOutput && strcmp(name, "OUTPUT") == 0)
                continue;
            // Non-blocking, so that a FIFO without a writer reads as empty
            // instead of stopping the run.
            int fd = open(name, O_RDONLY | O_NONBLOCK);
            if (fd < 0) {
                badFile++;
                continue;
            }
            enum { blanks, sign, digits, done } state = blanks;
            bool negative = false;
            uint64_t magnitude = 0;
            bool haveDigits = false;
            char buffer[4096];
            // A short read is the end of a regular file; it spares the read
            // that would only confirm the end.
            ssize_t length = (ssize_t)sizeof buffer;
            while (state != done && length == (ssize_t)sizeof buffer) {
                length = read(fd, buffer, sizeof buffer);
                for (ssize_t i = 0; i < length && state != done; i++) {
                    unsigned char c = (unsigned char)buffer[i];
                    if (state == blanks && isspace(c))
                        continue;
                    if (state == blanks && (c == '-' || c == '+')) {
                        negative = c == '-';
                        state = sign;
                    } else if (isdigit(c)) {
                        state = digits;
                        haveDigits = true;
                        // Saturates instead of wrapping; anything
                        // that large is clamped below anyway.
                        if (magnitude <= (UINT64_MAX - 9) / 10)
                            magnitude = magnitude * 10 + (uint64_t)(c - '0');
                        else
                            magnitude = UINT64_MAX;
                    } else {
                        state = done;
                    }
                }
            }
            close(fd);
            if (!haveDigits) {
                badValue++;
                continue;
            }
            uint64_t limit = negative ? UINT64_C(0x8000000000000000) : UINT64_C(0x7fffffffffffffff);
            if (magnitude > limit)
                magnitude = limit;
            int64_t value = (int64_t)(negative ? 0 - magnitude : magnitude);

            if (valid == 0 || value < minimum)
                minimum = value;
            if (valid == 0 || value > maximum)
                maximum = value;
            sum += value;
            valid++;
            // "\n[suffix] = value", composed from its end and written at
            // once: printf here took most of the run's user time.
            char line[sizeof entry->d_name + 32];
            char *start = line + sizeof line;
            const char *end = start;
            do {
                *--start = (char)('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (value < 0)
                *--start = '-';
            size_t suffixLength = strlen(name + stubLength);
            start -= 4;
            memcpy(start, "] = ", 4);
            start -= suffixLength;
            memcpy(start, name + stubLength, suffixLength);
            start -= 2;
            memcpy(start, "\n[", 2);
            fwrite(start, 1, (size_t)(end - start), stdout);
        }
    }
    closedir(dir);

    if (valid != 0) {
        sumResult = (int32_t)(uint32_t)(unsigned __int128)sum;
        numberResult = matched;
        int32_t average = (int32_t)(uint32_t)(unsigned __int128)(sum / valid);
        printf("\nStatistics:\n  All = %" PRId32 " BadFile = %" PRId32 " BadValue = %" PRId32
               " Min= %" PRId32 " Max= %" PRId32 " Avarage = %" PRId32 " Summ= %" PRId32 "\n",
               matched, badFile, badValue, (int32_t)(uint32_t)(uint64_t)minimum,
               (int32_t)(uint32_t)(uint64_t)maximum, average, sumResult);
    }

    if (intToFile(sumResult, "OUTPUTSUM") != 0)
        status = 1;
    if (intToFile(numberResult, "OUTPUTNUMBER") != 0)
        status = 1;
    return status;
}
