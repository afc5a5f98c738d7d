#include "core/engine/FinalPeakCheck.h"
#include "core/engine/MasterEngine.h"
#include "core/engine/ProbeResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr std::int64_t frames = 4800;

/** An adjusted source of two channels at 48 kHz, rendered at 0 dB without a limiter: its engine
    is set up and renders (state 3). */
struct AdjustedMaster
{
    std::vector<float> samples = std::vector<float> (2 * frames, 0.1f);
    EngineJob job;
    std::unique_ptr<MasterEngine> engine = std::make_unique<MasterEngine>();

    AdjustedMaster()
    {
        job.source = samples.data();
        job.channels = 2;
        job.sourceRate = 48000;
        job.sourceFrames = frames;
        MasterPlan plan;
        masterPlanDefaults (plan);
        plan.status = notRejected;
        plan.runRate = 48000;
        plan.runFrames = static_cast<std::int32_t> (frames);
        plan.hopPlanOk = 1;
        plan.search.aim = -14.0;
        plan.search.ceiling = -1.0;
        plan.blockFrames = 4800;
        plan.asIsKind = 2;
        plan.chain.stages.inputGainDb = 0.0;
        plan.chain.layout.limiter = 0;
        EXPECT_TRUE (engine->setUp (job, plan));
        EXPECT_EQ (engine->state, EngineState::convertPass);
    }

    /** Measures a delivery whose samples are a 997 Hz sine of `amplitude` and answers the peak the
        check reads, in dB. */
    double measure (double amplitude)
    {
        std::vector<float> a (1024);
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<float> (amplitude * std::sin (2.0 * M_PI * 997.0 * static_cast<double> (i) / 48000.0));
        const float* channels[2] { a.data(), a.data() };
        TruePeakMeter& meter = engine->measures.truePeak;
        meter.reset();
        EXPECT_TRUE (meter.process (channels, 2, 1024));
        meter.updateMax();
        return probePeakDb (std::max (meter.truePeakMax(), meter.samplePeakMax()));
    }
};
} // namespace

// The first overshoot is lowered by at least 0.01 dB and rendered again; a peak 0.01 dB or more
// under the ceiling is final at once.
TEST (FinalPeakCheck, APeakOverTheCeilingLessAHundredthIsLoweredOnce)
{
    const struct { double underCeiling; std::int32_t answer; double loweredBy; } cases[] {
        { 0.005, 0, 0.01 },     // the least overshoot
        { -0.3, 0, 0.31 },      // 0.3 dB over the ceiling
        { 0.02, 1, 0.0 },
    };
    for (const auto& c : cases)
    {
        AdjustedMaster m;
        MasterEngine& e = *m.engine;
        const double peak = m.measure (0.5);
        e.plan.ceiling = peak + c.underCeiling;
        EXPECT_EQ (finalPeakCheck (e), c.answer) << c.underCeiling;
        EXPECT_NEAR (e.finalCheck.gainDb, -c.loweredBy, 1e-9);
        if (c.answer == 0)
        {
            EXPECT_EQ (e.state, EngineState::convertPass);
            EXPECT_EQ (e.finalCheck.retried, 1);
            EXPECT_EQ (e.work.secondPhase, 1);
            EXPECT_EQ (e.plan.chain.stages.inputGainDb, e.finalCheck.gainDb);
            EXPECT_EQ (e.chain.targetStages.inputGainDb, e.finalCheck.gainDb);
            EXPECT_EQ (e.measures.truePeak.truePeakMax(), 0.0);   // the re-render measures afresh
            EXPECT_EQ (e.finalCheck.recorded, 0);
        }
        else
        {
            EXPECT_EQ (e.state, EngineState::finished);
            EXPECT_EQ (e.finalCheck.recorded, 1);
            EXPECT_EQ (e.finalCheck.truePeakDb, peak);
            EXPECT_EQ (e.finalCheck.withinCeiling, 1);
        }
    }
}

