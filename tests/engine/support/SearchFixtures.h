#pragma once

// A gain search set up the way a session sets one up: a stereo pink noise source at a chosen
// loudness, a master plan built for it by the plan builder, and an engine set up from that plan.
#include "core/chain/ProgressReporter.h"
#include "core/chain/SessionSettings.h"
#include "core/engine/MasterEngine.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/LoudnessGating.h"
#include "core/measure/LoudnessMeter.h"
#include "core/session/MasterPayload.h"
#include "core/session/Session.h"
#include "core/session/work/MasterPlanBuilder.h"
#include "core/tuning/sections/EngineTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace searchfixtures
{
using namespace vantrel::session;

/** `frames` frames of planar stereo pink noise (a fixed seed, Kellet's filter), independent per
    channel, at a loudness the application's meter reads as `lufs`. */
inline std::vector<float> pinkNoise (std::int64_t frames, double lufs, double rate = 48000.0)
{
    std::vector<float> samples (static_cast<std::size_t> (2 * frames));
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (int c = 0; c < 2; ++c)
    {
        double b[7] {};
        for (std::int64_t i = 0; i < frames; ++i)
        {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const double white = static_cast<double> (seed >> 11) * 0x1p-53 * 2.0 - 1.0;
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            b[6] = white * 0.115926;
            samples[static_cast<std::size_t> (c * frames + i)] = static_cast<float> (pink * 0.05);
        }
    }
    // Two rounds, since scaling single-precision samples moves the reading by a rounding.
    for (int round = 0; round < 2; ++round)
    {
        tamblet::LoudnessMeter meter;
        EXPECT_TRUE (meter.prepare (rate, 2, frames));
        const float* channels[] { samples.data(), samples.data() + frames };
        meter.process (channels, static_cast<int> (frames));
        const double measured = meter.finish (frames).integratedLufs.value_or (-120.0);
        const double gain = std::pow (10.0, (lufs - measured) / 20.0);
        for (float& x : samples)
            x = static_cast<float> (x * gain);
    }
    return samples;
}

/** What the application's meter and a fresh true-peak meter read of planar stereo. */
struct Reading
{
    double lufs = 0.0;
    double truePeakDb = 0.0;
};

inline Reading readStereo (const float* left, const float* right, std::int64_t frames, double rate = 48000.0)
{
    tamblet::LoudnessMeter meter;
    EXPECT_TRUE (meter.prepare (rate, 2, frames));
    const float* channels[] { left, right };
    meter.process (channels, static_cast<int> (frames));
    TruePeakMeter peaks;
    EXPECT_TRUE (peaks.prepare (rate, static_cast<int> (frames), 2));
    peaks.process (channels, 2, static_cast<int> (frames));
    peaks.updateMax();
    const double peak = std::max (peaks.truePeakMax(), peaks.samplePeakMax());
    return { meter.finish (frames).integratedLufs.value_or (-120.0), 20.0 * std::log10 (std::max (peak, 1e-12)) };
}

/** The momentary loudness of planar stereo every 100 ms (LUFS of the last 400 ms), as the
    source's measurement leaves it. */
inline std::vector<double> momentarySeries (const float* left, std::int64_t frames, double rate = 48000.0)
{
    CoreLoudnessMeter meter;
    EXPECT_TRUE (meter.prepare (rate, 2, static_cast<double> (frames)));
    const float* channels[] { left, left + frames };
    EXPECT_TRUE (meter.process (channels, 2, static_cast<std::int32_t> (frames)));
    std::vector<double> lufs (static_cast<std::size_t> (meter.momentaryCount));
    for (std::size_t i = 0; i < lufs.size(); ++i)
        lufs[i] = gating::lufsOf (meter.momentary.data[i]);
    return lufs;
}

/** A session holding the source with the loudness readings its measurement would leave (with
    its momentary series when `withMomentary`), the plan the builder makes of it for a target,
    and an engine set up from that plan. */
struct SearchFixture
{
    std::unique_ptr<Session> session = std::make_unique<Session>();
    Observation readings[2];
    std::vector<double> momentary;
    ObservationArray momentaryArray;
    SessionSettings settings;
    MasterPayload payload;
    MasterPlan plan;
    std::vector<std::uint8_t> keep { 1 };
    EngineJob job;
    std::unique_ptr<MasterEngine> engine = std::make_unique<MasterEngine>();
    ProgressReporter reporter;
    bool ready = false;

    explicit SearchFixture (std::vector<float> samples, double sourceLufs, bool withMomentary = false, const char* target = "youtube",
                            std::uint32_t rate = 48000, WorkerTeam* team = nullptr)
    {
        engine->team = team;
        Session& s = *session;
        s.channels = 2;
        s.sampleRate = rate;
        s.frames = samples.size() / 2;
        s.samples = std::move (samples);
        s.sourceKey = 77;
        s.generation = 5;
        s.bitDepth = 24;
        const Reading source = readStereo (s.samples.data(), s.samples.data() + s.frames, static_cast<std::int64_t> (s.frames), rate);
        readings[0] = Observation { "integratedLufs", sourceLufs, 1, MeasureReason::none, 0 };
        readings[1] = Observation { "truePeakDb", source.truePeakDb, 1, MeasureReason::none, 0 };
        AnalysisItem& item = s.item (AnalysisKind::loudness);
        item.kind = AnalysisKind::loudness;
        item.state = ItemState::done;
        item.reason = MeasureReason::none;
        item.readings = readings;
        item.readingCount = 2;
        if (withMomentary)
        {
            momentary = momentarySeries (s.samples.data(), static_cast<std::int64_t> (s.frames), rate);
            momentaryArray.name = "momentary";
            momentaryArray.axis[0] = rate / 10;
            momentaryArray.total = momentaryArray.rows = momentary.size();
            momentaryArray.complete = 1;
            momentaryArray.values = momentary.data();
            momentaryArray.count = momentary.size();
            item.arrays = &momentaryArray;
            item.arrayCount = 1;
        }
        settings.targetIndex = *engineTuning()->targetIndexOf (target);
        plan = planForMaster (s, payload, settings);
        EXPECT_EQ (plan.status, 0);
        job.source = s.samples.data();
        job.channels = 2;
        job.sourceRate = rate;
        job.sourceFrames = static_cast<std::int64_t> (s.frames);
        job.keepPcm = keep.data();
        job.masterCount = 1;
        ready = plan.status == 0 && engine->setUp (job, plan);
        EXPECT_TRUE (ready);
    }

    GainSearch& search() { return engine->search; }

    /** Steps the search with `budget` until it lands or ends, at most `calls` times; its answer. */
    std::int32_t run (std::int64_t budget, std::int64_t calls = 100000000)
    {
        std::int32_t answer = 0;
        for (std::int64_t i = 0; i < calls && answer == 0; ++i)
            answer = search().step (budget, reporter);
        return answer;
    }
};
} // namespace searchfixtures
