#include "lock.h"

#include <errno.h>
#include <time.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "inherited.h"
#include "opening.h"

enum LockState : unsigned char { locked, lockHeld, lockRefused, lockCovered, lockShared };

// Takes an exclusive lock on fd, waiting up to about two seconds, in naps
// that grow, for whoever holds it.  caller, where given, is asked once the
// lock is found held: the lock that the run's caller holds on fd's file.
static LockState lockExclusively(int fd, FlockHeld (*caller)(int fd))
{
    long waited = 0;
    for (long pause = 1; flock(fd, LOCK_EX | LOCK_NB) != 0;) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return lockRefused;
        FlockHeld callers = waited == 0 && caller != nullptr ? caller(fd) : noFlock;
        if (callers != noFlock)
            return callers == exclusiveFlock ? lockCovered : lockShared;
        if (waited >= 2000)
            return lockHeld;
        struct timespec nap = { 0, pause * 1000000L };
        nanosleep(&nap, nullptr);
        waited += pause;
        pause = pause < 64 ? pause * 2 : 64;
    }
    return locked;
}

bool lockBriefly(int fd)
{
    if (lockExclusively(fd, nullptr) != lockHeld)
        return true;
    errno = EWOULDBLOCK;
    return false;
}

// The lock that the run's caller holds on the directory of fd.
static FlockHeld callersLock(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 ? inheritedLockOn(&status) : noFlock;
}

bool claimWorkingDirectory()
{
    // Kept open to the end of the run, which releases the lock.
    int fd = openName(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    LockState state = lockExclusively(fd, callersLock);
    if (state == locked)
        return true;
    close(fd);
    if (state == lockHeld)
        errText("\nThe working directory is in use by another run\n");
    else if (state == lockShared)
        errText("\nThe working directory is locked shared by the caller: a run needs it alone\n");
    return state != lockHeld && state != lockShared;
}
