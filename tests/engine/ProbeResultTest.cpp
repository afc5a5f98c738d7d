/*
 * Checks the helpers that turn raw probe measurements into reported figures, mostly by running
 * tables of inputs against expected results. Level, percentile, share and validity helpers are
 * called directly with hand-made values, and the rounding test recomputes its expectation per
 * sample. Two tests build a MasterEngine: one ties the required cache length to the chain's
 * latency, the other ends a gain search and reads back what was kept. Each test creates its own
 * data, so none depends on another having run.
 */
#include "core/engine/ProbeResult.h"

#include "core/engine/BandSlotStatus.h"
#include "core/engine/MasterEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace vantrel::session;

TEST (ProbeResult, PeaksReadInDecibelsWithSilenceAtMinus200)
{
    struct Case
    {
        double peak;
        double db;
    };
    const Case cases[] = {
        { 1.0, 0.0 },
        { 0.1, -20.0 },
        { 1.000000013351432e-10, -200.0 },      // float(1e-10): silence
        { 1e-10, -200.0 },
        { 0.0, -200.0 },
        { std::numeric_limits<double>::quiet_NaN(), -200.0 },
    };
    // The tight tolerance matters for the third case: the plain formula would give about
    // -199.99999988 dB there, so only the fixed silence value of -200 passes.
    for (const auto& c : cases)
        EXPECT_NEAR (probePeakDb (c.peak), c.db, 1e-12) << c.peak;

    // Just above the threshold it is an ordinary level near -200 dB, not the silence value.
    const double above = std::nextafter (1.000000013351432e-10, 1.0);
    EXPECT_NE (probePeakDb (above), -200.0);
    EXPECT_NEAR (probePeakDb (above), 20.0 * std::log10 (above), 1e-9);
}

TEST (ProbeResult, LimiterReductionAtTheNinetyFifthPercentile)
{
    std::vector<std::uint64_t> bins (128, 0);
    // A limiter that never reduces, or is off, gives -1.
    EXPECT_EQ (limiterReduction95 (bins.data(), 128, 0, true), -1.0);
    // From here the histogram holds real counts, so the -1 results come from the false flag and
    // from the null pointer, not from empty bins.
    bins[3] = 10;
    EXPECT_EQ (limiterReduction95 (bins.data(), 128, 10, false), -1.0);
    EXPECT_EQ (limiterReduction95 (nullptr, 128, 10, true), -1.0);

    struct Case
    {
        std::vector<std::pair<int, std::uint64_t>> counts;
        std::uint64_t reducing;
        double db;
    };
    // The result is the upper edge of a 0.1 dB bin: ten counts in bin 3 give (3 + 1) * 0.1 = 0.4.
    // The target rank is 95 percent of the reducing count, rounded up. It comes from that argument
    // and not from the sum of the bins, so 5 counts against 100 run past bin 127 and give 128 *
    // 0.1 = 12.8.
    const Case cases[] = {
        { { { 3, 10 } }, 10, 0.4 },
        { { { 0, 94 }, { 9, 6 } }, 100, 1.0 },          // 94 < 95: the bin of the 95th
        { { { 0, 95 }, { 9, 5 } }, 100, 0.1 },          // exactly 95 reached in bin 0
        { { { 0, 18 }, { 1, 1 }, { 2, 1 } }, 20, 0.2 }, // ceil(19) = 19 in bin 1
        { { { 0, 5 } }, 100, 12.8 },                    // never reached: past the last bin
    };
    for (const auto& c : cases)
    {
        std::vector<std::uint64_t> b (128, 0);
        for (const auto& [i, n] : c.counts)
            b[(size_t) i] = n;
        EXPECT_NEAR (limiterReduction95 (b.data(), 128, c.reducing, true), c.db, 1e-12) << c.reducing;
    }
}

