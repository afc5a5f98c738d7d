/*
 * Runs synthetic signals through the forensic analyser, records the outcome as named readings in
 * an observation store, and checks their names, order, values, validity and failure reasons. The
 * usual path is fed, which prepares an analyser and pushes samples through it, then recorded,
 * which sizes a value pool and writes the readings, then lookups by name on the returned Store. A
 * channel's readings carry its index in brackets; wall readings for the whole programme carry
 * none.
 */
#include "core/analysis/ForensicReadings.h"
#include "core/analysis/WallReadings.h"

#include "ForensicSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace forensicsignals;

namespace
{
// Owns both the observation store and the buffer its pool pointer refers to. Returning a Store by
// value works because moving a vector hands over its buffer, so store->pool still points at the
// same doubles; the unique_ptr rules out copies that would break this.
struct Store
{
    std::unique_ptr<ObservationStore> store = std::make_unique<ObservationStore>();
    std::vector<double> pool;

    explicit Store (std::size_t values = 0) : pool (values)
    {
        store->pool = pool.empty() ? nullptr : pool.data();
        store->poolCapacity = pool.size();
    }

    // Takes the first exact match. A miss records a test failure but does not stop the test, and
    // the static default keeps the returned reference valid.
    const Observation& at (const std::string& name) const
    {
        for (std::uint64_t i = 0; i < store->count; ++i)
            if (store->readings[i].name == name)
                return store->readings[i];
        ADD_FAILURE() << "no reading " << name;
        static const Observation none;
        return none;
    }

    double value (const std::string& name) const { return at (name).value; }
};

Store recorded (const ForensicsAnalyzer& a, std::int32_t declaredBits)
{
    // Room for one mean power value per bin and 27 histogram bins, per channel: for stereo at 8193
    // bins that is 2 × (8193 + 27) = 16440 doubles.
    Store s (static_cast<std::size_t> (a.channels) * (static_cast<std::size_t> (a.bins) + 27));
    recordForensicReadings (*s.store, a, declaredBits);
    return s;
}

std::unique_ptr<ForensicsAnalyzer> fed (const std::vector<const std::vector<float>*>& channels, double rate = 44100.0)
{
    auto a = prepared (rate, static_cast<std::int32_t> (channels.size()));
    if (a == nullptr || ! feedAll (*a, channels))
        return nullptr;
    return a;
}
} // namespace

TEST (ForensicReadings, SixteenBitNoiseInATwentyFourBitContainerLeavesEightLowBitsUnused)
{
    const auto left = pcmNoise (44100, 16, 1u), right = pcmNoise (44100, 16, 2u);
    auto a = fed ({ &left, &right });
    ASSERT_NE (a, nullptr);
    Store s = recorded (*a, 24);

    // Sixteen-bit samples are multiples of 2^-15, hence exponent 15; the sign adds one bit to make
    // 16, and a 24-bit container leaves 24 − 16 = 8.
    EXPECT_EQ (s.value ("grid.gridExponent[0]"), 15.0);
    EXPECT_EQ (s.value ("grid.minExactPcmBits[0]"), 16.0);
    EXPECT_EQ (s.at ("grid.minExactPcmBits[0]").valid, 1);
    EXPECT_EQ (s.value ("grid.alwaysZeroLowBits[0]"), 8.0);
    EXPECT_EQ (s.at ("grid.alwaysZeroLowBits[0]").valid, 1);
    EXPECT_EQ (s.value ("grid.alwaysZeroLowBits[1]"), 8.0);
    EXPECT_EQ (s.value ("grid.robustPcmBits[0]"), 16.0);
    EXPECT_EQ (s.value ("grid.offGridSamples[0]"), 0.0);
    EXPECT_EQ (s.value ("grid.pcmCompatible[1]"), 1.0);

    // This call works from the stored readings and rewrites alwaysZeroLowBits in place, so the
    // same names are looked up again after it. A depth of 16 gives 16 − 16 = 0 as a valid result;
    // a depth of 0 also returns 0 but marks the reading unsupported.
    EXPECT_EQ (minExactPcmBits (*s.store, 16), 0);
    EXPECT_EQ (s.value ("grid.alwaysZeroLowBits[0]"), 0.0);
    EXPECT_EQ (s.at ("grid.alwaysZeroLowBits[0]").valid, 1);
    EXPECT_EQ (minExactPcmBits (*s.store, 24), 8);
    EXPECT_EQ (minExactPcmBits (*s.store, 0), 0);
    EXPECT_EQ (s.at ("grid.alwaysZeroLowBits[1]").valid, 0);
    EXPECT_EQ (s.at ("grid.alwaysZeroLowBits[1]").reason, MeasureReason::unsupported);
}

