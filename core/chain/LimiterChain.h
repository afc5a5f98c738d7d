#pragma once

#include "core/chain/ChainSettings.h"
#include "core/chain/LimiterStage.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/tuning/FrozenDoc.h"

#include <cstdint>

namespace vantrel::session
{
/** The remainder of the source's needles above which the peak clipper stays out of the chain:
    what is left after the cut would be clipped hard, so the limiter takes it alone. */
inline constexpr double clipperRemainderLimitDb = 12.0;

/** The dither seed a tuning node holds: a string of exactly 16 characters 0-9 and a-f, read
    most significant digit first. Any other node stops the program. */
std::uint64_t readDitherSeed (NodeRef seed) noexcept;

/** Writes the limiter, peak-clipper and dither fields of the chain's stage settings from the
    limiter stage and dither decision of the session's target and source. The ceiling written is
    the stage's own; the plan builder takes the margin off later. A missing or ill-formed
    required tuning key stops the program; "dither.autoBlank" counts as false unless it is a
    boolean. */
void writeLimiterChain (const SessionTuning& tuning, const StageLayers& stages, ChainSettings& chain) noexcept;
} // namespace vantrel::session
