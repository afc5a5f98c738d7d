#pragma once

#include "TestSignals.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace clitests
{
/** A stereo song: a few partials (110 Hz to 3.15 kHz) under a slow swell, at about -24 LUFS, so a
    first master is gentle enough for its damage limit. */
inline testsignals::Channels partialsSong (double rate, double seconds)
{
    constexpr double twoPi = 6.283185307179586;
    testsignals::Channels channels (2, std::vector<float> (static_cast<std::size_t> (seconds * rate)));
    const double partials[] = { 110.0, 220.0, 331.0, 587.0, 1244.0, 3150.0 };
    for (std::size_t i = 0; i < channels[0].size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.23 * t);
        double left = 0.0, right = 0.0;
        for (std::size_t k = 0; k < std::size (partials); ++k)
        {
            const double a = 0.02 / static_cast<double> (k + 1);
            left += a * std::sin (twoPi * partials[k] * t);
            right += a * std::sin (twoPi * partials[k] * t + 0.3 * static_cast<double> (k));
        }
        channels[0][i] = static_cast<float> (swell * left);
        channels[1][i] = static_cast<float> (swell * right);
    }
    return channels;
}
} // namespace clitests
