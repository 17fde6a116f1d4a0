/*
 * The system-call floor of the directory programs: the least work that
 * writes or reads one value file per entry.  Only opendir/readdir, open,
 * fstat and read (to the end of the file: a size can lag behind what a
 * file holds) or write, close and unlink; no output.
 *
 *   floor write COUNT       remove the RANDOMS_ entries, write RANDOMS_0..COUNT-1
 *   floor read PREFIX       read every entry whose name begins with PREFIX
 *   floor count-read PREFIX count those entries in a listing of their own
 *                           first, as a report that prints the count before
 *                           the values must
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    int writing = strcmp(argv[1], "write") == 0;
    const char *prefix = writing ? "RANDOMS_" : argv[2];
    size_t length = strlen(prefix);

    DIR *dir = opendir(".");
    if (dir == NULL)
        return 1;
    long sum = 0;
    if (strcmp(argv[1], "count-read") == 0) {
        for (struct dirent *entry; (entry = readdir(dir)) != NULL;)
            sum += strncmp(entry->d_name, prefix, length) == 0;
        rewinddir(dir);
    }
    for (struct dirent *entry; (entry = readdir(dir)) != NULL;) {
        if (strncmp(entry->d_name, prefix, length) != 0)
            continue;
        if (writing) {
            unlink(entry->d_name);
            continue;
        }
        /* Look, then read to the end: a short read is not the end of a
           file, and neither is its size. */
        char buffer[64];
        int fd = open(entry->d_name, O_RDONLY);
        if (fd < 0)
            continue;
        struct stat status;
        if (fstat(fd, &status) != 0) {
            close(fd);
            continue;
        }
        size_t length = 0;
        for (ssize_t n; length < sizeof buffer - 1 &&
                        (n = read(fd, buffer + length, sizeof buffer - 1 - length)) > 0;)
            length += (size_t)n;
        close(fd);
        buffer[length] = '\0';
        sum += strtol(buffer, NULL, 10);
    }
    closedir(dir);

    if (writing) {
        long count = strtol(argv[2], NULL, 10);
        for (long k = 0; k < count; k++) {
            char name[32];
            snprintf(name, sizeof name, "RANDOMS_%ld", k);
            int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0)
                return 1;
            char text[16];
            int n = snprintf(text, sizeof text, "%ld", k % 100 + 1);
            if (write(fd, text, (size_t)n) != n)
                return 1;
            close(fd);
        }
    }
    return sum == 42;  /* keeps the reads from being optimised away */
}
