#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

namespace partialssong
{
/** A stereo song-like signal: six partials (110 Hz to 3.15 kHz), the k-th at `level` / (k + 1) and
    a little shifted in phase in the right channel, under a slow swell; with `bursts`, a short
    accent every half second rides the swell, so that a master has transients to lose. */
inline std::vector<std::vector<float>> partialsSong (double rate, double seconds, double level, bool bursts = false)
{
    constexpr double twoPi = 6.283185307179586;
    const double partials[] = { 110.0, 220.0, 331.0, 587.0, 1244.0, 3150.0 };
    std::vector<std::vector<float>> channels (2, std::vector<float> (static_cast<std::size_t> (seconds * rate)));
    for (std::size_t i = 0; i < channels[0].size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double swell = bursts ? 0.5 + 0.3 * std::sin (twoPi * 0.23 * t) + 0.6 * std::exp (-std::fmod (t, 0.5) * 40.0)
                                    : 0.6 + 0.4 * std::sin (twoPi * 0.23 * t);
        double left = 0.0, right = 0.0;
        for (std::size_t k = 0; k < std::size (partials); ++k)
        {
            const double a = level / static_cast<double> (k + 1);
            left += a * std::sin (twoPi * partials[k] * t);
            right += a * std::sin (twoPi * partials[k] * t + 0.3 * static_cast<double> (k));
        }
        channels[0][i] = static_cast<float> (swell * left);
        channels[1][i] = static_cast<float> (swell * right);
    }
    return channels;
}
} // namespace partialssong
