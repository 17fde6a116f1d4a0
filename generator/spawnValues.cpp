// spawnValues: replace the RANDOMS_ value files of the working directory
// with a fresh, seeded run of pseudo-random integers.
//
// usage: spawnValues [number [seed value [ range [shift] ] ] ]
//        spawnValues --help | --version

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // "--help" holds no number, so it leaves every setting at its default
    // and the usage block below shows them.
    bool help = argc == 2 && strcmp(argv[1], "--help") == 0;
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        fputs("spawnValues " VALUEFILES_VERSION "\n", stdout);
        return 0;
    }

    static const char prefix[] = "RANDOMS_";
    const size_t prefixLength = sizeof prefix - 1;

    int32_t number = 5;
    int32_t seed = 760956975;
    int32_t range = 100;
    int32_t shift = 1;

    // Each of the first four arguments is read as "%d" reads it: blanks, an
    // optional sign, digits; anything after the number is ignored and an
    // argument without a number keeps its default.  A number that does not
    // fit in 32 bits has no meaning here, so it is refused.
    int32_t *settings[] = { &number, &seed, &range, &shift };
    for (int i = 1; i < argc && i <= 4; i++) {
        const char *p = argv[i];
        while (isspace((unsigned char)*p))
            p++;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            p++;
        if (!isdigit((unsigned char)*p))
            continue;
        // The magnitude stops growing once it is past the span, so it
        // cannot overflow however many digits follow.
        uint64_t magnitude = 0;
        for (; isdigit((unsigned char)*p); p++)
            if (magnitude <= UINT64_C(0x80000000))
                magnitude = magnitude * 10 + (uint64_t)(*p - '0');
        if (magnitude > (negative ? UINT64_C(0x80000000) : UINT64_C(0x7fffffff))) {
            fputs("\nArgument ", stderr);
            fputs(argv[i], stderr);
            fputs(" is outside the signed 32-bit span\n", stderr);
            return 1;
        }
        uint32_t bits = (uint32_t)magnitude;
        *settings[i - 1] = (int32_t)(negative ? 0u - bits : bits);
    }
    // A negative count means as many files; -2147483648 has no positive
    // counterpart and stays, so the loop below writes nothing.
    if (number < 0 && number != INT32_MIN)
        number = -number;

    printf("\nUsage: spawnValues [number [seed value [ range [shift] ] ] ]"
           "\n                    number = %" PRId32
           "\n                            seed   = %" PRId32
           "\n                                         range =%" PRId32
           "\n                                                shift =%" PRId32
           "\n",
           number, seed, range, shift);
    if (help)
        return 0;

    // Every value is taken modulo range; refuse 0 before anything changes.
    if (range == 0) {
        fputs("\nrange = 0 would divide by zero: nothing is removed or written\n", stderr);
        return 1;
    }

    srandom((unsigned int)seed);

    int status = 0;

    // Clean-up pass: remove every earlier RANDOMS_ entry so that only this
    // run's files are left under the prefix.
    DIR *dir = opendir(".");
    if (dir == nullptr) {
        fputs("\nThe working directory can not be listed\n", stderr);
        return 1;
    }
    int removed = 0;
    for (const struct dirent *entry; (entry = readdir(dir)) != nullptr;) {
        if (strncmp(entry->d_name, prefix, prefixLength) != 0)
            continue;
        printf("\ndelete old:     %s", entry->d_name);
        if (unlink(entry->d_name) == 0) {
            removed++;
        } else {
            // A stale entry left under the prefix would be read with this
            // run's files, so the run fails.
            fputs("\nEntry ", stderr);
            fputs(entry->d_name, stderr);
            fputs(" can not be removed", stderr);
            status = 1;
        }
    }
    closedir(dir);
    if (removed > 0)
        printf("\n Deleted %d found files with the prfeix %s before generation\n", removed, prefix);

    // Generation: one value file per index.  A number is drawn only for a
    // file that opened, so a file that fails to open shifts the later values
    // by one index, while one that fails to be written keeps them in place.
    char name[sizeof prefix + 11];
    for (int32_t k = 0; k < number; k++) {
        snprintf(name, sizeof name, "%s%" PRId32, prefix, k);
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) {
            fputs("\nFile ", stderr);
            fputs(name, stderr);
            fputs(" can not be opened", stderr);
            status = 1;
            continue;
        }
        // random() is never negative, so the 64-bit remainder lies between
        // 0 and |range| - 1 and adding shift cannot overflow; the file gets
        // the low 32 bits.
        int64_t wide = (int64_t)random() % (int64_t)range + (int64_t)shift;
        int32_t value = (int32_t)(uint32_t)(uint64_t)wide;
        char text[12];
        int length = snprintf(text, sizeof text, "%" PRId32, value);
        bool written = write(fd, text, (size_t)length) == (ssize_t)length;
        if (close(fd) != 0)
            written = false;
        if (!written) {
            fputs("\nFile ", stderr);
            fputs(name, stderr);
            fputs(" can not be written", stderr);
            status = 1;
            continue;
        }
        printf("\n%s -> %" PRId32, name, value);
    }
    putchar('\n');
    return status;
}