TEST (ProbeResult, SharesAndValidity)
{
    // A total of zero returns the -1 marker instead of dividing.
    EXPECT_EQ (reducingShare (5, 0), -1.0);
    EXPECT_EQ (reducingShare (5, 20), 0.25);

    struct Case
    {
        std::int64_t blocks, faulty, nonFinite;
        double loudness;
        std::int64_t frames;
        bool valid, longEnough;
    };
    // The rows after the first two each spoil one input of a passing result. They keep 144000
    // frames, which shows that an invalid result is never reported as long enough, whatever its
    // length.
    const Case cases[] = {
        { 10, 0, 0, -14.0, 144000, true, true },        // exactly 3 s at 48 kHz
        { 10, 0, 0, -14.0, 143999, true, false },       // under 3 s: valid, not long enough
        { 0, 0, 0, -14.0, 144000, false, false },
        { 10, 1, 0, -14.0, 144000, false, false },
        { 10, 0, 1, -14.0, 144000, false, false },
        { 10, 0, 0, -120.0, 144000, false, false },
        { 10, 0, 0, std::numeric_limits<double>::quiet_NaN(), 144000, false, false },
    };
    for (const auto& c : cases)
    {
        ProbeResult r;
        r.blocks = c.blocks;
        r.faultyBlocks = c.faulty;
        r.nonFiniteSamples = c.nonFinite;
        r.loudness = c.loudness;
        settleValidity (r, c.frames, 48000.0);
        EXPECT_EQ (r.valid != 0, c.valid) << c.frames;
        EXPECT_EQ (r.longEnough != 0, c.longEnough) << c.frames;
    }
}

TEST (ProbeResult, TwentyFourBitOutputIsMeasuredOnItsGridAndFloatAsRendered)
{
    // Index 0 lies before the start position of 1 passed below, so it must come back unrounded at
    // every bit depth.
    const std::vector<float> values { 0.1f, -0.7f, 1.0f, -1.0f, 1.0e-9f, std::numeric_limits<float>::quiet_NaN() };
    for (const int bits : { 16, 20, 24, 32, 0 })
    {
        std::vector<float> a = values, b = values;
        float* rows[] = { a.data(), b.data() };
        roundForMeasuring (rows, 2, 1, (std::int64_t) values.size() - 1, bits);
        const double s = std::ldexp (1.0, bits - 1);
        for (size_t i = 0; i < values.size(); ++i)
        {
            // On the 24-bit grid s is 8388608. Full scale 1.0 would land on step 8388608, one past
            // the top, and is clamped to 8388607, while -1.0 stays exact. 1.0e-9 scales to about
            // 0.008 and rounds to 0. Depths 32 and 0 leave the samples untouched.
            float want = values[i];
            if (i >= 1 && std::isfinite (want) && (bits == 16 || bits == 20 || bits == 24))
                want = (float) (std::clamp (std::floor ((double) want * s + 0.5), -s, s - 1.0) / s);
            for (const auto& row : { a, b })
            {
                // NaN never compares equal to itself, so it needs its own check.
                if (std::isnan (want))
                    EXPECT_TRUE (std::isnan (row[i]));
                else
                    EXPECT_EQ (row[i], want) << bits << " " << i;
            }
        }
        if (bits == 24)
            EXPECT_EQ (a[2], 8388607.0f / 8388608.0f);
        if (bits == 32)
            EXPECT_EQ (a[4], 1.0e-9f);
    }
}

TEST (ProbeResult, ACacheOneFrameShortOfTheAlignedRenderFails)
{
    auto engine = std::make_unique<MasterEngine>();
    ChainLayout l;
    l.block = 256;
    // With these stages switched off, the latency asserted below is exactly one block of 256
    // frames, which the arithmetic in the loop relies on.
    l.bands = l.monoBassA = l.monoBassB = l.glue = l.saturation = l.limiter = l.dither = l.truePeak = 0;
    l.hpfHz = 0.0;
    ASSERT_TRUE (prepareChain (engine->chain, 48000.0, 2, l));
    ASSERT_EQ (engine->chain.latency, 256);

    for (const std::int64_t frames : { 1000, 48000, 256 })
    {
        const std::int64_t all = frames + 256;
        // Frames plus latency, cut down to whole blocks: 1000 + 256 = 1256, less the remainder
        // 232, gives 1024.
        const std::int64_t need = all - all % 256;
        ASSERT_EQ (engine->alignedLatency (frames), need);
        EXPECT_TRUE (cacheHoldsPass (*engine, need, frames)) << frames;
        EXPECT_TRUE (cacheHoldsPass (*engine, need + 1, frames)) << frames;
        EXPECT_FALSE (cacheHoldsPass (*engine, need - 1, frames)) << frames;
    }
    // Negative lengths are refused on either side, even when no frames are asked for or the cache
    // is far larger than needed.
    EXPECT_FALSE (cacheHoldsPass (*engine, -1, 0));
    EXPECT_FALSE (cacheHoldsPass (*engine, 1 << 20, -1));
}

