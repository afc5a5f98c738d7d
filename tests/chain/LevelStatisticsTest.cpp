/*
 * Builds pump models from synthetic 10 ms peak envelopes and checks the swing they report, the
 * grid of pushes and the refusals. A test takes a configured object from model(), passes an
 * envelope to buildPumpModel, then reads grid, pumping, count and status or asks pumpingAt and
 * largestPushWithin; before a successful build pumpingAt answers NaN. Envelope, block size and
 * object must agree: 600 blocks of 480 frames are exactly the 6 s of the default model.
 */
#include "core/chain/LevelStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double rate = 48000.0;
constexpr std::int64_t block = 480; // 10 ms envelope blocks
const double noLimit = std::nan (""); // also the level or push that is not a number

// The default 6 s give 288000 frames and 600 trace points, so a point covers 480 frames and the
// trace runs at 100 Hz.
std::unique_ptr<LevelStatistics> model (double seconds = 6.0)
{
    auto m = std::make_unique<LevelStatistics>();
    m->sampleRate = rate;
    m->frames = static_cast<std::int64_t> (seconds * rate);
    m->points = static_cast<std::int64_t> (seconds * 100.0);
    m->releaseMs = 50.0;
    m->kneeDb = 0.5;
    return m;
}

// One block peak per 10 ms: 2 dB over the -1 dB reference for 50 ms of every 250 ms (4 Hz),
// 20 dB under it otherwise.
std::vector<float> pulses (double seconds = 6.0)
{
    std::vector<float> e (static_cast<std::size_t> (seconds * 100.0));
    // A cycle is 25 blocks: 0 to 4 peak at 1 dBFS, about 1.12 linear, and 5 to 24 at -21 dBFS,
    // about 0.09.
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = static_cast<float> (std::pow (10.0, (i % 25 < 5 ? 1.0 : -21.0) / 20.0));
    return e;
}

std::vector<float> steady (float peak, double seconds = 6.0)
{
    return std::vector<float> (static_cast<std::size_t> (seconds * 100.0), peak);
}
} // namespace

TEST (LevelStatistics, TheGridStepsByATenthUpToTheLargerLimitAndKeepsBothLimits)
{
    struct Case
    {
        double push, second;
        std::vector<double> expected; // the grid after its regular tenths
        int tenths;                   // regular points 0.0, 0.1, ...
    };
    // The larger usable limit sets the length: 0.2 with 1.5 gives 0.0 to 1.5, 16 points. A limit
    // between tenths is appended, so 0.25 with 1.0 lands behind 1.0 and the grid is not sorted. A
    // second limit that is NaN, negative or infinite is ignored. The last but one case drops 0.05
    // because 120 tenths and 11.95 already make 121 points.
    const Case cases[] = {
        { 0.25, noLimit, { 0.25 }, 3 },
        { 0.2, 1.5, {}, 16 },
        { 0.25, 1.0, { 0.25 }, 11 },
        { 1.0, -3.0, {}, 11 },
        { 0.0, noLimit, {}, 1 },
        { 12.0, noLimit, {}, 121 },
        { 11.95, 0.0, { 11.95 }, 120 },
        { 0.05, 11.95, { 11.95 }, 120 }, // no room is left for the push limit
        { 0.33, INFINITY, { 0.33 }, 4 },
    };
    for (const Case& c : cases)
    {
        auto m = model();
        EXPECT_TRUE (m->buildPumpModel (pulses(), block, -1.0, 0.0, c.push, c.second)) << c.push << " " << c.second;
        ASSERT_EQ (m->count, c.tenths + static_cast<int> (c.expected.size())) << c.push << " " << c.second;
        // Exact equality needs each point to be its index divided by 10: 3 * 0.1 gives
        // 0.30000000000000004, not 0.3.
        for (int i = 0; i < c.tenths; ++i)
            EXPECT_EQ (m->grid[i], i / 10.0);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (m->grid[c.tenths + static_cast<int> (i)], c.expected[i]);
    }
}

TEST (LevelStatistics, PumpingIsReadAtGridPushesOnly)
{
    auto m = model();
    ASSERT_TRUE (m->buildPumpModel (pulses(), block, -1.0, 0.0, 0.25, noLimit));
    EXPECT_EQ (m->status, MeasureReason::none);
    // 0.25 is stored at index 3, behind 0.0, 0.1 and 0.2. A push 0.00005 dB away still finds it,
    // but 0.24 gets NaN and no value interpolated from its neighbours.
    EXPECT_EQ (m->pumpingAt (0.25), m->pumping[3]);
    EXPECT_EQ (m->pumpingAt (0.25 + 0.5e-4), m->pumping[3]);
    EXPECT_TRUE (std::isnan (m->pumpingAt (0.24)));
    EXPECT_TRUE (std::isnan (m->pumpingAt (noLimit)));
    EXPECT_EQ (m->pumpingAt (0.0), 0.0); // no push, no reduction
}

