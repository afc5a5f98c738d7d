#pragma once

#include "core/chain/LandingSearch.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The landing of a curve-4 approach: the search plan and state that choose each render's input
    gain from the renders measured so far, and the gain it chose once it ended. */
struct ApproachLanding
{
    static constexpr int mostRows = 128;

    CeilingApproachPlan plan;
    SearchState search;
    std::array<double, mostRows> corrections {};   ///< a render's loudness is its level: no correction
    std::uint8_t resultPresent = 0;                ///< the search ended with a gain
    double chosenGainDb = std::numeric_limits<double>::quiet_NaN();
};

/** The input gain of the next render after `count` rows (their gains, gated loudness and impact
    values), or NaN when the approach has ended; the chosen gain is then in `landing` when the
    search found one. The renders climb and close in on the plan's ceiling as the pass engine's
    landing search does (bisect, secant, aimed or hybrid probes). A count outside 0..128 or
    missing rows end the approach without a result. The impact values are not weighed by this
    landing: the loudness alone decides where the ceiling lies. */
double planApproachGain (ApproachLanding& landing, const double* gains, const double* loudness, std::int32_t count,
                         const double* impact) noexcept;
} // namespace vantrel::session
