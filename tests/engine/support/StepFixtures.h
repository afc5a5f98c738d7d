#pragma once

// Engines for the step machine's tests: a session holding a generated source with the loudness
// readings a measurement would leave, a plan for it built by buildMasterPlan, and the engine set
// up from that plan.
#include "core/engine/MasterEngine.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/engine/LoudnessSteps.h"
#include "core/session/Session.h"
#include "core/session/work/MasterPlanBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace stepfixtures
{
using namespace vantrel::session;

/** The integrated loudness of planar `samples` by the core meter, LUFS. */
inline double integratedLufs (const std::vector<float>& samples, int channels, double rate)
{
    const auto frames = static_cast<std::int64_t> (samples.size()) / channels;
    auto meter = std::make_unique<CoreLoudnessMeter>();
    EXPECT_TRUE (meter->prepare (rate, channels, static_cast<double> (frames)));
    std::vector<const float*> rows;
    for (int c = 0; c < channels; ++c)
        rows.push_back (samples.data() + c * frames);
    EXPECT_TRUE (meter->process (rows.data(), channels, static_cast<std::int32_t> (frames)));
    meter->resetIntegration();
    double out = 0.0;
    std::int32_t walked = 0;
    while (! gatedLoudnessStep (*meter, 4096, out, walked))
    {
    }
    return out;
}

/** Scales `samples` so that their integrated loudness is `lufs`. */
inline void scaleTo (std::vector<float>& samples, int channels, double rate, double lufs)
{
    const double gain = std::pow (10.0, (lufs - integratedLufs (samples, channels, rate)) / 20.0);
    for (float& x : samples)
        x = static_cast<float> (x * gain);
}

/** A steady stereo tone of `frames` frames at 997 Hz, at `lufs`. */
inline std::vector<float> tone (std::int64_t frames, double rate, double lufs)
{
    std::vector<float> s (static_cast<std::size_t> (2 * frames));
    for (std::int64_t i = 0; i < frames; ++i)
        s[static_cast<std::size_t> (i)] = s[static_cast<std::size_t> (i + frames)]
            = static_cast<float> (0.5 * std::sin (2.0 * 3.141592653589793 * 997.0 * static_cast<double> (i) / rate));
    scaleTo (s, 2, rate, lufs);
    return s;
}

/** A music-like stereo signal: a bass line, chords and a beat of decaying noise bursts, the
    channels a little apart, at `lufs`. */
inline std::vector<float> music (std::int64_t frames, double rate, double lufs)
{
    std::vector<float> s (static_cast<std::size_t> (2 * frames));
    std::uint32_t noise = 12345u;
    const double pi2 = 2.0 * 3.141592653589793;
    const double notes[] { 110.0, 146.83, 130.81, 98.0 };
    for (std::int64_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double bar = notes[static_cast<std::size_t> (t / 2.0) % 4];
        const double beat = std::fmod (t, 0.5);
        noise = noise * 1664525u + 1013904223u;
        const double n = (static_cast<double> (noise >> 8) / 8388608.0 - 1.0) * std::exp (-beat * 30.0);
        const double bass = 0.5 * std::sin (pi2 * bar * t);
        const double chord = 0.15 * (std::sin (pi2 * bar * 2.0 * t) + std::sin (pi2 * bar * 2.52 * t) + std::sin (pi2 * bar * 3.0 * t));
        const double left = bass + chord * (1.0 + 0.3 * std::sin (pi2 * 0.25 * t)) + 0.6 * n;
        const double right = bass + chord * (1.0 - 0.3 * std::sin (pi2 * 0.25 * t)) + 0.5 * n;
        s[static_cast<std::size_t> (i)] = static_cast<float> (left);
        s[static_cast<std::size_t> (i + frames)] = static_cast<float> (right);
    }
    scaleTo (s, 2, rate, lufs);
    return s;
}

/** A session holding a planar source with its loudness readings, the plan of a master of it
    (through the chain, for the built-in youtube row: -14 LUFS, -1 dBTP) and the job an engine
    is set up with. */
struct StepSource
{
    std::unique_ptr<Session> session = std::make_unique<Session>();
    Observation readings[3];
    SessionSettings settings;
    MasterPayload payload;
    EngineJob job;
    std::vector<std::uint8_t> keep { 1 };

    StepSource (std::vector<float> samples, int channels, double rate, double lufs, double truePeakDb = -10.0, double lraLu = 4.0)
    {
        Session& s = *session;
        s.channels = static_cast<std::uint32_t> (channels);
        s.sampleRate = rate;
        s.frames = samples.size() / static_cast<std::size_t> (channels);
        s.samples = std::move (samples);
        s.sourceKey = 77;
        s.generation = 5;
        s.bitDepth = 24;
        readings[0] = Observation { "integratedLufs", lufs, 1, MeasureReason::none, 0 };
        readings[1] = Observation { "truePeakDb", truePeakDb, 1, MeasureReason::none, 0 };
        readings[2] = Observation { "lraLu", lraLu, 1, MeasureReason::none, 0 };
        AnalysisItem& item = s.item (AnalysisKind::loudness);
        item.kind = AnalysisKind::loudness;
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.readings = readings;
        item.readingCount = 3;
        settings.targetIndex = *engineTuning()->targetIndexOf ("youtube");
        payload.forceChain = 1;

        job.source = s.samples.data();
        job.channels = channels;
        job.sourceRate = static_cast<std::uint32_t> (rate);
        job.sourceFrames = static_cast<std::int64_t> (s.frames);
        job.keepPcm = keep.data();
        job.masterCount = 1;
        job.sourceReadings = readings;
        job.sourceReadingCount = 3;
        job.sourceReadingsPresent = 1;
    }

    const std::vector<float>& samples() const { return session->samples; }

    MasterPlan plan() const { return planForMaster (*session, payload, settings); }

    /** An engine set up from `plan`. */
    std::unique_ptr<MasterEngine> engine (const MasterPlan& plan) const
    {
        EXPECT_EQ (plan.status, 0);
        auto e = std::make_unique<MasterEngine>();
        EXPECT_TRUE (e->setUp (job, plan));
        return e;
    }
};

/** A plan turned into a copy-as-is (kind 1) or convert-only (kind 2) master at `bits`, every stage
    of the chain off as the plan builder leaves an adjusted source without a push. */
inline MasterPlan asIsPlan (MasterPlan plan, std::uint8_t kind, std::uint8_t bits)
{
    plan.asIsKind = kind;
    plan.chain.bitDepth = bits;
    ChainLayout& l = plan.chain.layout;
    l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = 0;
    plan.chain.stages.inputGainDb = 0.0;
    plan.chain.stages.secondGainDb = 0.0;
    return plan;
}

/** Steps `engine` with `budget` until it answers other than 0, at most `calls` times; the answer
    and the calls made. */
inline std::pair<std::int32_t, int> stepToEnd (MasterEngine& engine, std::int64_t budget = 1024, int calls = 1 << 22)
{
    for (int i = 1; i <= calls; ++i)
    {
        const std::int32_t r = engine.step (budget);
        if (r != 0)
            return { r, i };
    }
    return { 0, calls };
}
} // namespace stepfixtures
