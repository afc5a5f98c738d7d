#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tamblet::brimvale::files
{
/** The dither's uniform numbers: a 48-bit linear congruential generator, seed ← (seed ×
    25214903917 + 11) mod 2^48, each value the seed's bits 16 to 47 over 2^32, at most 0.9999999.
    Seeded alike, it gives the same numbers on every machine. */
struct DitherRandom
{
    std::uint64_t seed = 0x5eed;

    /** The next value in [0, 0.9999999]. */
    double next() noexcept;
};

// Not the engine's Dither (core/engine): a file write rounds a finished master once, with plain
// TPDF from one fixed-seed 48-bit stream through every channel and block so that the same samples
// always make the same file, where the engine's dither shapes its noise per channel inside the
// passes whose bits its results are pinned to.
/** Turns one write's float samples into the integers of its depth: scaled, with triangular dither
    of ±1 step when asked, rounded (halves away from zero) and clamped to the depth's range, then
    left-justified in 32 bits as the format writers take them. One quantizer serves a whole file,
    so its dither goes on from block to block and channel to channel. */
struct Quantizer
{
    /** Seeded with 0x5eed, so that every write of the same samples is the same file. */
    Quantizer (int bits, bool dither) noexcept;

    /** The integer width being written, 1 to 32. */
    int bits = 16;
    /** 2^(bits − 1). */
    double scale = 32768.0;
    bool dither = false;
    DitherRandom random;

    /** True when every sample of every channel lies within 1e-6 steps of the depth's grid: such
        samples are written without new noise. Not-a-number samples never lie on it. */
    static bool exact (std::span<const std::vector<float>> channels, int bits) noexcept;

    /** Quantizes `count` samples from `in` into `out`. A sample that is not a number is written
        as 0, an infinite one as the end of the range it points to. */
    void run (const float* in, std::int32_t* out, int count) noexcept;
};
} // namespace tamblet::brimvale::files
