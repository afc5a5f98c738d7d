#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The seed of the dither noise that the built-in tuning's dither.seed holds. */
inline constexpr std::uint64_t builtInDitherSeed = 0x853c49e6748fea9bull;

/** The dither stage's settings as a chain carries them, with the plan's defaults. */
struct DitherSettings
{
    std::int32_t bits = 24;                   ///< output bit depth; 32 or more passes samples unchanged
    std::int32_t shaping = 1;                 ///< noise shaping: 0 none, 1 two-tap, 2 nine-tap
    std::uint64_t seed = builtInDitherSeed;   ///< of the channel generators
    std::uint8_t autoBlank = 1;               ///< pass long silence as exact zeros
    std::int32_t autoBlankSamples = 4096;     ///< zero samples in a row after which the output is blanked
};
} // namespace vantrel::session
