// spawnValues' generator against the C library's srandom()/random(), which
// glibc implements as the GNU generator with its default state of 128
// bytes.  Every draw over a long run must be the same, for the edge seeds
// and for fresh ones.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "gnuRandom.h"
#include "harness.h"

namespace {

constexpr int kDraws = 50000;

TEST(GnuRandom, DrawsAsTheGnuCLibraryDoes)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "this C library's random() is not the GNU generator";
#else
    // 0 seeds like 1; -1, the smallest and the largest 32-bit values pass
    // through the seeding's signed arithmetic at its edges.
    std::vector<uint32_t> seeds = {0, 1, 0xffffffffu, 42, 760956975, 0x80000000u, 0x7fffffffu, 127773, 2147483646};
    for (uint64_t seed : harness::testSeeds({})) {
        std::mt19937 fresh(static_cast<uint32_t>(seed));
        for (int i = 0; i < 3; i++) {
            seeds.push_back(fresh());
            std::printf("fresh generator seed %lu\n", static_cast<unsigned long>(seeds.back()));
        }
    }
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GnuRandom generator;
        seedGnuRandom(&generator, seed);
        srandom(seed);
        for (int n = 0; n < kDraws; n++) {
            long expected = random();
            int32_t drawn = drawGnuRandom(&generator);
            if (drawn != expected)
                FAIL() << "draw " << n << ": " << drawn << ", the C library's " << expected;
        }
    }
#endif
}

}  // namespace
