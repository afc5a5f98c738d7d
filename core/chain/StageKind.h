#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The nine stages of the mastering chain, in chain order; a stage's bit in a stage mask is
    1 << kind. */
enum class StageKind : std::uint8_t
{
    hpf = 0,
    monoBass = 1,
    glue = 2,
    saturation = 3,
    tilt = 4,
    limiter = 5,
    dither = 6,
    low = 7,
    bands = 8
};

/** Stages in the chain. */
inline constexpr int stageKindCount = 9;
} // namespace vantrel::session