TEST (ForensicReadings, PlusOneIsOutsideThePcmRangeAndMinusOneIsNot)
{
    struct Case
    {
        float extreme;
        double reason;
        std::uint8_t minBitsValid;
    };
    // Signed PCM reaches −1 but stops one step short of +1, at 1 − 2^-15 for 16 bits. A single 1.0
    // among 20000 samples therefore voids both bit depths.
    for (const Case c : { Case { 1.0f, 11.0, 0 }, Case { -1.0f, 0.0, 1 } })
    {
        auto samples = pcmNoise (20000, 16);
        samples[777] = c.extreme;
        auto a = fed ({ &samples });
        ASSERT_NE (a, nullptr);
        Store s = recorded (*a, 24);
        EXPECT_EQ (s.value ("grid.reason[0]"), c.reason) << c.extreme;
        EXPECT_EQ (s.value ("grid.outsidePcmRange[0]"), c.reason == 11.0 ? 1.0 : 0.0);
        EXPECT_EQ (s.at ("grid.minExactPcmBits[0]").valid, c.minBitsValid);
        EXPECT_EQ (s.value ("grid.robustPcmBits[0]"), c.minBitsValid != 0 ? 16.0 : 0.0);
    }
}

TEST (ForensicReadings, AllZerosHaveNoGrid)
{
    const std::vector<float> zeros (30000, 0.0f);
    auto a = fed ({ &zeros });
    ASSERT_NE (a, nullptr);
    Store s = recorded (*a, 16);
    // Zero has no lowest set bit, so no grid can be derived from it. The first-sample index stays
    // at −1, and the bit depth reading carries the grid's reason code 9 as its detail.
    EXPECT_EQ (s.value ("grid.valid[0]"), 0.0);
    EXPECT_EQ (s.value ("grid.reason[0]"), 9.0);
    EXPECT_EQ (s.value ("grid.zeroSamples[0]"), 30000.0);
    EXPECT_EQ (s.value ("grid.firstMaxGridSample[0]"), -1.0);
    const Observation& bits = s.at ("grid.minExactPcmBits[0]");
    EXPECT_EQ (bits.valid, 0);
    EXPECT_EQ (bits.reason, MeasureReason::noSignal);
    EXPECT_EQ (bits.detail, 9);
    EXPECT_EQ (s.at ("grid.alwaysZeroLowBits[0]").reason, MeasureReason::unsupported);
}

TEST (ForensicReadings, AFewFinerSamplesMoveTheExactButNotTheRobustGrid)
{
    auto samples = pcmNoise (40000, 16);
    // Odd multiples of 2^-19 keep their lowest set bit at exponent 19. These 100 of 40000 samples
    // push the exact depth to 19 + 1 = 20, while the robust depth stays at 15 + 1 = 16.
    for (int i = 0; i < 100; ++i)
        samples[static_cast<std::size_t> (i * 300)] = static_cast<float> (1.0 / 524288.0 * (2 * i + 1));
    auto a = fed ({ &samples });
    ASSERT_NE (a, nullptr);
    const GridVerdict v = gridVerdict (*a, 0);
    EXPECT_EQ (v.gridExponent, 19);
    EXPECT_EQ (v.minExactPcmBits, 20);
    EXPECT_EQ (v.robustGridExponent, 15);
    EXPECT_EQ (v.robustPcmBits, 16);
}

