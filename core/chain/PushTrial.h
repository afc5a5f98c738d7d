#pragma once

#include "core/chain/CeilingApproachPlan.h"

#include <cstdint>

namespace vantrel::session
{
/** The limiter-push search that runs on top of an accepted landing gain: which trial the next
    pass runs with and what the pump model and the room under the ceiling allow. Cleared with the
    engine run. */
struct PushTrialState
{
    double trialDb = LandingRules::nan;          ///< the value the next pass is run with
    double acceptedGainDb = LandingRules::nan;
    double acceptedLoudness = LandingRules::nan;
    double modelCapDb = LandingRules::nan;       ///< the largest push the pump model allows
    double overRoomDb = 0.0;                     ///< the part of the push the ceiling room took away
    double secondCapDb = LandingRules::nan;
    double fillDb = 0.0;                         ///< the push the fill approach added
    bool halfStepTried = false;
    std::uint8_t peakOver = 0;
    std::uint8_t retried = 0;
    std::uint8_t modelBuilt = 0;
    std::int32_t retryCount = 0;
};

/** One step of the push search after a pass run at `gainDb` that measured `loudness`, with
    `passValue` the pass value compared against the plan's over limit, `confirm` the engine's
    acceptance of the pass and `levelLufs` the level the room under the ceiling is measured from.
    Gives the next trial, or NaN when the search is done; `accepted` becomes 1 when this pass
    was accepted. */
double pushTrialStep (const CeilingApproachPlan& plan, PushTrialState& state, double gainDb, double loudness, double passValue,
                      bool confirm, std::uint8_t& accepted, double levelLufs) noexcept;
} // namespace vantrel::session
