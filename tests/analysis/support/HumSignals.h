#pragma once

#include "core/analysis/HumAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Generated sources for the hum analyser's tests: quiet passages with a tone between bursts of
// loud noise, at a low rate so that the long spectra stay cheap.
namespace humsignals
{
using vantrel::session::HumAnalyzer;

constexpr double rate = 8000.0;
constexpr double pi = 3.141592653589793;

/** Uniform noise of the given RMS from a fixed seed. */
struct Noise
{
    std::uint64_t state;
    double next (double rms)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double u = static_cast<double> (state >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0;
        return u * rms * std::sqrt (3.0);
    }
};

/** One channel: 3 s of noise at -20 dBFS, then four times 10 s of noise at -70 dBFS with a tone
    of `toneDb` dBFS peak at `toneHz` (and a second of `secondDb` at `secondHz`, when given), each
    followed by 3 s of the loud noise. */
inline std::vector<float> passages (double toneHz, double toneDb, std::uint64_t seed, double secondHz = 0.0,
                                    double secondDb = -400.0, double sampleRate = rate)
{
    const auto loud = static_cast<std::size_t> (3.0 * sampleRate), quiet = static_cast<std::size_t> (10.0 * sampleRate);
    std::vector<float> v;
    v.reserve (loud * 5 + quiet * 4);
    Noise noise { seed };
    const double amplitude = std::pow (10.0, toneDb / 20.0);
    const double second = std::pow (10.0, secondDb / 20.0);
    const auto addLoud = [&]
    {
        for (std::size_t i = 0; i < loud; ++i)
            v.push_back (static_cast<float> (noise.next (0.1)));
    };
    addLoud();
    for (int p = 0; p < 4; ++p)
    {
        for (std::size_t i = 0; i < quiet; ++i)
        {
            const double t = static_cast<double> (v.size()) / sampleRate;
            v.push_back (static_cast<float> (noise.next (std::pow (10.0, -3.5)) + amplitude * std::sin (2.0 * pi * toneHz * t)
                                             + second * std::sin (2.0 * pi * secondHz * t)));
        }
        addLoud();
    }
    return v;
}

inline std::unique_ptr<HumAnalyzer> prepared (double r, std::int32_t channels)
{
    auto a = std::make_unique<HumAnalyzer>();
    if (! a->prepare (r, 1024, channels))
        return nullptr;
    return a;
}

/** Feeds channels of equal length in blocks of 4096 frames and finishes. */
inline void feedAll (HumAnalyzer& a, const std::vector<const std::vector<float>*>& channels)
{
    const std::size_t frames = channels.front()->size();
    for (std::size_t start = 0; start < frames; start += 4096)
    {
        const float* block[16] {};
        for (std::size_t c = 0; c < channels.size(); ++c)
            block[c] = channels[c]->data() + start;
        const auto n = static_cast<std::int64_t> (std::min<std::size_t> (4096, frames - start));
        a.feed (block, static_cast<std::int32_t> (channels.size()), n);
    }
    a.finish();
}
} // namespace humsignals
