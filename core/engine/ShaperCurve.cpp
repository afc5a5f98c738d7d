/*
 * Supplies the soft clipping functions and the scaling that brings each saturation curve's
 * full-scale output to 1. The normalisation must run again after a change of curve, drive or bias,
 * since the small-signal gain reads the stored norm and offset.
 */
#include "core/engine/ShaperCurve.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr float tubeScale = 0.91513693f;
constexpr float tubeBend = 0.2913126f;
} // namespace

float cubicSoftClip (float x) noexcept
{
    if (x >= 1.0f)
        return 1.0f;
    if (x <= -1.0f)
        return -1.0f;
    // Value 1 and slope 0 at x = 1 meet the held limits without a corner.
    return 1.5f * x - 0.5f * x * x * x;
}

float softClip (float x) noexcept
{
    // Keeps the fourth power finite; an overflow to infinity would turn a huge input into 0.
    const float a = std::min (std::fabs (x), 64.0f);
    const float a2 = a * a;
    const float y = a / std::sqrt (std::sqrt (a2 * a2 + 1.0f));
    return x < 0.0f ? -y : y;
}

void ShaperCurve::normalise() noexcept
{
    // Comes before the switch because the asym peak subtracts it.
    offset = portableTanh (k * bias);
    float peak = 1.0f;
    switch (static_cast<SaturationCurve> (curve))
    {
        case SaturationCurve::tanh:
        case SaturationCurve::tape: peak = portableTanh (k); break;
        case SaturationCurve::atan: peak = std::atan (k); break;
        case SaturationCurve::cubic: peak = cubicSoftClip (k); break;
        case SaturationCurve::asym:
            // With k 1 and bias 0.5 the excursions are about 0.924 and 0.443, so the norm is about
            // 1.08.
            peak = std::max (std::fabs (portableTanh (k * (bias - 1.0f)) - offset), std::fabs (portableTanh (k * (bias + 1.0f)) - offset));
            break;
        case SaturationCurve::tube:
        {
            // The negative side is measured because its smaller denominator gives the larger
            // excursion.
            const float t = portableTanh (-k);
            peak = std::fabs (tubeScale * t / (tubeBend * t + 1.0f));
            break;
        }
        case SaturationCurve::transistor: peak = softClip (k); break;
        case SaturationCurve::transformer: peak = k; break;
        default: break;
    }
    // A drive near 0 would otherwise divide by almost nothing.
    norm = peak > 1e-12f ? 1.0f / peak : 1.0f;
}

float ShaperCurve::smallSignalGain() const noexcept
{
    switch (static_cast<SaturationCurve> (curve))
    {
        case SaturationCurve::tanh:
        case SaturationCurve::atan:
        case SaturationCurve::transistor:
        case SaturationCurve::tape: return norm * k;
        case SaturationCurve::cubic: return 1.5f * norm * k;
        // The slope of tanh at the offset point is 1 - tanh², and the offset already holds that
        // tanh.
        case SaturationCurve::asym: return norm * k * (1.0f - offset * offset);
        case SaturationCurve::tube: return tubeScale * norm * k;
        default: return 1.0f;
    }
}
} // namespace vantrel::session
