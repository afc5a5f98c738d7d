#pragma once

#include "core/analysis/StereoBurstAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Signals for the stereo-burst tests: seeded quiet noise with bursts of noise in the watched band.
namespace burstsignals
{
using namespace vantrel::session;

constexpr double pi = 3.141592653589793;

/** A seeded white noise, uniform in −1..1. */
struct Noise
{
    std::uint64_t state;
    float next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float> (static_cast<double> (state >> 11) / 4503599627370496.0 - 1.0);
    }
};

/** A band of noise: 81 sines from 5000 to 9000 Hz, 50 Hz apart, with seeded phases. */
struct BandNoise
{
    double phases[81];
    explicit BandNoise (std::uint64_t seed)
    {
        Noise n { seed };
        for (double& p : phases)
            p = pi * n.next();
    }
    float at (std::int64_t i, double rate) const
    {
        double sum = 0.0;
        for (int k = 0; k < 81; ++k)
            sum += std::sin (2.0 * pi * (5000.0 + 50.0 * k) * static_cast<double> (i) / rate + phases[k]);
        return static_cast<float> (sum / 9.0);
    }
};

struct Stereo
{
    std::vector<float> left, right;
};

/** Quiet white noise with band-noise bursts of `burstMs` every `periodMs` from `firstMs` on, the
    right channel at half the left's burst level. */
inline Stereo burstTrack (double rate, double seconds, double firstMs, double periodMs, double burstMs)
{
    const auto frames = static_cast<std::size_t> (rate * seconds);
    Stereo s { std::vector<float> (frames), std::vector<float> (frames) };
    Noise n { 7 };
    const BandNoise band (11);
    const auto first = static_cast<std::int64_t> (firstMs * rate / 1000.0);
    const auto period = static_cast<std::int64_t> (periodMs * rate / 1000.0);
    const auto length = static_cast<std::int64_t> (burstMs * rate / 1000.0);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto t = static_cast<std::int64_t> (i);
        const bool inBurst = firstMs >= 0.0 && t >= first && (t - first) % period < length;
        const float b = inBurst ? 0.3f * band.at (t, rate) : 0.0f;
        s.left[i] = 0.001f * n.next() + b;
        s.right[i] = 0.001f * n.next() + 0.5f * b;
    }
    return s;
}

inline void feedAll (StereoBurstAnalyzer& a, const std::vector<float>& left, const std::vector<float>* right)
{
    for (std::size_t start = 0; start < left.size(); start += 1024)
    {
        const auto n = static_cast<std::int32_t> (std::min<std::size_t> (1024, left.size() - start));
        const float* block[] = { left.data() + start, right != nullptr ? right->data() + start : nullptr };
        ASSERT_TRUE (a.feed (block, right != nullptr ? 2 : 1, n));
    }
}

inline std::unique_ptr<StereoBurstAnalyzer> prepared (double rate, std::int32_t channels, BurstSettings s = {})
{
    auto a = std::make_unique<StereoBurstAnalyzer>();
    a->settings = s;
    EXPECT_TRUE (a->prepare (rate, channels));
    return a;
}
} // namespace burstsignals
