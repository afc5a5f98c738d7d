#pragma once

// The engine tests' shared source and plans: a quiet tone handed over as a job, and a plan of a
// searched master that validation admits.
#include "core/engine/MasterEngine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace enginefixtures
{
using namespace vantrel::session;

/** A source of `channels` planar channels of a quiet tone, and the job that hands it over. */
struct Source
{
    std::vector<float> samples;
    std::vector<std::uint8_t> keep { 1 };
    EngineJob job;

    Source (std::int32_t channels, std::uint32_t rate, std::int64_t frames)
        : samples (static_cast<std::size_t> (channels * frames))
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float> (0.25 * std::sin (0.01 * static_cast<double> (i)));
        job.source = samples.data();
        job.channels = channels;
        job.sourceRate = rate;
        job.sourceFrames = frames;
        job.keepPcm = keep.data();
        job.masterCount = 1;
    }
};

/** Makes the source a quiet mix with a short loud burst every 4800 samples, repeating every
    `period` samples: music whose peaks the curve searches must work on. */
inline void fillWithBursts (Source& source, std::size_t period)
{
    for (std::size_t i = 0; i < source.samples.size(); ++i)
    {
        const double t = static_cast<double> (i % period);
        double v = 0.1 * std::sin (0.05 * t) + 0.05 * std::sin (0.31 * t);
        if (static_cast<std::int64_t> (t) % 4800 < 40)
            v += 0.6 * std::sin (0.9 * t);
        source.samples[i] = static_cast<float> (v);
    }
}

/** A plan of a master with a gain search at `rate` over `frames` frames that validation admits. */
inline MasterPlan searchPlan (std::uint32_t rate, std::int32_t frames)
{
    MasterPlan plan;
    masterPlanDefaults (plan);
    plan.status = 0;
    plan.runRate = rate;
    plan.runFrames = frames;
    plan.hopPlanOk = 1;
    plan.search.aim = -14.0;
    plan.search.ceiling = -1.0;
    plan.search.ceilingMarginDb = 0.2;
    plan.blockFrames = rate / 10;
    return plan;
}

inline std::unique_ptr<MasterEngine> setUpEngine (const Source& source, const MasterPlan& plan, bool& ok)
{
    auto engine = std::make_unique<MasterEngine>();
    ok = engine->setUp (source.job, plan);
    return engine;
}
} // namespace enginefixtures
