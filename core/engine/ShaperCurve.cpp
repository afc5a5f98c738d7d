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
    return 1.5f * x - 0.5f * x * x * x;
}

float softClip (float x) noexcept
{
    const float a = std::min (std::fabs (x), 64.0f);
    const float a2 = a * a;
    const float y = a / std::sqrt (std::sqrt (a2 * a2 + 1.0f));
    return x < 0.0f ? -y : y;
}

void ShaperCurve::normalise() noexcept
{
    offset = portableTanh (k * bias);
    float peak = 1.0f;
    switch (curve)
    {
        case 0:
        case 7: peak = portableTanh (k); break;
        case 1: peak = std::atan (k); break;
        case 2: peak = cubicSoftClip (k); break;
        case 3:
            peak = std::max (std::fabs (portableTanh (k * (bias - 1.0f)) - offset), std::fabs (portableTanh (k * (bias + 1.0f)) - offset));
            break;
        case 4:
        {
            const float t = portableTanh (-k);
            peak = std::fabs (tubeScale * t / (tubeBend * t + 1.0f));
            break;
        }
        case 5: peak = softClip (k); break;
        case 6: peak = k; break;
        default: break;
    }
    norm = peak > 1e-12f ? 1.0f / peak : 1.0f;
}

float ShaperCurve::smallSignalGain() const noexcept
{
    switch (curve)
    {
        case 0:
        case 1:
        case 5:
        case 7: return norm * k;
        case 2: return 1.5f * norm * k;
        case 3: return norm * k * (1.0f - offset * offset);
        case 4: return tubeScale * norm * k;
        default: return 1.0f;
    }
}
} // namespace vantrel::session
