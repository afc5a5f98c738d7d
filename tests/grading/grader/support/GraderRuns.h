#pragma once

// Sources, chains and whole gradings for the grader's tests: the grader is prepared from a damage
// plan and stepped with the session's budget of 1024 frames.
#include "core/grading/grader/DamageGrader.h"
#include "core/numeric/WorkerTeam.h"
// From the repository root, so that the thread-sanitizer build finds it with the root alone.
#include "tests/grading/support/GradingSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace graderruns
{
using namespace vantrel::session;
using gradingsignals::Channels;
using gradingsignals::pointers;

/** A chain with every stage off: it only delays. */
inline ChainLayout neutralLayout()
{
    ChainLayout l;
    l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = l.truePeak = 0;
    return l;
}

/** The same with the look-ahead limiter on. */
inline ChainLayout limiterLayout()
{
    ChainLayout l = neutralLayout();
    l.limiter = 1;
    return l;
}

/** The chain's default parameters with an input gain and the limiter's ceiling at -1 dBTP. */
inline StageSettings paramsWithGain (double inputGainDb)
{
    auto chain = std::make_unique<ProcessingChain>();
    chainStateDefaults (*chain);
    StageSettings s = chain->targetStages;
    s.inputGainDb = inputGainDb;
    s.limiter.ceilingDb = -1.0;
    return s;
}

/** The music-like signal at `rate` (its harmonics resampled in time), scaled so that its peak
    sits at `peakDb` dBFS. */
inline Channels musicAt (std::int64_t frames, int channels, double peakDb, int rate = 48000)
{
    Channels x;
    if (rate == 48000)
        x = gradingsignals::musicLike (frames, channels);
    else
    {
        // Read the 48 kHz signal at the other rate's instants by linear interpolation: enough
        // for a source, which only has to be the same at every run.
        const std::int64_t needed = frames * 48000 / rate + 2;
        const Channels y = gradingsignals::musicLike (needed, channels);
        x.assign (static_cast<std::size_t> (channels), std::vector<float> (static_cast<std::size_t> (frames)));
        for (int c = 0; c < channels; ++c)
            for (std::int64_t i = 0; i < frames; ++i)
            {
                const double t = static_cast<double> (i) * 48000.0 / rate;
                const auto k = static_cast<std::size_t> (t);
                const double f = t - static_cast<double> (k);
                x[c][i] = static_cast<float> ((1.0 - f) * y[c][k] + f * y[c][k + 1]);
            }
    }
    float peak = 0.0f;
    for (const auto& ch : x)
        for (float v : ch)
            peak = std::max (peak, std::fabs (v));
    const double gain = std::pow (10.0, peakDb / 20.0) / peak;
    for (auto& ch : x)
        for (float& v : ch)
            v = static_cast<float> (v * gain);
    return x;
}

/** A grader with the chain it borrows. */
struct Grading
{
    std::unique_ptr<DamageGrader> grader = std::make_unique<DamageGrader>();
    std::unique_ptr<ProcessingChain> chain = std::make_unique<ProcessingChain>();
    Channels source;
    DamagePlan plan;
    bool prepared = false;

    /** Prepares the grading; a `team` is lent to the grader before its preparation, and the
        plan is made for its members; `batch` asks for the renders in batches. */
    Grading (Channels x, int rate, const ChainLayout& layout, const StageSettings& params, bool keep,
             const DamageTuning& tuning = damageTuning(), WorkerTeam* team = nullptr, bool batch = false)
        : source (std::move (x))
    {
        chainStateDefaults (*chain);
        grader->team = team;
        grader->batchRenders = batch;
        const auto frames = static_cast<std::int64_t> (source[0].size());
        const auto channels = static_cast<std::int32_t> (source.size());
        plan = damagePlan (tuning, rate, frames, channels, layout, team != nullptr ? team->members() : 1);
        const auto p = pointers (source);
        prepared = grader->prepare (plan, *chain, params, p.data(), frames, channels, keep);
    }

    /** Steps by 1024 until the grader has finished; the number of calls. */
    std::int64_t run()
    {
        std::int64_t calls = 0;
        while (! grader->step (1024) && calls < 100000000)
            ++calls;
        return calls + 1;
    }
};
} // namespace graderruns
