#pragma once

// The engine tests' shared source and plans: a quiet tone handed over as a job, and a plan of a
// searched master that validation admits.
#include "core/chain/LandingRules.h"
#include "core/chain/ModeProfile.h"
#include "core/engine/MasterEngine.h"
#include "core/tuning/sections/EngineTuning.h"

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
    plan.status = notRejected;
    plan.runRate = rate;
    plan.runFrames = frames;
    plan.hopPlanOk = 1;
    plan.search.aim = -14.0;
    plan.search.ceiling = -1.0;
    plan.search.ceilingMarginDb = 0.2;
    plan.blockFrames = rate / 10;
    return plan;
}

/** A plan of a curve master of `mode` over `frames` frames at 48 kHz aiming at `aim`: a limiter
    aim of 1.5 dB in a 4 dB budget, the saturation its knob steers and its renders' searches as
    the plan builder sets them up. With `rules` a curve-4 master lands by its mode's own rules
    from a source about the tone's -14 LUFS; the fixtures' glue would hold every dB of its gain to
    half a dB, which stops the rules' climb at once, so its renders go without it. */
inline MasterPlan curvePlan (std::int32_t frames, std::uint8_t mode, double aim, bool rules)
{
    MasterPlan plan = searchPlan (48000, frames);
    plan.search.aim = aim;
    plan.curveModeRun = 1;
    plan.mode = mode;
    plan.profile = modeProfile (engineTuning()->tuning, mode);
    plan.share = 5.0;
    plan.presetKnob = std::nan ("");
    plan.glueBudgetDb = 4.0;
    plan.limiterShareDb = 1.5;
    plan.chain.layout.saturation = 1;
    plan.secondStages = plan.chain.stages;
    plan.secondSearch = plan.search;
    plan.secondSearch.maxPasses = rules ? 32 : plan.profile.passes;
    plan.secondSearch.firstStepOvershoot = plan.profile.gainProbeDb;
    plan.secondSearch.priorSlope = plan.profile.gainSlope;
    if (rules)
    {
        plan.curveRulesPresent = 1;
        plan.curveRules = readRule4 (engineTuning()->tuning, static_cast<config::LoudnessMode> (mode), {});
        plan.sourceLufs = -14.0;
        plan.secondStages.glueRouting.glueBypassed = 1;
    }
    return plan;
}

inline std::unique_ptr<MasterEngine> setUpEngine (const Source& source, const MasterPlan& plan, bool& ok)
{
    auto engine = std::make_unique<MasterEngine>();
    ok = engine->setUp (source.job, plan);
    return engine;
}
} // namespace enginefixtures