TEST (LevelStatistics, APulsingProgrammePumpsTheMoreTheHarderItIsPushed)
{
    auto m = model();
    ASSERT_TRUE (m->buildPumpModel (pulses(), block, -1.0, 0.0, 6.0, noLimit));
    for (int i = 1; i < m->count; ++i)
        EXPECT_GT (m->pumping[i], m->pumping[i - 1]) << m->grid[i];
    // At a 6 dB push the 4 Hz pulses are cut by about 8 dB and released in 50 ms: a clear swing.
    EXPECT_GT (m->pumpingAt (6.0), 1.0);
    // Every pulse is held at the reference and every pause lies below the reach of any push, so
    // the reduction, and with it the filtered trace, is the push times one shape.
    for (int i = 0; i < m->count; ++i)
        EXPECT_NEAR (m->pumping[i], m->grid[i] * m->pumpingAt (1.0), 1e-9) << m->grid[i];

    // The largest push within a cap, against a plain scan of the grid.
    for (double cap : { 0.0, 0.3, m->pumpingAt (2.0), 1.0, 2.5, 100.0 })
        for (double limit : { 6.0, 3.05, 0.0, -1.0 })
        {
            // 0 is the answer when no point qualifies, as with the limit of -1. The limit 3.05
            // lies between points and yields at most 3.0, and the cap taken from pumpingAt (2.0)
            // shows that a value equal to the cap still counts.
            double expected = 0.0;
            for (int i = 0; i < m->count; ++i)
                if (m->grid[i] <= limit && m->pumping[i] <= cap)
                    expected = std::max (expected, m->grid[i]);
            EXPECT_EQ (m->largestPushWithin (cap, limit), expected) << cap << " " << limit;
        }
    EXPECT_EQ (m->largestPushWithin (m->pumpingAt (2.0), 6.0), 2.0);
    EXPECT_EQ (m->largestPushWithin (-0.1, 6.0), 0.0);
    EXPECT_EQ (m->largestPushWithin (noLimit, 6.0), 0.0);
    EXPECT_EQ (m->largestPushWithin (100.0, noLimit), 0.0);
}

TEST (LevelStatistics, SteadyOrQuietProgrammesHardlyPump)
{
    // 1.0 is a steady 1 dB over the reference, so just its onset could swing, and 0.0 has no
    // finite level in dB. A NaN result would fail as well, because it is not less than 1e-3.
    for (float peak : { 1.0f, 0.5f, 0.001f, 0.0f })
    {
        auto m = model();
        ASSERT_TRUE (m->buildPumpModel (steady (peak), block, -1.0, 0.0, 3.0, noLimit)) << peak;
        for (int i = 0; i < m->count; ++i)
            EXPECT_LT (m->pumping[i], 1e-3) << peak << " " << m->grid[i];
    }
}

TEST (LevelStatistics, EnvelopeValuesThatAreNotNumbersAreIgnored)
{
    auto e = pulses();
    auto holes = e;
    // The holes fall on blocks 7, 57, 107 and so on, 7 blocks into a cycle and thus in a pause.
    // The other copy holds silence there, and the exact match shows that NaN acts as a peak of 0
    // instead of spreading through the trace.
    for (std::size_t i = 7; i < holes.size(); i += 50)
    {
        holes[i] = std::nanf ("");
        e[i] = 0.0f;
    }
    auto a = model();
    auto b = model();
    ASSERT_TRUE (a->buildPumpModel (e, block, -1.0, 0.0, 2.0, noLimit));
    ASSERT_TRUE (b->buildPumpModel (holes, block, -1.0, 0.0, 2.0, noLimit));
    for (int i = 0; i < a->count; ++i)
        EXPECT_EQ (a->pumping[i], b->pumping[i]);
}

