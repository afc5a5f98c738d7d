/*
 * Runs one step of the landing search per call and latches its outcome in the landing. The caller
 * renders at each returned gain, appends the measured row and calls again until NaN comes back;
 * resultPresent then tells a found gain from none.
 */
#include "core/chain/ApproachLanding.h"

#include <cmath>

namespace vantrel::session
{
double planApproachGain (ApproachLanding& landing, const double* gains, const double* loudness, std::int32_t count,
                         const double*) noexcept
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    // The upper bound matches the length of the corrections array handed to the search. With no
    // rows yet, null pointers are accepted.
    if (count < 0 || count > ApproachLanding::mostRows || (count > 0 && (gains == nullptr || loudness == nullptr)))
        return none;
    // A finished search is never stepped again, so later calls leave the chosen gain as it is.
    if (landing.search.done != 0)
        return none;
    const double gain = landingSearchStep (landing.plan, gains, loudness, count, landing.search, landing.corrections.data());
    if (! std::isnan (gain))
        return gain;
    if (landing.search.done != 0 && std::isfinite (landing.search.gainDb))
    {
        landing.resultPresent = 1;
        landing.chosenGainDb = landing.search.gainDb;
    }
    return none;
}
} // namespace vantrel::session
