#include "proctext.h"

#include <limits.h>

bool descriptorNumber(const char *name, int *fd)
{
    if (*name == '\0')
        return false;
    int n = 0;
    for (; *name != '\0'; name++) {
        if (*name < '0' || *name > '9' || n > (INT_MAX - (*name - '0')) / 10)
            return false;
        n = n * 10 + (*name - '0');
    }
    *fd = n;
    return true;
}

static const char *const flockWords[3] = { "lock:", "FLOCK", "WRITE" };

static void endToken(FlockScan *scan)
{
    if (scan->at > 0) {
        for (int w = 0; w < 3; w++) {
            bool whole = scan->alive[w] && flockWords[w][scan->at] == '\0';
            // "lock:" counts only as the line's first token.
            if (whole && (w != 0 || scan->token == 0))
                scan->seen[w] = true;
        }
        scan->token++;
    }
    scan->at = 0;
    for (bool &alive : scan->alive)
        alive = true;
}

static void endLine(FlockScan *scan)
{
    endToken(scan);
    if (scan->held == noFlock && scan->seen[0] && scan->seen[1])
        scan->held = scan->seen[2] ? exclusiveFlock : sharedFlock;
    scan->token = 0;
    for (bool &seen : scan->seen)
        seen = false;
}

bool scanFlock(FlockScan *scan, const char *bytes, size_t length)
{
    for (size_t i = 0; i < length && scan->held == noFlock; i++) {
        char c = bytes[i];
        if (c == '\n') {
            endLine(scan);
        } else if (c == ' ' || c == '\t') {
            endToken(scan);
        } else {
            // A word's end is never matched, not even by a NUL byte.
            for (int w = 0; w < 3; w++)
                scan->alive[w] = scan->alive[w] && flockWords[w][scan->at] != '\0'
                    && flockWords[w][scan->at] == c;
            // Past every word's length nothing can match: the count stops
            // growing, so that no token's length can overflow it.
            if (scan->alive[0] || scan->alive[1] || scan->alive[2] || scan->at == 0)
                scan->at++;
        }
    }
    return scan->held != noFlock;
}

FlockHeld flockFound(FlockScan *scan)
{
    endLine(scan);
    return scan->held;
}
