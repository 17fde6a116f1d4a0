// The GNU C library's random() with its default state of 128 bytes,
// reproduced here so that a seed gives the same values on every C library:
// an additive feedback generator over 31 words, x[i] = x[i-3] + x[i-31]
// modulo 2^32, each draw the new word without its lowest bit.
#pragma once

#include <stdint.h>

struct GnuRandom {
    uint32_t words[31];
    unsigned oldest;    // where x[i-31] is, which x[i] replaces
};

// srandom(seed): a seed of 0 seeds like 1.
void seedGnuRandom(GnuRandom *generator, uint32_t seed);

// random(): the next draw, from 0 to 2^31 - 1.
int32_t drawGnuRandom(GnuRandom *generator);