TEST (LevelStatistics, TheLookaheadAndLatencyShiftTheReductionButKeepItsSwing)
{
    auto plain = model();
    auto late = model();
    late->lookaheadFrames = 96; // 2 ms: the peaks of one block before count too
    late->delayFrames = 240;
    late->oversampling = 4;
    ASSERT_TRUE (plain->buildPumpModel (pulses(), block, -1.0, 0.0, 4.0, noLimit));
    // The block size counts oversampled samples: 1920 at 4 times oversampling is again 480 frames,
    // so both models see the same 10 ms blocks. The last check makes sure that lookahead and
    // latency had an effect at all.
    ASSERT_TRUE (late->buildPumpModel (pulses(), block * 4, -1.0, 0.0, 4.0, noLimit));
    EXPECT_NEAR (late->pumpingAt (4.0), plain->pumpingAt (4.0), 0.25 * plain->pumpingAt (4.0));
    EXPECT_NE (late->pumpingAt (4.0), plain->pumpingAt (4.0));
}

TEST (LevelStatistics, RefusedInputsLeaveNoModel)
{
    struct Case
    {
        const char* name;
        std::function<void (LevelStatistics&)> change;
        std::int64_t blockSamples;
        double levelA, push, second;
        MeasureReason status;
    };
    // The push limit must be a number from 0 to 12, although a NaN second limit just means none.
    // 480 samples at 7 times oversampling are 68.57 frames, and 180 points over 6 s make a 30 Hz
    // trace, below the minimum of 40. The last case keeps a 100 Hz trace, so it is its length of 2
    // s that makes it too short.
    const Case cases[] = {
        { "a push limit of 12.5 dB", [] (LevelStatistics&) {}, block, -1.0, 12.5, noLimit, MeasureReason::unsupported },
        { "a second limit of 12.5 dB", [] (LevelStatistics&) {}, block, -1.0, 1.0, 12.5, MeasureReason::unsupported },
        { "a negative push limit", [] (LevelStatistics&) {}, block, -1.0, -0.1, 1.0, MeasureReason::unsupported },
        { "a push limit not a number", [] (LevelStatistics&) {}, block, -1.0, noLimit, 1.0, MeasureReason::unsupported },
        { "a level not a number", [] (LevelStatistics&) {}, block, noLimit, 1.0, noLimit, MeasureReason::unsupported },
        { "disabled", [] (LevelStatistics& m) { m.disabled = 1; }, block, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "a block not whole frames", [] (LevelStatistics& m) { m.oversampling = 7; }, block, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "no block", [] (LevelStatistics&) {}, 0, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "no rate", [] (LevelStatistics& m) { m.sampleRate = 0.0; }, block, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "more slices than frames", [] (LevelStatistics& m) { m.points = m.frames + 1; }, block, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "a programme of 2^60 frames", [] (LevelStatistics& m) { m.frames = std::int64_t { 1 } << 60; }, block, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "a negative latency", [] (LevelStatistics& m) { m.delayFrames = -1; }, block, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "a trace too slow", [] (LevelStatistics& m) { m.points = 6 * 30; }, block, -1.0, 1.0, noLimit, MeasureReason::unsupported },
        { "a programme within the settle time", [] (LevelStatistics& m) { m.frames = 96000; m.points = 200; }, block, -1.0, 1.0, noLimit, MeasureReason::tooShort },
    };
    for (const Case& c : cases)
    {
        auto m = model();
        // A good model is built first so that the refused build has something to clear; stale
        // values would show up in the checks below.
        ASSERT_TRUE (m->buildPumpModel (pulses(), block, -1.0, 0.0, 1.0, noLimit));
        c.change (*m);
        EXPECT_FALSE (m->buildPumpModel (pulses(), c.blockSamples, c.levelA, 0.0, c.push, c.second)) << c.name;
        EXPECT_EQ (m->status, c.status) << c.name;
        if (c.status == MeasureReason::unsupported)
        {
            EXPECT_EQ (m->count, 0) << c.name;
        }
        EXPECT_TRUE (std::isnan (m->pumpingAt (0.0))) << c.name;
        EXPECT_EQ (m->largestPushWithin (100.0, 12.0), 0.0) << c.name;
    }

    auto m = model();
    EXPECT_FALSE (m->buildPumpModel ({}, block, -1.0, 0.0, 1.0, noLimit));
    EXPECT_EQ (m->status, MeasureReason::unsupported);
    LevelStatistics fresh;
    EXPECT_EQ (fresh.status, MeasureReason::unsupported);
    EXPECT_EQ (fresh.oversampling, 1);
    EXPECT_EQ (fresh.cost.minTraceRateHz, 40.0);
    EXPECT_TRUE (std::isnan (fresh.pumpingAt (0.0)));
}
