#pragma once

#include "core/tuning/Binder.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::session::config
{
/** The noise shaping of the dither stage. */
enum class DitherShaping : std::uint8_t { none = 0, weighted = 1, psycho = 2 };

/** The dither stage. */
struct DitherTuning
{
    std::int32_t onUpToBits = 0;                      ///< dither is on up to this bit depth
    DitherShaping shaping = DitherShaping::weighted;
    std::int32_t shapingUpToBits = 0;                 ///< shaping is used up to this bit depth
    std::uint64_t seed = 0;                           ///< of the dither noise
    bool autoBlank = false;
    std::int32_t autoBlankSamples = 0;
};

/** A seed written as exactly 16 lower-case hexadecimal digits, most significant first; absent
    for any other text. */
std::optional<std::uint64_t> ditherSeedOf (std::string_view text) noexcept;

/** Reads the dither table; the seed is written as 16 lower-case hexadecimal digits. */
void bindDither (Binder& section, DitherTuning& out);
} // namespace vantrel::session::config
