#pragma once

#include "core/chain/DeliveryCase.h"
#include "core/chain/LandingRules.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** How a curve-4 source lands before any pass runs: the split of the distance to the target into
    a gain and a limiter push on the peaks. */
struct LandingPlan
{
    std::uint8_t planned = 0;    ///< 1 when the source lands by this plan instead of being mastered
    std::uint8_t overBudget = 0; ///< an as-is landing would need more push and gain than allowed
    DeliveryCase kind = DeliveryCase::none;
    double gainDb = 0.0;
    double pushDb = 0.0;         ///< the limiter push on the peaks
    double extraDb = 0.0;        ///< a quiet landing: the push given up to gain; an as-is one: the push it needs
    std::uint8_t quiet = 0;      ///< a quiet landing (the target is a ceiling)
};

/** Plans the landing of a source of integrated loudness `sourceLufs` and true peak `sourcePeakDb`
    under `ceilingDbtp`, the limiter aiming at `aimDbtp`. Nothing is planned for a non-finite
    argument, for rules without a level to land on, or for a source quieter than an as-is
    landing. */
LandingPlan planLanding (const LandingRules& rules, double sourceLufs, double sourcePeakDb, double ceilingDbtp,
                         double aimDbtp) noexcept;

/** The notes of a landing plan, in order. */
struct LandingNotes
{
    std::array<EngineMessage, 2> messages {};
    std::uint8_t count = 0;
};

/** The notes a plan gives: 630 for an as-is landing over its budget; 631, and 632 when the limiter
    held part of the need back, for a quiet landing that changes the level; 627, 628 or 629 for any
    other planned landing; nothing otherwise. */
LandingNotes landingPlanNotes (const LandingRules& rules, const LandingPlan& plan) noexcept;

/** 627 "rule4AsIs" (at) for kind 1; else 629 "rule4AsIsPeaksGain" (at, limiter, gain) when the
    gain is at most -0.05 dB, else 628 "rule4AsIsPeaks" (at, limiter). */
EngineMessage landingNote627 (double atLufs, DeliveryCase kind, double limiterDb, double gainDb) noexcept;

/** 630 "rule4AsIsTooHot" (at, over). */
EngineMessage landingNote630 (double atLufs, double overDb) noexcept;

/** 631 "rule4Quiet" (target, gain, limiter). */
EngineMessage landingNote631 (double targetLufs, double gainDb, double limiterDb) noexcept;

/** 632 "rule4QuietHeld" (limiter, under). */
EngineMessage landingNote632 (double limiterDb, double underLu) noexcept;
} // namespace vantrel::session
