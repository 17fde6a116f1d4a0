/*
 * Walks /proc/self/fd to find descriptors that came through exec, and answers two questions about
 * a file from its device and inode. One walk notes the pipes, once, in a static array that later
 * questions search. The other runs afresh for each question, looking for an open directory that
 * holds a flock. Both hand the shared walk a callback that returns false to stop it early.
 */
#include "inherited.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "decimal.h"
#include "fileid.h"
#include "listing.h"
#include "proctext.h"

// Calls take(n, &status) for each inherited descriptor n with the status
// of its file, until take returns false.  False when the descriptors
// cannot be listed to the end.
template <typename Take> static bool eachInherited(Take take)
{
    Listing listing;
    if (!openListing(&listing, "/proc/self/fd"))
        return false;
    bool more = true;
    for (const struct dirent *entry; more && (entry = nextEntry(&listing)) != nullptr;) {
        int n;
        if (!descriptorNumber(entry->d_name, &n))
            continue;
        // Exec leaves close-on-exec clear on what it passes down, so a descriptor with the flag
        // set is taken as the run's own; one that is gone by now fails here and is skipped.
        int flags = fcntl(n, F_GETFD);
        struct stat status;
        if (flags < 0 || (flags & FD_CLOEXEC) != 0 || fstat(n, &status) != 0)
            continue;
        more = take(n, &status);
    }
    bool listed = !listing.failed;
    closeListing(&listing);
    return listed;
}

// The inherited pipes, noted at the first question.
enum PipesNoted : unsigned char { pipesNotYetNoted, pipesKnown, pipesUnknowable };
static PipesNoted pipesNoted = pipesNotYetNoted;
static FileId *pipes = nullptr;
static size_t pipeCount = 0;

static bool notePipes()
{
    size_t room = 0;
    bool kept = true;
    bool listed = eachInherited([&](int, const struct stat *status) {
        if (!S_ISFIFO(status->st_mode))
            return true;
        if (pipeCount == room) {
            // Room grows 8, 16, 32; if realloc fails, the old array stays valid and the walk
            // stops.
            room = room == 0 ? 8 : room * 2;
            void *more = realloc(pipes, room * sizeof *pipes);
            if (more == nullptr)
                return kept = false;
            pipes = static_cast<FileId *>(more);
        }
        pipes[pipeCount++] = fileIdOf(status);
        return true;
    });
    return listed && kept;
}

bool isInheritedPipe(const struct stat *status)
{
    if (pipesNoted == pipesNotYetNoted)
        pipesNoted = notePipes() ? pipesKnown : pipesUnknowable;
    // An incomplete list cannot prove a pipe is not inherited, so the answer is yes for whatever
    // is asked.
    if (pipesNoted == pipesUnknowable)
        return true;
    for (size_t i = 0; i < pipeCount; i++)
        if (sameFile(pipes[i], fileIdOf(status)))
            return true;
    return false;
}

// The flock that the open file of descriptor n holds, as Linux lists it
// in /proc/self/fdinfo/N.
static FlockHeld flockOf(int n)
{
    // The sizeof counts the terminator, which the first digit overwrites: descriptor 7 gives
    // /proc/self/fdinfo/7.
    char path[sizeof "/proc/self/fdinfo/" + decimalRoom] = "/proc/self/fdinfo/";
    *decimal(path + sizeof "/proc/self/fdinfo/" - 1, n) = '\0';
    int info = open(path, O_RDONLY | O_CLOEXEC);
    if (info < 0)
        return noFlock;
    FlockScan scan = flockScanStart;
    char bytes[512];
    // The scan carries its state across reads, so a line may straddle two chunks.
    for (ssize_t got; (got = read(info, bytes, sizeof bytes)) > 0;)
        if (scanFlock(&scan, bytes, (size_t)got))
            break;
    close(info);
    return flockFound(&scan);
}

FlockHeld inheritedLockOn(const struct stat *status)
{
    FlockHeld lock = noFlock;
    eachInherited([&](int n, const struct stat *held) {
        if (S_ISDIR(held->st_mode) && sameFile(fileIdOf(held), fileIdOf(status)))
            lock = flockOf(n);
        // Several descriptors may have the directory open; the walk goes on past those without a
        // flock.
        return lock == noFlock;
    });
    return lock;
}
