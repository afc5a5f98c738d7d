#include "dorvel/view/SpectrumColour.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
SpectrumColour spectrumColour (float low, float mid, float high) noexcept
{
    const SpectrumColour grey { 150, 150, 150 };
    // A non-finite energy would turn the blend into NaN and the stop index into undefined
    // behaviour, so such a column is shown as one without colour.
    if (! std::isfinite (low) || ! std::isfinite (mid) || ! std::isfinite (high))
        return grey;

    const double l = std::sqrt (std::max (static_cast<double> (low), 0.0));
    const double m = std::sqrt (std::max (static_cast<double> (mid), 0.0));
    const double h = std::sqrt (std::max (static_cast<double> (high), 0.0) * 25.0);
    const double sum = l + m + h;
    if (! (sum > 0.0) || ! std::isfinite (sum))
        return grey;

    const double b = std::clamp (((2.0 * h + m) / sum - 1.0) * 2.5 + 1.0, 0.0, 2.0);
    const double p = 2.0 * b;
    const int i = std::min (static_cast<int> (std::floor (p)), 3);
    const double t = p - i;

    static constexpr int stops[5][3] = {
        { 255, 70, 50 }, { 255, 165, 40 }, { 90, 230, 120 }, { 60, 205, 235 }, { 125, 120, 255 }
    };
    std::uint8_t out[3] {};
    for (int c = 0; c < 3; ++c)
    {
        const double v = std::round (stops[i][c] + (stops[i + 1][c] - stops[i][c]) * t);
        out[c] = static_cast<std::uint8_t> (static_cast<int> (std::clamp (v, 0.0, 255.0)) & 0xF8);
    }
    return { out[0], out[1], out[2] };
}
} // namespace tamblet::dorvel
