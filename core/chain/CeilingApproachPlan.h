#pragma once

#include "core/chain/LandingRules.h"

#include <cstdint>

namespace vantrel::session
{
/** What the pass engine's rule-4 landing search works with, taken over from the landing rules:
    how it climbs pass by pass, where it stops and how it closes in on the loudness ceiling. */
struct CeilingApproachPlan
{
    double lambda = LandingRules::nan;       ///< least loudness per dB of gain that keeps the search climbing
    double gainOffsetDb = 1.0;               ///< subtracted from the final gain
    double stepDb = 1.0;                     ///< gain step per pass
    double halfStepDb = 0.5;                 ///< the one extra trial step
    double overLimit = 15.0;                 ///< a pass value above it marks the pass as over
    double maxGainDb = 60.0;                 ///< the search never gains beyond it
    double slopeMin = LandingRules::nan;     ///< slope threshold of the push search
    double floorLufs = -14.0;
    double limiterPushDb = LandingRules::nan;
    double pumpCapDb = LandingRules::nan;
    double ceilingLufs = LandingRules::nan;
    double levelOffset = 0.0;                ///< added to every pass level
    std::uint8_t flagA = 1;
    std::uint8_t bypass = 0;                 ///< the search ends at once with gain 0
    config::CeilingApproach approach = config::CeilingApproach::whole;
    std::int32_t approachProbes = 0;
    double approachWithinLu = 0.05;
    double fixedGainDb = LandingRules::nan;  ///< when a number, the search returns it at once
};

/** The gain that lifts a source to the rules' floor: floorLufs - level when the level lies below
    the floor or a rule was read, else 0. */
double floorGain (const LandingRules& rules, double levelLufs) noexcept;

/** The search plan of a landing that starts at gain `startGainDb` (the master plan passes the
    floor gain of the source's loudness). */
CeilingApproachPlan ceilingApproachPlan (const LandingRules& rules, double startGainDb) noexcept;

/** True when the plan closes in on its ceiling by probes: a bisect, secant, aimed or hybrid
    approach with probes to spend and a finite ceiling. */
bool approachActive (const CeilingApproachPlan& plan) noexcept;
} // namespace vantrel::session
