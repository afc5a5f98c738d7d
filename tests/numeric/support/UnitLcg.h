#pragma once

#include <cstdint>

/** A small deterministic generator of values in [-1, 1), so that a test on random data repeats
    its failure: one state per seed, the same sequence on every machine. */
struct UnitLcg
{
    std::uint64_t state;

    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double> (state >> 11) * 0x1p-53 * 2.0 - 1.0;
    }
};
