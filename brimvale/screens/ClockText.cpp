#include "brimvale/screens/ClockText.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
juce::String twoDigits (long long value) { return juce::String (value).paddedLeft ('0', 2); }

/** Longer than any track by far, yet small enough that thousandths of it still count exactly in
    a double and its minutes fit an integer; a damaged length beyond it reads as this. */
constexpr double longestTime = 1.0e12;
} // namespace

juce::String clockText (double seconds, int decimals)
{
    const double t = std::isfinite (seconds) ? std::clamp (seconds, 0.0, longestTime) : 0.0;
    if (decimals <= 0)
    {
        // The 1e-6 keeps a time computed as 14.9999999 from reading a second short.
        const auto whole = static_cast<long long> (std::floor (t + 1.0e-6));
        if (whole < 3600)
            return juce::String (whole / 60) + ":" + twoDigits (whole % 60);
        return juce::String (whole / 3600) + ":" + twoDigits (whole / 60 % 60) + ":" + twoDigits (whole % 60);
    }
    const int d = std::min (decimals, 3);
    const double scale = std::pow (10.0, d);
    const double value = std::floor (t * scale + 1.0e-6) / scale;
    const double minutes = std::floor (value / 60.0);
    const juce::String rest (value - 60.0 * minutes, d);
    return juce::String (static_cast<long long> (minutes)) + ":" + rest.paddedLeft ('0', d + 3);
}
} // namespace tamblet::brimvale
