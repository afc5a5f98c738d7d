#include "core/engine/MasterEngine.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr std::int64_t rate = 48000;
constexpr std::int64_t frames = 2 * rate;

/** A 1 kHz sine of amplitude 0.5 on both channels, planar. */
std::vector<float> sine()
{
    std::vector<float> s (2 * frames);
    for (std::int64_t i = 0; i < frames; ++i)
        s[(size_t) i] = s[(size_t) (frames + i)] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1000.0 * (double) i / rate));
    return s;
}
} // namespace

// Through a chain with every stage off the delivery render hands the statistics the source
// itself: the whole signal's mean square is A^2 / 2 and its peak A, the bands that hold no tone
// stay near silence, and every row equals that of the source fed straight in. Once the
// statistics are prepared, the render and the flush allocate nothing.
TEST (DeliveryRender, ANeutralChainGivesTheSourcesStatisticsWithoutAllocating)
{
    const std::vector<float> source = sine();
    EngineJob job;
    job.source = source.data();
    job.channels = 2;
    job.sourceRate = rate;
    job.sourceFrames = frames;
    MasterPlan plan;
    masterPlanDefaults (plan);
    plan.status = notRejected;
    plan.runRate = rate;
    plan.runFrames = (std::int32_t) frames;
    plan.hopPlanOk = 1;
    plan.search.aim = -14.0;
    plan.search.ceiling = -1.0;
    plan.search.ceilingMarginDb = 0.2;
    plan.blockFrames = 4800;
    plan.chain.bitDepth = 32;
    auto engine = std::make_unique<MasterEngine>();
    ASSERT_TRUE (engine->setUp (job, plan));

    // The delivery prepares the chain anew for the source, here with every stage off.
    ChainLayout l = plan.chain.layout;
    l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = l.truePeak = 0;
    l.hpfHz = 0.0;
    ASSERT_TRUE (prepareChain (engine->chain, (double) rate, 2, l));
    const std::int64_t latency = engine->chain.latency;
    ASSERT_GT (latency, 0);

    auto rendered = std::make_unique<LevelStatistics>();
    auto direct = std::make_unique<LevelStatistics>();
    ASSERT_TRUE (rendered->prepare ((double) rate, 2, frames));
    ASSERT_TRUE (direct->prepare ((double) rate, 2, frames));
    EXPECT_FALSE (engine->renderStatisticsBlock (MasterEngine::stagingFrames + 1, frames + latency, 0, *rendered));
    EXPECT_FALSE (engine->renderStatisticsBlock (100, frames + latency, frames + latency + 1, *rendered));

    const std::int64_t length = frames + latency;
    long allocations = 0;
    {
        allocationcounter::CountAllocations counter;
        for (std::int64_t done = 0; done < length;)
        {
            const auto n = (std::int32_t) std::min<std::int64_t> (1000, length - done);
            ASSERT_TRUE (engine->renderStatisticsBlock (n, length, done, *rendered));
            done += n;
        }
        rendered->flush();
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (rendered->framesCounted, frames);
    EXPECT_EQ (rendered->failureKind(), LevelStatistics::noFailure);

    const float* channels[2] { source.data(), source.data() + frames };
    ASSERT_TRUE (direct->process (channels, 2, frames));
    direct->flush();

    // Sections of 100 ms in windows of four: 20 sections, 17 rows.
    ASSERT_EQ (rendered->windowCount(), 17);
    for (std::int64_t row = 0; row < rendered->windowCount(); ++row)
    {
        for (std::int32_t band = 0; band < 5; ++band)
        {
            EXPECT_EQ (rendered->windowPeak (row, band), direct->windowPeak (row, band)) << row << " " << band;
            EXPECT_EQ (rendered->windowMeanSquare (row, band), direct->windowMeanSquare (row, band)) << row << " " << band;
        }
        EXPECT_NEAR (rendered->windowMeanSquare (row, 4), 0.125, 0.125 * 0.005) << row;
        EXPECT_NEAR (rendered->windowPeak (row, 4), 0.5, 0.5 * 0.005) << row;
        EXPECT_LT (rendered->windowMeanSquare (row, 0), 0.125 * 1e-3) << row;
        EXPECT_LT (rendered->windowMeanSquare (row, 3), 0.125 * 1e-3) << row;
    }
}