TEST (FinalPeakCheck, ASecondOvershootIsAcceptedWithoutAFurtherRetry)
{
    AdjustedMaster m;
    MasterEngine& e = *m.engine;
    e.plan.ceiling = m.measure (0.5) + 0.005;
    ASSERT_EQ (finalPeakCheck (e), 0);
    const double lowered = e.finalCheck.gainDb;

    const double peak = m.measure (0.9);
    e.finalCheck.levelReading = -15.0;
    ASSERT_GT (peak, e.plan.ceiling);
    EXPECT_EQ (finalPeakCheck (e), 1);
    EXPECT_EQ (e.state, EngineState::finished);
    const FinalPeakCheck& c = e.finalCheck;
    EXPECT_EQ (c.gainDb, lowered);
    EXPECT_EQ (c.recorded, 1);
    EXPECT_EQ (c.truePeakDb, peak);
    EXPECT_EQ (c.withinCeiling, 0);
    EXPECT_EQ (c.delivered, 0);
    EXPECT_EQ (c.loudness, -15.0);
    EXPECT_EQ (c.resultGainDb, lowered);
    EXPECT_DOUBLE_EQ (c.peakToLoudness, peak + 15.0);
    EXPECT_TRUE (std::isnan (c.offsetDb));   // no limiter in the chain
}

TEST (FinalPeakCheck, APeakThatIsNotANumberFailsTheRun)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double readings[][2] { { nan, 0.5 }, { 0.5, nan }, { nan, nan } };
    for (const auto& r : readings)
    {
        AdjustedMaster m;
        MasterEngine& e = *m.engine;
        EXPECT_EQ (finalPeakCheck (e, r[0], r[1]), 2);
        EXPECT_EQ (e.state, EngineState::failed);
        EXPECT_EQ (e.finalCheck.retried, 0);
        EXPECT_EQ (e.finalCheck.recorded, 0);
    }
    // The meter itself leaves samples that are not numbers out of its peaks.
    AdjustedMaster m;
    MasterEngine& e = *m.engine;
    std::vector<float> a (1024, std::numeric_limits<float>::quiet_NaN());
    const float* channels[2] { a.data(), a.data() };
    e.measures.truePeak.process (channels, 2, 1024);
    e.measures.truePeak.updateMax();
    e.plan.ceiling = -1.0;
    EXPECT_EQ (finalPeakCheck (e), 1);
    EXPECT_EQ (e.finalCheck.truePeakDb, -200.0);
}

// A pushed limiter lowers its ceiling setting with the gain; under its loudness limit it takes
// the room left, bounded by the gain limit, once.
TEST (FinalPeakCheck, APushedLimiterFollowsTheGain)
{
    {
        AdjustedMaster m;
        MasterEngine& e = *m.engine;
        e.plan.chain.layout.limiter = 1;
        e.plan.chain.stages.limiter.ceilingDb = -1.2;
        e.finalCheck.pushDb = 0.5;
        e.plan.ceiling = m.measure (0.5) - 0.3;
        ASSERT_EQ (finalPeakCheck (e), 0);
        EXPECT_NEAR (e.finalCheck.gainDb, -0.31, 1e-9);
        EXPECT_NEAR (e.plan.chain.stages.limiter.ceilingDb, -1.51, 1e-9);
        EXPECT_EQ (e.finalCheck.pushDb, 0.5);
    }
    const struct { double level, gainLimit; std::int32_t answer; double raise; } cases[] {
        { -16.0, 1.0, 0, 1.0 },     // the gain limit leaves 1 dB
        { -14.5, 3.0, 0, 0.5 },     // the loudness limit leaves 0.5 dB
        { -14.01, 3.0, 1, 0.0 },    // within 0.02 dB of the limit
        { -16.0, 0.0, 1, 0.0 },     // no room under the gain limit
    };
    for (const auto& c : cases)
    {
        AdjustedMaster m;
        MasterEngine& e = *m.engine;
        e.plan.chain.layout.limiter = 1;
        e.plan.chain.stages.limiter.ceilingDb = -1.2;
        e.plan.ceiling = m.measure (0.5) + 1.0;
        FinalPeakCheck& check = e.finalCheck;
        check.pushDb = 0.5;
        check.levelReading = c.level;
        check.gainLimit = c.gainLimit;
        ASSERT_EQ (check.levelLimit, -14.0);
        EXPECT_EQ (finalPeakCheck (e), c.answer) << c.level;
        EXPECT_NEAR (check.gainDb, c.raise, 1e-12);
        EXPECT_NEAR (check.pushDb, 0.5 + c.raise, 1e-12);
        EXPECT_EQ (check.raised, c.answer == 0 ? 1 : 0);
        EXPECT_EQ (e.plan.chain.stages.limiter.ceilingDb, -1.2);
        if (c.answer == 1)
            EXPECT_EQ (check.offsetDb, -1.2);
    }
}
