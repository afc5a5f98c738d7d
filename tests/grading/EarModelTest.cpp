/*
 * Checks the model from its tables up to the window status: band edges, spectrum calibration,
 * frame counting, refused calls, reuse of storage, input counters and single frame values. The
 * calls run in a fixed order: prepare() sizes the store, feed() analyses each frame as soon as its
 * samples are in, close() pads what is left, and finish() fills `result`. reset() reopens a closed
 * model at the same shape. Some tests stop before close() because whole frames or the data
 * boundary are all they need.
 */
#include "core/grading/EarModel.h"
#include "core/grading/EarModelFootprint.h"

#include "GradingSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vantrel::session;
using namespace gradingsignals;

namespace
{
/** Feeds the same signal as reference and test in one call. */
bool feedBoth (EarModel& model, const Channels& x, std::int64_t offset, std::int64_t n)
{
    // The same pointers go in as reference and test, moved on by `offset` samples, so a signal can
    // be fed piece by piece and the two sides never differ.
    const auto p = pointers (x, offset);
    return model.feed (p.data(), p.data(), static_cast<std::int32_t> (x.size()), n);
}

WindowStatus statusOf (const EarModel& model)
{
    return model.result.status;
}

TEST (EarModelBands, AreTheStandardsOneHundredAndNineFromEightyHertzToEighteenKilohertz)
{
    EXPECT_EQ (earBandCount, 109);
    EXPECT_EQ (earBandLowerHz[0], 80.0);
    EXPECT_EQ (earBandCentreHz[0], 91.708);
    EXPECT_EQ (earBandCentreHz[108], 17690.045);
    EXPECT_EQ (earBandUpperHz[108], 18000.0);
    for (int b = 0; b < earBandCount; ++b)
    {
        EXPECT_LT (earBandLowerHz[b], earBandCentreHz[b]) << b;
        EXPECT_LT (earBandCentreHz[b], earBandUpperHz[b]) << b;
        if (b + 1 < earBandCount)
        {
            // Exact equality: neighbouring bands share an edge, so the range from 80 Hz to 18 kHz
            // is split without gap or overlap.
            EXPECT_EQ (earBandUpperHz[b], earBandLowerHz[b + 1]) << b;
            // A quarter Bark each on z = 7 asinh (f / 650), to the tables' three decimals.
            const double width = 7.0 * (std::asinh (earBandUpperHz[b] / 650.0) - std::asinh (earBandLowerHz[b] / 650.0));
            EXPECT_NEAR (width, 0.25, 1e-4) << b;
        }
    }
}

TEST (EarModelConstants, AFullScaleSineOf1019Point5HertzReads92DbSplAtItsPeakBin)
{
    EarModel model;
    ASSERT_TRUE (model.prepare (1, 48000));
    std::vector<float> sine (48000);
    // 1019.5 Hz lies at bin 43.499, almost halfway between two bins, so bin 43 wins by a hair and
    // the 92 dB already include the loss at that offset.
    for (int i = 0; i < 48000; ++i)
        sine[static_cast<std::size_t> (i)] = static_cast<float> (std::sin (2.0 * M_PI * 1019.5 * i / 48000.0));
    const float* p[] = { sine.data() };
    ASSERT_TRUE (model.feed (p, p, 1, 48000));
    // close() isn't called: the 48000 samples leave a remainder, and a zero-padded frame would not
    // hold a full sine.
    const double* power = model.powerSpectrum (0);
    double peak = 0.0;
    int peakBin = 0;
    for (int k = 0; k <= 1024; ++k)
        if (power[k] > peak)
        {
            peak = power[k];
            peakBin = k;
        }
    EXPECT_EQ (peakBin, 43); // 1019.5 Hz / 23.4375 Hz
    EXPECT_NEAR (10.0 * std::log10 (peak), 92.0, 0.01);
}

TEST (EarModelConstants, BandBinsCoverTheSpectrumOnceAndTheSpreadingOfOnesIsItsOwnNormalisation)
{
    EarModel model;
    ASSERT_TRUE (model.prepare (2, 4096));
    const double* lower = model.bandTable (EarModel::lowerWeight);
    const double* upper = model.bandTable (EarModel::upperWeight);
    // Each band's bin shares add up to its width in bins.
    for (int b = 0; b < earBandCount; ++b)
    {
        // Bins strictly between the first and last count in full. When a band starts and ends in
        // the same bin the difference gives -1, which the max() turns into 0.
        const int inner = std::max (0, model.lastBin[b] - model.firstBin[b] - 1);
        const double bins = lower[b] + upper[b] + inner;
        EXPECT_NEAR (bins, (earBandUpperHz[b] - earBandLowerHz[b]) / 23.4375, 1e-9) << b;
    }
    // 80 Hz is bin 3.41, inside bin 3, which reaches from 2.5 to 3.5; 18000 Hz is bin 768 exactly.
    EXPECT_EQ (model.firstBin[0], 3);
    EXPECT_EQ (model.lastBin[108], 768);
    const double* norm = model.bandTable (EarModel::spreadNormalisation);
    const double* noise = model.bandTable (EarModel::internalNoise);
    for (int b = 0; b < earBandCount; ++b)
    {
        EXPECT_GT (norm[b], 1.0) << b;
        EXPECT_GT (noise[b], 1.0) << b;
    }
    // 3 dB up to 12 Bark, then a quarter of the band's Bark.
    EXPECT_DOUBLE_EQ (model.bandTable (EarModel::maskFactor)[48], std::pow (10.0, -0.3));
    // Band 100 is at 100 × 0.25 = 25 Bark, and a quarter of that is 6.25 dB. Band 48 sits at 12
    // Bark, where both rules give 3 dB.
    EXPECT_DOUBLE_EQ (model.bandTable (EarModel::maskFactor)[100], std::pow (10.0, -0.625));
}

TEST (EarModelFrames, AnalyseWhileFeedingAndPadTheLastPartialFrameAtTheClose)
{
    // The counts before and after close() are kept apart, because only whole frames are analysed
    // during feeding. For 336000 samples, 1 + 333952 / 1024 rounded down gives 327, and the
    // remaining samples make the 328th.
    struct Case
    {
        std::int64_t samples;
        std::int64_t whileFeeding;
        std::int64_t afterClose;
    };
    const Case cases[] = {
        { 336000, 327, 328 }, // a seven-second window
        { 1000, 0, 1 },       // shorter than a frame: padded to one
        { 2048, 1, 1 },       // one frame exactly
        { 2048 + 1024 * 5, 6, 6 }, // ends on a hop: nothing more at the close
        { 2049, 1, 2 },
        { 0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        const Channels x = musicLike (c.samples, 1);
        EarModel model;
        ASSERT_TRUE (model.prepare (1, c.samples));
        EXPECT_EQ (model.maxFrames, earFrameCount (c.samples));
        // Fed in uneven pieces, as the grader's hop-bounded chunks arrive.
        std::int64_t fed = 0;
        // Pieces run 777, 2332, 1997 and so on. The + 1 keeps a piece from being 0, which would
        // never finish the loop.
        for (std::int64_t piece = 777; fed < c.samples; piece = piece * 3 % 5000 + 1)
        {
            const std::int64_t n = std::min (piece, c.samples - fed);
            ASSERT_TRUE (feedBoth (model, x, fed, n));
            fed += n;
        }
        EXPECT_EQ (model.frames, c.whileFeeding) << c.samples;
        model.close();
        EXPECT_EQ (model.frames, c.afterClose) << c.samples;
        EXPECT_EQ (model.frames, earFrameCount (c.samples)) << c.samples;
    }
}

TEST (EarModelFeed, RefusesWhatItCannotTake)
{
    EarModel unprepared;
    const Channels x = musicLike (100, 2);
    EXPECT_FALSE (feedBoth (unprepared, x, 0, 10));

    EarModel model;
    EXPECT_FALSE (model.prepare (3, 100));
    EXPECT_FALSE (model.prepare (0, 100));
    EXPECT_FALSE (model.prepare (2, (std::int64_t { 1 } << 40) + 1));
    EXPECT_FALSE (model.prepare (1, -1));
    ASSERT_TRUE (model.prepare (2, 100));
    const auto p = pointers (x);
    const float* missing[] = { p[0], nullptr };
    EXPECT_FALSE (model.feed (p.data(), p.data(), 2, -1));
    EXPECT_TRUE (model.feed (p.data(), p.data(), 2, 0));
    // With no samples to read, null channel lists are accepted.
    EXPECT_TRUE (model.feed (nullptr, nullptr, 2, 0));
    EXPECT_FALSE (model.feed (p.data(), p.data(), 1, 10));
    EXPECT_FALSE (model.feed (missing, p.data(), 2, 10));
    EXPECT_FALSE (model.feed (p.data(), nullptr, 2, 10));
    EXPECT_FALSE (model.feed (p.data(), p.data(), 2, 101));
    // A refused call takes nothing, otherwise the 60 and 40 samples below would no longer fit the
    // 100.
    EXPECT_EQ (model.samplesFed, 0);
    EXPECT_TRUE (model.feed (p.data(), p.data(), 2, 60));
    EXPECT_FALSE (model.feed (p.data(), p.data(), 2, 41));
    EXPECT_TRUE (model.feed (p.data(), p.data(), 2, 40));
    model.close();
    // Even an empty feed is refused once the model is closed, until reset() opens it again.
    EXPECT_FALSE (model.feed (p.data(), p.data(), 2, 0));
    model.reset();
    EXPECT_TRUE (model.feed (p.data(), p.data(), 2, 10));
}

TEST (EarModelPrepare, ReusesItsArrayForAWindowThatFitsAndGivesTheSameValues)
{
    const Channels x = musicLike (30000, 2);
    const Channels y = withNoise (x, 20.0);
    EarModel model;
    ASSERT_TRUE (model.prepare (2, 30000));
    const double* first = model.work.get();
    const std::uint64_t total = model.regions.total;
    EXPECT_EQ (total, earModelFootprint (2, 30000).modelDoubles);
    auto run = [&]
    {
        const auto r = pointers (x), t = pointers (y);
        EXPECT_TRUE (model.feed (r.data(), t.data(), 2, 30000));
        model.close();
        model.finish();
        return model.result;
    };
    const WindowGrade a = run();
    // Without the reset the second run would start from the first one's closed state and its feed
    // would be refused.
    model.reset();
    const WindowGrade b = run();
    // A smaller shape fits the same array. Going back to the larger one must then give the first
    // run's results again.
    ASSERT_TRUE (model.prepare (1, 20000));
    EXPECT_EQ (model.work.get(), first);
    ASSERT_TRUE (model.prepare (2, 30000));
    EXPECT_EQ (model.work.get(), first);
    const WindowGrade c = run();
    EXPECT_EQ (a.frames, 29);
    for (const WindowGrade* g : { &b, &c })
    {
        EXPECT_EQ (g->status, a.status);
        // Compared as bits, so a NaN matches itself and a change in the last digit shows.
        EXPECT_EQ (std::memcmp (g->movs, a.movs, sizeof a.movs), 0);
        EXPECT_EQ (std::memcmp (&g->distortionIndex, &a.distortionIndex, sizeof a.distortionIndex), 0);
    }
}

TEST (EarModelInput, CountsNonFiniteAndOverRangeSamplesAndAnalysesNaNAsZero)
{
    const Channels x = musicLike (40000, 2);
    Channels withNaN = x, zeroed = x, loud = x;
    // `withNaN` and `zeroed` differ only at these two places, one in each channel, which makes
    // `zeroed` the expected analysis of `withNaN`.
    withNaN[1][5000] = std::numeric_limits<float>::quiet_NaN();
    withNaN[0][7000] = std::numeric_limits<float>::infinity();
    zeroed[1][5000] = 0.0f;
    zeroed[0][7000] = 0.0f;
    loud[0][9000] = 9.0f;

    EarModel a, b, c;
    for (EarModel* m : { &a, &b, &c })
        ASSERT_TRUE (m->prepare (2, 40000));
    const auto r = pointers (x), n = pointers (withNaN), z = pointers (zeroed), l = pointers (loud);
    ASSERT_TRUE (a.feed (r.data(), n.data(), 2, 40000));
    ASSERT_TRUE (b.feed (r.data(), z.data(), 2, 40000));
    ASSERT_TRUE (c.feed (r.data(), l.data(), 2, 40000));
    for (EarModel* m : { &a, &b, &c })
    {
        m->close();
        m->finish();
    }
    EXPECT_EQ (a.nonFiniteSamples, 2);
    EXPECT_EQ (statusOf (a), WindowStatus::nonFiniteInput);
    // Non-finite input leaves the window without its averages: there is no first frame, and the
    // index stays 0.
    EXPECT_EQ (a.result.firstFrame, -1);
    EXPECT_EQ (a.result.distortionIndex, 0.0);
    ASSERT_EQ (a.frames, b.frames);
    for (std::int64_t f = 0; f < a.frames; ++f)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (a.frameValues (f, ch), b.frameValues (f, ch), EarModel::frameValueCount * sizeof (double)), 0)
                << f << " " << ch;

    EXPECT_EQ (c.overRangeSamples, 1);
    EXPECT_EQ (c.nonFiniteSamples, 0);
    EXPECT_EQ (statusOf (c), WindowStatus::overRange);
    EXPECT_EQ (c.result.odg, 0.0);
}

TEST (EarModelInput, TheLargestAndSmallestFloatsAreCountedAndAnalysedWithoutHarm)
{
    // Far beyond ±8 the level term of the upper spreading slope overflows and the values of that
    // channel are not numbers; the window is over range whatever they are.
    Channels extreme (2, std::vector<float> (12000));
    for (std::size_t i = 0; i < 12000; ++i)
    {
        extreme[0][i] = i % 3 == 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
        extreme[1][i] = i % 2 == 0 ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::min();
    }
    const Channels x = musicLike (12000, 2);
    EarModel model;
    ASSERT_TRUE (model.prepare (2, 12000));
    const auto r = pointers (x), t = pointers (extreme);
    ASSERT_TRUE (model.feed (r.data(), t.data(), 2, 12000));
    model.close();
    model.finish();
    // Channel 0's 12000 samples count as over range; the tiny ones of channel 1 add none.
    EXPECT_EQ (model.overRangeSamples, 12000);
    EXPECT_EQ (statusOf (model), WindowStatus::overRange);
    EXPECT_EQ (model.frames, earFrameCount (12000));
    // Subnormal and smallest normal samples are simply quiet.
    for (std::int64_t f = 0; f < model.frames; ++f)
        for (int v = 0; v < EarModel::frameValueCount; ++v)
            EXPECT_TRUE (std::isfinite (model.frameValues (f, 1)[v])) << f << " " << v;
}

TEST (EarModelInput, SilenceHasNoDataBoundary)
{
    const Channels silence (2, std::vector<float> (30000, 0.0f));
    EarModel model;
    ASSERT_TRUE (model.prepare (2, 30000));
    ASSERT_TRUE (feedBoth (model, silence, 0, 30000));
    model.close();
    model.finish();
    EXPECT_EQ (model.boundaryStart, -1);
    EXPECT_EQ (statusOf (model), WindowStatus::noData);
    EXPECT_EQ (model.result.frames, 29);

    EarModel empty;
    ASSERT_TRUE (empty.prepare (1, 100));
    empty.close();
    empty.finish();
    EXPECT_EQ (statusOf (empty), WindowStatus::noData);
    EXPECT_EQ (empty.result.frames, 0);
}

TEST (EarModelInput, TheDataBoundaryIsFiveSamplesAboveTwoHundredSixteenBitUnits)
{
    // 41 units a sample sum to 205 over five: the boundary runs from the first to the last sample
    // that ends five of them.
    Channels x (1, std::vector<float> (20000, 0.0f));
    // The sign alternates, so the sum must be of magnitudes: 5 × 41 = 205 passes 200, while signed
    // values would nearly cancel.
    for (int i = 3000; i < 12000; ++i)
        x[0][static_cast<std::size_t> (i)] = static_cast<float> ((i % 2 == 0 ? 41.0 : -41.0) / 32768.0);
    EarModel model;
    ASSERT_TRUE (model.prepare (1, 20000));
    ASSERT_TRUE (feedBoth (model, x, 0, 20000));
    // The first five loud samples are 3000 to 3004 and the start is the first of them; the end is
    // the last of 11995 to 11999.
    EXPECT_EQ (model.boundaryStart, 3000);
    EXPECT_EQ (model.boundaryEnd, 11999);
}

TEST (EarModelFrameValues, ASilentTestHasBothBandwidthsAt921)
{
    const Channels x = musicLike (8192, 1);
    const Channels silent (1, std::vector<float> (8192, 0.0f));
    EarModel model;
    ASSERT_TRUE (model.prepare (1, 8192));
    const auto r = pointers (x), t = pointers (silent);
    ASSERT_TRUE (model.feed (r.data(), t.data(), 1, 8192));
    ASSERT_EQ (model.frames, 7);
    for (std::int64_t f = 0; f < model.frames; ++f)
    {
        // Nothing in the silent test sets a floor at the top of the spectrum, so the reference's
        // edge is found at bin 921, near 21.6 kHz.
        EXPECT_EQ (model.frameValues (f, 0)[EarModel::bandwidthRef], 921.0) << f;
        EXPECT_EQ (model.frameValues (f, 0)[EarModel::bandwidthTest], 921.0) << f;
    }
}

TEST (EarModelFrameValues, QuietFramesFailTheEnergyTestAndCarryNoHarmonicStructure)
{
    // 1/32768 full scale is one 16-bit unit: 1024 samples of it hold 1024 < 8000.
    Channels quiet (1, std::vector<float> (6144, static_cast<float> (1.0 / 32768.0)));
    Channels louder (1, std::vector<float> (6144, static_cast<float> (3.0 / 32768.0)));
    EarModel model;
    ASSERT_TRUE (model.prepare (1, 6144));
    ASSERT_TRUE (feedBoth (model, quiet, 0, 6144));
    for (std::int64_t f = 0; f < model.frames; ++f)
    {
        EXPECT_EQ (model.binauralValues (f)[EarModel::loudEnough], 0.0);
        // -1 says that the frame has no harmonic structure value; a true 0, as for the louder
        // signal below, is a value like any other.
        EXPECT_EQ (model.frameValues (f, 0)[EarModel::ehs], -1.0);
    }
    model.reset();
    ASSERT_TRUE (feedBoth (model, louder, 0, 6144)); // 9 × 1024 = 9216
    for (std::int64_t f = 0; f < model.frames; ++f)
    {
        EXPECT_EQ (model.binauralValues (f)[EarModel::loudEnough], 1.0);
        // Reference and test are the same, so there is no error to find structure in.
        EXPECT_EQ (model.frameValues (f, 0)[EarModel::ehs], 0.0);
    }
}
} // namespace