TEST (ProbeResult, EndingTheGainSearchKeepsEveryRowAndDropsTheCacheLink)
{
    for (const bool linked : { true, false })
    {
        for (const std::int32_t code : { 6, 9, 10 })
        {
            auto engine = std::make_unique<MasterEngine>();
            float row[4] {};
            const float* const rows[] = { row };
            // Without a link the engine keeps its initial cacheLink, and ending the search must
            // still leave it not held and with capacity 0.
            if (linked)
                engine->cacheLink = { &engine->search.cache, rows, 4 };
            engine->search.state = GainSearchState::probePass;
            engine->search.rowCount = 2;
            engine->search.rows[0].gainDb = -3.0;
            engine->search.rows[1].gainDb = 1.5;
            engine->search.stepsRun = 17;

            // The return value is the number of rows kept, not the code passed in; the code is
            // stored unchanged as the status.
            EXPECT_EQ (engine->endGainSearch (code), 2);
            EXPECT_EQ (engine->search.state, GainSearchState::ended);
            EXPECT_EQ (engine->search.last.status, code);
            EXPECT_EQ (engine->search.last.rowCount, 2);
            EXPECT_EQ (engine->search.last.probeRows[0].gainDb, -3.0);
            EXPECT_EQ (engine->search.last.probeRows[1].gainDb, 1.5);
            EXPECT_EQ (engine->search.last.stepCount, 17u);
            EXPECT_FALSE (engine->cacheLink.held());
            EXPECT_EQ (engine->cacheLink.capacity, 0);
        }
    }
}

TEST (ProbeResult, BandSlotsAreSortedIntoMeasuredPairsAndReasons)
{
    BandList bands {};
    // The later checks rely on this leaving every band not dynamic, since only bands 2, 3, 5 and 7
    // are changed afterwards.
    initBandStageSettings (bands);
    // All bands not dynamic: no active pair.
    {
        const auto s = bandSlotStatus (bands);
        EXPECT_EQ (s.activeCount, 0);
        for (const auto& row : s.status)
            for (const auto v : row)
                EXPECT_EQ (v, BandSlotStatus::notDynamic);
    }

    // Bands 2 and 3 are dynamic but have a zero or NaN depth, which yields noDepth for the slots
    // checked. Bands 5 and 7 show that depth of either sign counts.
    bands[2].dynamic = 1;
    bands[2].depthDb = 0.0;
    bands[3].dynamic = 1;
    bands[3].depthDb = std::numeric_limits<double>::quiet_NaN();
    bands[5].dynamic = 1;
    bands[5].depthDb = -3.0;
    bands[5].slots[0].on = 1;
    bands[5].slots[3].on = 1;
    bands[7].dynamic = 1;
    bands[7].depthDb = 2.0;
    bands[7].slots[0].on = 0;
    bands[7].slots[4].on = 1;

    const auto s = bandSlotStatus (bands);
    // This has to stop the test on a mismatch, because the loop below indexes three entries of
    // active. Pairs are expected in ascending order of band, then slot.
    ASSERT_EQ (s.activeCount, 3);
    EXPECT_EQ (s.activeCount, activeBandSlots (bands));
    const BandSlotStatus::Pair want[] = { { 5, 0 }, { 5, 3 }, { 7, 4 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (s.active[(size_t) i].band, want[i].band);
        EXPECT_EQ (s.active[(size_t) i].slot, want[i].slot);
    }
    EXPECT_EQ (s.status[2][0], BandSlotStatus::noDepth);
    EXPECT_EQ (s.status[3][4], BandSlotStatus::noDepth);
    EXPECT_EQ (s.status[5][0], BandSlotStatus::measured);
    EXPECT_EQ (s.status[5][1], BandSlotStatus::slotOff);
    EXPECT_EQ (s.status[5][3], BandSlotStatus::measured);
    EXPECT_EQ (s.status[7][0], BandSlotStatus::slotOff);
    EXPECT_EQ (s.status[7][4], BandSlotStatus::measured);
    EXPECT_EQ (s.status[8][0], BandSlotStatus::notDynamic);
}

TEST (ProbeResult, LevelThresholdsFromDecibels)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double db;
        double level;
    };
    // Finite values follow 10^(dB / 20), so -20 gives 0.1. NaN maps to infinity, a threshold that
    // no finite level can reach.
    const Case cases[] = {
        { 0.0, 1.0 },
        { -20.0, 0.1 },
        { 20.0, 10.0 },
        { -inf, 0.0 },
        { inf, inf },
        { std::numeric_limits<double>::quiet_NaN(), inf },
    };
    for (const auto& c : cases)
    {
        // Infinity needs an exact comparison, because inf - inf is NaN and cannot fall within a
        // tolerance.
        if (std::isinf (c.level))
            EXPECT_EQ (levelThreshold (c.db), c.level) << c.db;
        else
            EXPECT_NEAR (levelThreshold (c.db), c.level, 1e-15) << c.db;
    }
}
