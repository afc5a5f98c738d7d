#pragma once

#include "core/analysis/ForensicsAnalyzer.h"
#include "core/numeric/FftRadix2.h"

#include <algorithm>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

// Signals for the forensics tests: seeded noise on a chosen PCM grid, white noise and white noise
// brick-wall low-passed in the frequency domain.
namespace forensicsignals
{
/** Uniform noise of full scale, each value a multiple of 2^-(bits − 1) in [−1, +1). */
inline std::vector<float> pcmNoise (std::size_t frames, int bits, std::uint32_t seed = 12345u)
{
    std::vector<float> v (frames);
    const double step = 1.0 / static_cast<double> (std::int64_t { 1 } << (bits - 1));
    const std::int64_t top = std::int64_t { 1 } << (bits - 1);
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        const auto n = static_cast<std::int64_t> (seed >> (32 - bits)) - top;
        x = static_cast<float> (static_cast<double> (n) * step);
    }
    return v;
}

/** White noise of about −10 dBFS RMS over 2^order frames, all above `edgeHz` removed when it
    is positive. */
inline std::vector<float> whiteNoise (int order, double rate, double edgeHz, std::uint32_t seed = 777u)
{
    const std::size_t n = std::size_t { 1 } << order;
    std::vector<std::complex<double>> x (n);
    for (auto& c : x)
    {
        seed = seed * 1664525u + 1013904223u;
        c = 0.5 * (static_cast<double> (seed >> 8) / 8388608.0 - 1.0);
    }
    if (edgeHz > 0.0)
    {
        vantrel::session::fftRadix2 (x.data(), n, -1);
        const auto edge = static_cast<std::size_t> (edgeHz / rate * static_cast<double> (n));
        for (std::size_t k = edge + 1; k < n - edge; ++k)
            x[k] = 0.0;
        vantrel::session::fftRadix2 (x.data(), n, 1);
        for (auto& c : x)
            c /= static_cast<double> (n);
    }
    std::vector<float> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float> (x[i].real());
    return v;
}

/** A forensics analyser with the built-in settings, prepared for the rate and channels. */
inline std::unique_ptr<vantrel::session::ForensicsAnalyzer> prepared (double rate, std::int32_t channels,
                                                                      std::int32_t distinctLimit = 65536)
{
    auto a = std::make_unique<vantrel::session::ForensicsAnalyzer>();
    a->requested.distinctLimit = distinctLimit;
    if (! a->prepare (rate, 1024, channels))
        return nullptr;
    return a;
}

/** Feeds the channels in blocks of 1024 frames and finishes. */
inline bool feedAll (vantrel::session::ForensicsAnalyzer& a, const std::vector<const std::vector<float>*>& channels)
{
    const std::size_t frames = channels.empty() ? 0 : channels[0]->size();
    for (std::size_t start = 0; start < frames; start += 1024)
    {
        const auto n = static_cast<std::int32_t> (std::min<std::size_t> (1024, frames - start));
        const float* block[16] {};
        for (std::size_t c = 0; c < channels.size(); ++c)
            block[c] = channels[c]->data() + start;
        if (! a.feed (block, static_cast<std::int32_t> (channels.size()), n))
            return false;
    }
    a.finish();
    return true;
}
} // namespace forensicsignals
