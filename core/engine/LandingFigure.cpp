/*
 * Picks the one number of a pass summary that belongs to a cause code, and marks it valid once it
 * has proved finite.
 */
#include "core/engine/LandingFigure.h"

#include <cmath>

namespace vantrel::session
{
LandingFigure landingFigure (const PassTotals& summary, CauseKind code) noexcept
{
    if (code == CauseKind::none)
        return {};
    LandingFigure figure;
    figure.code = code;
    switch (code)
    {
        case CauseKind::lowEnd: figure.value = summary.bandShares[0] * 100.0; figure.percent = 1; break;
        case CauseKind::peaks: figure.value = summary.measurement.secondTrace.maximum; break;
        case CauseKind::dull: figure.value = summary.bandShares[1] * 100.0; figure.percent = 1; break;
        case CauseKind::otherwise: figure.value = summary.finalDistanceAbs; break;
        case CauseKind::chosenGain: figure.value = summary.gainDb; break;
        case CauseKind::keptTruePeak: figure.value = summary.measurement.truePeak; break;
        default: figure.value = 0.0; break;
    }
    // Returns a fresh figure instead of the filled one, so that neither the code nor the percent
    // flag outlives a value that cannot be shown.
    if (! std::isfinite (figure.value))
        return {};
    figure.valid = 1;
    return figure;
}
} // namespace vantrel::session
