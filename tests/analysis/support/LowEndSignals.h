/*
 * Builds test signals for the low-end analyser and drives it through a whole run. A test takes
 * settings from builtIn, hands them to prepared, makes channels with tones or negated, and passes
 * both to feedAll, which ends the run with finish.
 */
#pragma once

#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/LowEndAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace lowendsignals
{
using namespace vantrel::session;

constexpr double pi = 3.14159265358979323846;

/** The built-in settings of one low-end kind (0 low end, 1 infra-low, 2 the 150 Hz split) for a
    source of `seconds` at `rate`. */
inline LowEndSettings builtIn (std::uint32_t rate, double seconds, int slot, std::uint32_t channels = 2)
{
    // The product is cut to whole frames, so 0.5 s at 48000 Hz gives 24000. The slot indexes the
    // settings unchecked and must stay within 0 to 2.
    const AnalysisFormat format { channels, static_cast<std::uint64_t> (rate * seconds), rate };
    return analysisSettings (format).lowEnd[slot];
}

// Returns null when prepare refuses the setup, so callers check the pointer before feeding.
inline std::unique_ptr<LowEndAnalyzer> prepared (const LowEndSettings& s, double rate, std::int32_t channels, bool spectrum)
{
    auto a = std::make_unique<LowEndAnalyzer>();
    a->settings = s;
    if (! a->prepare (rate, channels, spectrum ? 1 : 0))
        return nullptr;
    return a;
}

/** A sum of sines, each {hz, amplitude}. */
inline std::vector<float> tones (double rate, double seconds, std::initializer_list<std::pair<double, double>> parts)
{
    std::vector<float> x (static_cast<std::size_t> (rate * seconds));
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        double v = 0.0;
        for (const auto& [hz, amplitude] : parts)
            v += amplitude * std::sin (2.0 * pi * hz * static_cast<double> (i) / rate);
        x[i] = static_cast<float> (v);
    }
    return x;
}

inline std::vector<float> negated (std::vector<float> x)
{
    for (float& v : x)
        v = -v;
    return x;
}

/** Feeds every frame in blocks of 4096 and finishes. */
inline bool feedAll (LowEndAnalyzer& a, const std::vector<float>& left, const std::vector<float>* right)
{
    const auto frames = static_cast<std::int64_t> (left.size());
    // Taken from the analyser itself, so each feed asks for the spectrum exactly when the analyser
    // has it switched on.
    const bool spectrum = a.withSpectrum != 0;
    for (std::int64_t start = 0; start < frames; start += 4096)
    {
        // The last block is shorter: 10000 frames go in as 4096, 4096 and 1808. The right channel
        // must be at least as long as the left, whose length alone sets the count.
        const auto n = static_cast<std::int32_t> (std::min<std::int64_t> (4096, frames - start));
        const float* block[] = { left.data() + start, right != nullptr ? right->data() + start : nullptr };
        if (! a.feed (block, right != nullptr ? 2 : 1, n, spectrum ? 1 : 0))
            return false;
    }
    a.finish();
    return true;
}
} // namespace lowendsignals