TEST (ForensicReadings, AStereoItemHoldsItsReadingsInOrder)
{
    const auto left = pcmNoise (50000, 24, 3u), right = pcmNoise (50000, 24, 4u);
    auto a = fed ({ &left, &right });
    ASSERT_NE (a, nullptr);
    Store s = recorded (*a, 0);
    // Sixteen general readings, then 38 wall and 21 grid readings for each of two channels, then
    // 38 for the programme: 16 + 2 × 59 + 38 = 172. Adding a reading shifts the indices of those
    // behind it.
    ASSERT_EQ (s.store->count, 172u);
    EXPECT_EQ (s.store->readings[0].name, "sampleRate");
    EXPECT_EQ (s.store->readings[15].name, "tailUncoveredSamples");
    EXPECT_EQ (s.store->readings[16].name, "wall.valid[0]");
    EXPECT_EQ (s.store->readings[53].name, "wall.cutoffHz[0]");
    EXPECT_EQ (s.store->readings[54].name, "grid.valid[0]");
    EXPECT_EQ (s.store->readings[74].name, "grid.alwaysZeroLowBits[0]");
    EXPECT_EQ (s.store->readings[75].name, "wall.valid[1]");
    EXPECT_EQ (s.store->readings[134].name, "wall.valid");
    EXPECT_EQ (s.store->readings[171].name, "wall.cutoffHz");
    EXPECT_EQ (s.value ("samplesProcessed"), 50000.0);
    EXPECT_EQ (s.value ("windowSamples"), 16384.0);
    EXPECT_EQ (s.value ("tailUncoveredSamples"), 50000.0 - (4 * 8192 + 16384)) << "the fifth window ends at 49152";
    EXPECT_EQ (s.value ("grid.minExactPcmBits[1]"), 24.0);
    EXPECT_EQ (s.at ("grid.alwaysZeroLowBits[1]").reason, MeasureReason::unsupported) << "a float source has no declared depth";
    EXPECT_EQ (s.value ("grid.alwaysZeroLowBits[1]"), 0.0);

    ASSERT_EQ (s.store->arrayCount, 2u);
    const ObservationArray& mean = s.store->arrays[0];
    EXPECT_EQ (mean.name, "meanPower");
    EXPECT_EQ (mean.values, s.store->pool);
    EXPECT_EQ (mean.rows, 8193u);
    EXPECT_EQ (mean.columns, 2u);
    EXPECT_EQ (mean.axis[2], 50000u);
    EXPECT_EQ (mean.axis[3], 44100u | (std::uint64_t { 2 } << 32));
    ASSERT_TRUE (exportMeanPower (*a, *s.store));
    // mean refers into the store, so it shows what exportMeanPower has just written. Values lie
    // row by row, which puts bin 100 of channel 1 at 2 × 100 + 1 = 201.
    EXPECT_EQ (mean.values[2 * 100 + 1], a->meanPower (1, 100));
    EXPECT_GT (mean.values[2 * 100 + 1], 0.0);
    const ObservationArray& histogram = s.store->arrays[1];
    EXPECT_EQ (histogram.name, "gridExponentHistogram");
    EXPECT_EQ (histogram.rows, 27u);
    double sum = 0.0;
    for (std::uint64_t i = 0; i < histogram.count; ++i)
        sum += histogram.values[i];
    EXPECT_EQ (sum, s.value ("grid.nonZeroSamples[0]") + s.value ("grid.nonZeroSamples[1]"));
}

