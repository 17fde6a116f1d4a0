// What the programs read of the text Linux shows in /proc, as pure
// functions fed bytes: a descriptor's number from a name in /proc/self/fd,
// and the flock that /proc/self/fdinfo/N lists for the descriptor's open
// file.  The files that make the system calls keep only the calls.
#pragma once

#include <stddef.h>

// The descriptor a name of /proc/self/fd stands for: decimal digits alone,
// up to INT_MAX.  False for any other name ("." and "..", say).
bool descriptorNumber(const char *name, int *fd);

// The flock in /proc/self/fdinfo/N, fed in chunks of any size, so that no
// line needs a buffer: the first line whose first token is "lock:" and
// that has a token "FLOCK" tells it, exclusive where that line has a token
// "WRITE", else shared ("lock:\t1: FLOCK  ADVISORY  WRITE 5 08:01:2 0 EOF").
// Tokens are parted by blanks and tabs.
enum FlockHeld : unsigned char { noFlock, sharedFlock, exclusiveFlock };
struct FlockScan {
    size_t token;       // the current token's place in its line, 0 first
    size_t at;          // bytes of the current token so far
    bool alive[3];      // the token so far is a prefix of "lock:", "FLOCK", "WRITE"
    bool seen[3];       // the line had such a token (the first, for "lock:")
    FlockHeld held;
};
inline constexpr FlockScan flockScanStart = {0, 0, {true, true, true}, {}, noFlock};

// Feeds bytes to scan; true once a lock line was found, so that no further
// bytes can change scan.held.
bool scanFlock(FlockScan *scan, const char *bytes, size_t length);

// Ends the scan at the end of the text, whose last line may lack a line
// feed; returns what it found.
FlockHeld flockFound(FlockScan *scan);
