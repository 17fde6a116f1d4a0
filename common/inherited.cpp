#include "inherited.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
struct FileId {
    dev_t device;
    ino_t inode;
};
}  // namespace

static bool sameFile(const struct stat *one, const struct stat *another)
{
    return one->st_dev == another->st_dev && one->st_ino == another->st_ino;
}

// Calls take(n, &status) for each inherited descriptor n with the status
// of its file, until take returns false.  False when the
// descriptors cannot be listed to the end.
template <typename Take> static bool eachInherited(Take take)
{
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return false;
    bool listed = true;
    for (;;) {
        errno = 0;
        const struct dirent *entry = readdir(dir);
        if (entry == nullptr) {
            listed = errno == 0;
            break;
        }
        char *end;
        long n = strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name || n < 0 || n > INT_MAX)
            continue;
        int flags = fcntl((int)n, F_GETFD);
        struct stat status;
        if (flags < 0 || (flags & FD_CLOEXEC) != 0 || fstat((int)n, &status) != 0)
            continue;
        if (!take((int)n, &status))
            break;
    }
    closedir(dir);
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
            room = room == 0 ? 8 : room * 2;
            void *more = realloc(pipes, room * sizeof *pipes);
            if (more == nullptr)
                return kept = false;
            pipes = static_cast<FileId *>(more);
        }
        pipes[pipeCount++] = { status->st_dev, status->st_ino };
        return true;
    });
    return listed && kept;
}

bool isInheritedPipe(const struct stat *status)
{
    if (pipesNoted == pipesNotYetNoted)
        pipesNoted = notePipes() ? pipesKnown : pipesUnknowable;
    if (pipesNoted == pipesUnknowable)
        return true;
    for (size_t i = 0; i < pipeCount; i++)
        if (pipes[i].device == status->st_dev && pipes[i].inode == status->st_ino)
            return true;
    return false;
}

// The flock that the open file of descriptor n holds: Linux lists the
// locks of a descriptor's open file in /proc/self/fdinfo/N, one line each,
// "lock:\t1: FLOCK  ADVISORY  WRITE ..." for an exclusive one, "READ" for a
// shared one.
static InheritedLock flockOf(int n)
{
    char path[40];
    snprintf(path, sizeof path, "/proc/self/fdinfo/%d", n);
    FILE *info = fopen(path, "re");
    if (info == nullptr)
        return noInheritedLock;
    // A line longer than the buffer is read in pieces; a lock line is
    // known by its start, which begins a piece after a line feed.
    char line[256];
    InheritedLock lock = noInheritedLock;
    bool lineStart = true;
    while (lock == noInheritedLock && fgets(line, sizeof line, info) != nullptr) {
        if (lineStart && strncmp(line, "lock:", 5) == 0 && strstr(line, " FLOCK ") != nullptr)
            lock = strstr(line, " WRITE ") != nullptr ? inheritedExclusiveLock : inheritedSharedLock;
        lineStart = strchr(line, '\n') != nullptr;
    }
    fclose(info);
    return lock;
}

InheritedLock inheritedLockOn(const struct stat *status)
{
    InheritedLock lock = noInheritedLock;
    eachInherited([&](int n, const struct stat *held) {
        if (S_ISDIR(held->st_mode) && sameFile(held, status))
            lock = flockOf(n);
        return lock == noInheritedLock;
    });
    return lock;
}