TEST (ForensicReadings, WallReadingsCarryTheOutcomeOnTheCutoffAlone)
{
    const auto walled = whiteNoise (19, 44100.0, 16000.0);
    const auto white = whiteNoise (19, 44100.0, 0.0, 4242u);
    const std::vector<float> silence (70000, 0.0f);
    auto a = fed ({ &walled, &white });
    auto quiet = fed ({ &silence });
    ASSERT_NE (a, nullptr);
    ASSERT_NE (quiet, nullptr);

    Store s = recorded (*a, 0);
    const Observation& cutoff = s.at ("wall.cutoffHz[0]");
    EXPECT_EQ (cutoff.valid, 1);
    EXPECT_NEAR (cutoff.value, 16000.0, 200.0);
    EXPECT_GE (s.value ("wall.dropDb[0]"), 24.0);
    const double second = s.value ("wall.secondReason[0]");
    EXPECT_TRUE (second == 0.0 || second == 6.0 || second == 7.0 || second == 8.0) << second;
    EXPECT_EQ (s.at ("wall.cutoffHz[1]").valid, 0) << "plain white noise has no wall";
    EXPECT_EQ (s.at ("wall.valid[1]").valid, 1) << "every other wall reading is recorded valid";
    EXPECT_EQ (s.value ("wall.valid[1]"), 0.0);

    // 70000 samples fill several windows of 16384, so the cause here is missing power, code 5. The
    // 5000 samples further down cannot fill one window and give code 3.
    Store q = recorded (*quiet, 16);
    EXPECT_EQ (q.value ("wall.reason[0]"), 5.0);
    EXPECT_EQ (q.value ("wall.reason"), 5.0);
    EXPECT_EQ (q.at ("wall.cutoffHz").reason, MeasureReason::noSignal);
    EXPECT_EQ (q.at ("wall.cutoffHz").detail, 5);

    const std::vector<float> brief (5000, 0.25f);
    auto b = fed ({ &brief });
    Store t = recorded (*b, 16);
    EXPECT_EQ (t.at ("wall.cutoffHz").reason, MeasureReason::tooShort) << "too short";
    EXPECT_EQ (t.at ("wall.cutoffHz").detail, 3);
}

TEST (ForensicReadings, AResetWallResultIsPending)
{
    WallResult w;
    w.valid = 1;
    w.cutoffHz = 123.0;
    resetWallResult (w);
    Store s;
    recordWallReadings (*s.store, w, 1);
    ASSERT_EQ (s.store->count, 38u);
    EXPECT_EQ (s.store->readings[37].name, "wall.cutoffHz[1]");
    EXPECT_EQ (s.value ("wall.valid[1]"), 0.0);
    EXPECT_EQ (s.value ("wall.reason[1]"), 1.0);
    EXPECT_EQ (s.value ("wall.secondReason[1]"), 1.0);
    EXPECT_EQ (s.value ("wall.emptyAboveReason[1]"), 1.0);
    const Observation& cutoff = s.at ("wall.cutoffHz[1]");
    EXPECT_EQ (cutoff.valid, 0);
    EXPECT_EQ (cutoff.reason, MeasureReason::noSignal);
    EXPECT_EQ (cutoff.detail, 1);
}

TEST (ForensicReadings, AnAnalyserThatDidNotRunRecordsItsWholeWallAsNotRun)
{
    ForensicsAnalyzer idle;
    Store s;
    // Without prepare there are no channels, so one wall block for the programme follows the 16
    // general readings. The store then has no grid reading for minExactPcmBits to work on, and it
    // returns 0.
    recordForensicReadings (*s.store, idle, 16);
    EXPECT_EQ (s.store->count, 16u + 38u);
    EXPECT_EQ (s.value ("tailUncoveredSamples"), 0.0);
    EXPECT_EQ (s.value ("wall.reason"), 2.0);
    EXPECT_EQ (s.at ("wall.cutoffHz").detail, 2);
    EXPECT_EQ (minExactPcmBits (*s.store, 24), 0);
}
