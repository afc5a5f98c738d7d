#pragma once

#include "core/chain/CeilingApproachPlan.h"

#include <cstdint>

namespace vantrel::session
{
/** The rule-4 landing search of one master run, owned by the pass engine. Levels are pass levels:
    the pass's loudness less its correction plus the plan's level offset. */
struct SearchState
{
    double gainDb = 0.0;          ///< the result; while climbing, the gain the search falls back to
    double resultDb = 0.0;        ///< the result less the plan's gain offset
    bool halfStepTried = false;
    std::uint8_t stoppedAtMax = 0;
    std::uint8_t done = 0;
    std::uint8_t bracketed = 0;   ///< a pass was over the ceiling
    double overByLu = 0.0;
    std::uint8_t bracketing = 0;
    std::uint8_t sameSide = 0;    ///< the last two passes fell on the same side of the ceiling
    std::int32_t probeCount = 0;
    std::int32_t side = 0;        ///< -1 at or below the ceiling, +1 above
    double loGainDb = 0.0;
    double loLevel = 0.0;
    double hiGainDb = 0.0;
    double hiLevel = 0.0;
    double bestGainDb = 0.0;      ///< the highest level not above the ceiling
    double bestLevel = 0.0;
    double targetLevel = 0.0;     ///< the level the probes aim at
};

/** The next probe between the bracket's low and high pass by the plan's approach (bisect the
    middle, secant and aimed the secant, hybrid the secant unless the last two passes fell on one
    side or the secant leaves the bracket), or NaN when it would not lie strictly inside. */
double nextProbe (const CeilingApproachPlan& plan, const SearchState& state) noexcept;

/** Opens the bracket between pass `lo` (not over the ceiling) and pass `hi` (the latest, over it)
    and gives the first probe, or NaN when the approach probes nothing or a hybrid approach is
    already within reach of the ceiling. */
double openBracket (const CeilingApproachPlan& plan, const double* gains, const double* levels, const double* corrections,
                    std::int32_t lo, std::int32_t hi, SearchState& state) noexcept;

/** After `passCount` passes (their gains, loudness readings and corrections; corrections may be
    null), the gain of the next pass, or NaN when the search is done and its result is in `state`.
    The search climbs by the plan's step while each dB buys at least lambda, tries one half step
    when it stops buying, closes in on the ceiling by probes once a pass lands over it, and never
    asks for a gain beyond `maxGainDb`. */
double landingSearchStep (const CeilingApproachPlan& plan, const double* gains, const double* levels, std::int32_t passCount,
                          SearchState& state, const double* corrections) noexcept;
} // namespace vantrel::session
