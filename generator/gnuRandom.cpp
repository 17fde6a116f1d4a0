#include "gnuRandom.h"

static const unsigned degree = 31;
static const unsigned separation = 3;

void seedGnuRandom(GnuRandom *generator, uint32_t seed)
{
    // The first word is the seed's 32 bits, the others follow by
    // x[i] = 16807 * x[i-1] mod (2^31 - 1), with x[0] taken as signed and
    // a negative remainder lifted by the modulus, as the C library does.
    int64_t word = (int32_t)(seed == 0 ? 1 : seed);
    generator->words[0] = (uint32_t)word;
    for (unsigned i = 1; i < degree; i++) {
        // Truncating division, as the C library's 32-bit arithmetic has it.
        int64_t high = word / 127773;
        int64_t low = word % 127773;
        word = 16807 * low - 2836 * high;
        if (word < 0)
            word += 2147483647;
        generator->words[i] = (uint32_t)word;
    }
    // The words count as the sequence 3, 4, ..., 30, 0, 1, 2, so the
    // fourth is the oldest.
    generator->oldest = separation;
    // The first ten rounds are thrown away.
    for (unsigned i = 0; i < 10 * degree; i++)
        drawGnuRandom(generator);
}

int32_t drawGnuRandom(GnuRandom *generator)
{
    unsigned oldest = generator->oldest;
    uint32_t sum = generator->words[oldest] + generator->words[(oldest + degree - separation) % degree];
    generator->words[oldest] = sum;
    generator->oldest = (oldest + 1) % degree;
    return (int32_t)(sum >> 1);
}
