// Stepping an engine through its copy, convert and finishing states allocates nothing: every
// store was sized when the engine was set up.
#include "support/StepFixtures.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vantrel::session;
using namespace stepfixtures;
using allocationcounter::CountAllocations;

TEST (StepAllocation, TheCopyConvertAndTraceStatesAllocateNothing)
{
    const struct
    {
        const char* name;
        double rate;
        std::uint8_t kind;  // 0 a searched master from its trace pass on
        std::uint8_t bits;
    } cases[] {
        { "copy as is", 48000.0, 1, 24 },
        { "convert at 16 bits", 48000.0, 2, 16 },
        { "convert from 44.1 kHz", 44100.0, 2, 24 },
        { "trace pass and readings", 48000.0, 0, 24 },
    };
    for (const auto& c : cases)
    {
        static const double momentary[3] { -20.0, -20.0, -60.0 };
        static const double reasons[3] {};
        StepSource source (tone (60000, c.rate, -20.0), 2, c.rate, -20.0, -30.0);
        source.job.series.momentary = momentary;
        source.job.series.momentaryCount = 3;
        source.job.series.momentaryPresent = 1;
        source.job.series.momentaryReasons = reasons;
        source.job.series.momentaryReasonCount = 3;
        source.job.series.momentaryReasonsPresent = 1;
        const MasterPlan plan = c.kind == 0 ? source.plan() : asIsPlan (source.plan(), c.kind, c.bits);
        auto engine = source.engine (plan);
        if (c.kind == 0)
        {
            std::memcpy (engine->output.get(), source.samples().data(), source.samples().size() * sizeof (float));
            engine->beginTracePass();
        }
        std::pair<std::int32_t, int> result;
        {
            CountAllocations guard;
            result = stepToEnd (*engine);
            EXPECT_EQ (guard.count(), 0) << c.name;
        }
        EXPECT_EQ (result.first, 1) << c.name;
        EXPECT_EQ (engine->state, c.kind == 0 ? EngineState::mastered : EngineState::finished) << c.name;
    }
}

TEST (StepAllocation, TheDeliveryRenderAllocatesNothingAfterItsPreparation)
{
    for (const bool handedIn : { true, false })
    {
        StepSource source (tone (60000, 48000.0, -20.0), 2, 48000.0, -20.0, -30.0);
        auto engine = source.engine (source.plan());
        std::memcpy (engine->output.get(), source.samples().data(), source.samples().size() * sizeof (float));
        engine->beginTracePass();
        ASSERT_EQ (stepToEnd (*engine).first, 1);
        const std::size_t n = source.samples().size();
        engine->keptPcm.reset (new float[n]);
        std::memcpy (engine->keptPcm.get(), engine->output.get(), n * sizeof (float));
        engine->keptFloats = n;
        ASSERT_TRUE (engine->beginDelivery (handedIn));
        // The preparation state sizes the chain and the level statistics for the source.
        ASSERT_EQ (engine->step (1024), 0);
        ASSERT_EQ (engine->state, EngineState::deliveryRender);
        std::pair<std::int32_t, int> result;
        {
            CountAllocations guard;
            result = stepToEnd (*engine);
            EXPECT_EQ (guard.count(), 0) << handedIn;
        }
        EXPECT_EQ (result.first, 1);
        EXPECT_GT (engine->results.delivery.statisticsDoubles, 0u) << handedIn;
    }
}

TEST (StepAllocation, AFullMasterStepsToItsMasteredStateWithoutAllocating)
{
    // With the views alone, and with the limiter gain's own trace for the pumping measure.
    const struct
    {
        const char* name;
        std::int32_t pumpingPoints;
    } cases[] { { "views only", 0 }, { "the gain's own trace", 400 } };
    std::vector<float> samples = music (5 * 48000, 48000.0, -24.0);
    const double lufs = integratedLufs (samples, 2, 48000.0);
    for (const auto& c : cases)
    {
        StepSource source (samples, 2, 48000.0, lufs, -12.0);
        MasterPlan plan = source.plan();
        plan.search.pumpingPoints = c.pumpingPoints;
        auto engine = source.engine (plan);
        ASSERT_EQ (engine->state, EngineState::gainSearch) << c.name;
        std::pair<std::int32_t, int> result;
        {
            CountAllocations guard;
            result = stepToEnd (*engine);
            EXPECT_EQ (guard.count(), 0) << c.name;
        }
        EXPECT_EQ (result.first, 1) << c.name;
        EXPECT_EQ (engine->state, EngineState::mastered) << c.name;
        EXPECT_EQ (engine->search.last.pumpingSections.count, c.pumpingPoints) << c.name;
        EXPECT_TRUE (engine->store.published[limiterPumping].present()) << c.name;
    }
}

// A max-mode master whose first landing stops under the mode's floor lands a second time at the
// floor; that second search reuses what the first one's set-up sized.
TEST (StepAllocation, AMaxMastersSecondLandingAllocatesNothing)
{
    constexpr double rate = 48000.0;
    constexpr std::int64_t frames = 6 * 48000;
    constexpr double pi2 = 6.283185307179586;
    // A click every 10 ms over a quiet tone: the limiter, slower to release than the clicks come,
    // works all through, so its budget holds the master far under the floor.
    std::vector<float> samples (2 * frames);
    for (std::int64_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const float click = i % 480 == 0 ? 0.5f : 0.0f;
        samples[static_cast<std::size_t> (i)] = static_cast<float> (0.01 * std::sin (pi2 * 700.0 * t)) + click;
        samples[static_cast<std::size_t> (i + frames)] = static_cast<float> (0.01 * std::sin (pi2 * 1050.0 * t)) + click;
    }
    const double lufs = integratedLufs (samples, 2, rate);
    StepSource source (samples, 2, rate, lufs, -6.0);
    source.settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::maxClean), true };
    auto engine = source.engine (source.plan());
    ASSERT_EQ (engine->state, EngineState::gainSearch);
    std::pair<std::int32_t, int> result;
    {
        CountAllocations guard;
        result = stepToEnd (*engine);
        EXPECT_EQ (guard.count(), 0);
    }
    EXPECT_EQ (result.first, 1);
    EXPECT_EQ (engine->state, EngineState::mastered);
    EXPECT_EQ (engine->firstLanding.secondLanding, 1);
    EXPECT_LT (engine->firstLanding.loudness, -14.1);
    EXPECT_EQ (engine->results.modeVerdict, ModeVerdict::floor);
}
