#pragma once

#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/tuning/sections/DitherTuning.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** Whether a master is dithered, who decided, and its noise shaping. */
struct DitherDecision
{
    std::int32_t bitDepth = 0;        ///< the target row's "bitDepth"
    bool applies = false;             ///< dither suits the bit depth and the stage is offered
    bool on = false;                  ///< applies and the effective tick is on
    bool offByHand = false;           ///< applies, but the hand tick is off
    bool handWithoutEffect = false;   ///< a hand tick, either way, where dither does not apply
    config::DitherShaping shaping = config::DitherShaping::none;
};

/** The dither stage for the session's target under these stage values. "dither.shaping" must be
    a string and "dither.shapingUpToBits" an integer, or the program stops. */
DitherDecision decideDither (const SessionTuning& tuning, const StageLayers& stages) noexcept;

/** The noise shaping for a bit depth: none above shapingUpToBits or for the name "none",
    weighted for exactly "weighted", psycho for any other name. */
config::DitherShaping ditherShapingFor (std::string_view shaping, std::int32_t shapingUpToBits, std::int32_t bitDepth) noexcept;
} // namespace vantrel::session
