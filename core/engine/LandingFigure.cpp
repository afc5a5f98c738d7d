#include "core/engine/LandingFigure.h"

#include <cmath>

namespace vantrel::session
{
LandingFigure landingFigure (const PassTotals& summary, std::uint8_t code) noexcept
{
    if (code == 0)
        return {};
    LandingFigure figure;
    figure.code = code;
    switch (code)
    {
        case 1: figure.value = summary.bandShares[0] * 100.0; figure.percent = 1; break;
        case 2: figure.value = summary.measurement.secondTrace.maximum; break;
        case 3: figure.value = summary.bandShares[1] * 100.0; figure.percent = 1; break;
        case 4: figure.value = summary.finalDistanceAbs; break;
        case 5: figure.value = summary.gainDb; break;
        case 6: figure.value = summary.measurement.truePeak; break;
        default: figure.value = 0.0; break;
    }
    if (! std::isfinite (figure.value))
        return {};
    figure.valid = 1;
    return figure;
}
} // namespace vantrel::session
