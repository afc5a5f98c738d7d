/*
 * Checks how a finished low-end analyser is turned into named readings and arrays. Most tests make
 * a signal, run it through measured, record the result in a Store and look the readings up by
 * name; one writes the analyser's fields by hand to reach a state that is hard to produce with a
 * signal. A reading either is valid and has a value or carries a reason why not, and the tests
 * check both sides. The order of the readings and the shape of the arrays are checked too.
 */
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/LowEndReadings.h"

#include "LowEndSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace lowendsignals;

namespace
{
// Owns both the observation store and the numbers its arrays point to, so pointers such as
// arrays[2].values are good only as long as this object lives.
struct Store
{
    std::unique_ptr<ObservationStore> store = std::make_unique<ObservationStore>();
    std::vector<double> pool;

    // Room for the three arrays: 8 columns for each block, 16 for each note band and 100 histogram
    // bins.
    explicit Store (const LowEndAnalyzer& a)
        : pool (8 * a.blockCapacity + 16 * static_cast<std::size_t> (a.noteCount) + 100)
    {
        // The pool has to be attached before the readings are recorded, since recording takes the
        // arrays' numbers from it.
        store->pool = pool.data();
        store->poolCapacity = pool.size();
        // The tuning's built-in occupancy rules.
        recordLowEndReadings (*store, a, 0.10, 2.0, 30.0, -140.0);
    }

    const Observation& find (const std::string& name) const
    {
        for (std::uint64_t i = 0; i < store->count; ++i)
            if (store->readings[i].name == name)
                return store->readings[i];
        // Fails the test but returns an empty reading, so the caller can go on and report its
        // other checks.
        ADD_FAILURE() << "no reading " << name;
        static const Observation none {};
        return none;
    }

    double value (const std::string& name) const
    {
        const Observation& o = find (name);
        // An invalid reading fails here, so its number cannot pass for a result. Tests that expect
        // an invalid reading call find instead.
        EXPECT_EQ (o.valid, 1) << name;
        return o.value;
    }
};

/** A source of `seconds` of the same signal on both channels, or of it and its negation. */
std::unique_ptr<LowEndAnalyzer> measured (int slot, const std::vector<float>& left, const std::vector<float>& right,
                                          bool spectrum)
{
    // The planned duration comes from the length of the left signal, so plan and signal agree. A
    // refused setup or feed gives null, which callers must check.
    auto a = prepared (builtIn (48000, static_cast<double> (left.size()) / 48000.0, slot), 48000.0, 2, spectrum);
    if (a == nullptr || ! feedAll (*a, left, &right))
        return nullptr;
    return a;
}
} // namespace

TEST (LowEndReadings, AMonoLowEReadsItsNoteAndNoSide)
{
    const auto e1 = tones (48000.0, 6.0, { { 41.2, 0.5 } });
    auto a = measured (0, e1, e1, true);
    ASSERT_NE (a, nullptr);
    const Store st (*a);
    EXPECT_EQ (st.value ("peakMidi"), 28.0);
    // A quarter tone either side of 41.2 Hz.
    EXPECT_GT (st.value ("peakNoteHz"), 41.2 * std::pow (2.0, -1.0 / 24.0));
    EXPECT_LT (st.value ("peakNoteHz"), 41.2 * std::pow (2.0, 1.0 / 24.0));
    EXPECT_EQ (st.value ("lowSideFraction"), 0.0);
    EXPECT_EQ (st.value ("rawSideFraction"), 0.0);
    EXPECT_EQ (st.value ("lowestOccupiedMidi"), 28.0);
    EXPECT_EQ (st.value ("lowestOccupiedSure"), 1.0) << "nothing below E1 and a clear margin";
    EXPECT_EQ (st.value ("lowestOccupiedResolved"), 1.0);
    EXPECT_EQ (st.value ("crossoverHz"), 120.0);
    EXPECT_EQ (st.value ("windowSamples"), 131072.0);
    EXPECT_EQ (st.value ("hopSamples"), 65536.0);
    EXPECT_EQ (st.value ("samplesProcessed"), 288000.0);
    EXPECT_EQ (st.value ("blockCount"), 600.0);
    // The third and last window ends at 2 × 65536 + 131072 = 262144, which leaves 25856 samples
    // outside the spectrum.
    EXPECT_EQ (st.value ("tailUncoveredSamples"), 288000.0 - 262144.0);
    // A band reaches a quarter tone to each side, so its width is its centre × (2^(1/24) -
    // 2^(-1/24)), or 0.05777 of it. It is four bins wide from 4 × 0.3662 / 0.05777 = 25.4 Hz
    // upwards, which is why E1 counts as resolved.
    EXPECT_NEAR (st.value ("resolvedAboveHz"), 4.0 * 48000.0 / 131072.0 / 0.057770295489886325, 1e-12);
}

TEST (LowEndReadings, TheSameNoteInAntiPhaseIsAllSide)
{
    const auto e1 = tones (48000.0, 1.0, { { 41.2, 0.5 } });
    // One second is shorter than a spectrum window, but the side readings come from the blocks and
    // need no spectrum.
    auto a = measured (0, e1, negated (e1), false);
    ASSERT_NE (a, nullptr);
    const Store st (*a);
    EXPECT_NEAR (st.value ("lowSideFraction"), 1.0, 1e-9);
    EXPECT_NEAR (st.value ("rawSideFraction"), 1.0, 1e-9);
    const ObservationArray& histogram = st.store->arrays[2];
    ASSERT_EQ (histogram.name, "sideHistogram");
    ASSERT_EQ (histogram.rows, 100u);
    EXPECT_EQ (histogram.values[99], 48000.0) << "a share of exactly 1 lands in the last bin";
    EXPECT_EQ (histogram.values[0], 0.0);
}

TEST (LowEndReadings, ARumbleRaisesTheInfraLowShare)
{
    const auto bass = tones (48000.0, 2.0, { { 110.0, 0.5 } });
    // The added 20 Hz tone holds 0.04 / 0.29, about 14 % of the power. The 30 Hz crossover takes a
    // little off it, which still leaves clearly more than the 0.05 asked for below.
    const auto rumble = tones (48000.0, 2.0, { { 110.0, 0.5 }, { 20.0, 0.2 } });
    auto plain = measured (1, bass, bass, false);
    auto rumbling = measured (1, rumble, rumble, false);
    ASSERT_TRUE (plain && rumbling);
    const Store a (*plain), b (*rumbling);
    EXPECT_EQ (a.value ("crossoverHz"), 30.0);
    EXPECT_LT (a.value ("infraLowShare"), 0.01);
    EXPECT_GT (b.value ("infraLowShare"), a.value ("infraLowShare") + 0.05);
}

TEST (LowEndReadings, SilenceGivesNoNote)
{
    // Three seconds are 144000 samples, enough for one whole window. The status is therefore about
    // energy and not about length.
    const std::vector<float> silence (48000 * 3, 0.0f);
    auto a = measured (0, silence, silence, true);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->bandStatus, LowEndStatus::noEnergy);
    const Store st (*a);
    for (const char* name : { "peakMidi", "peakNoteHz", "lowestOccupiedMidi", "lowestOccupiedHz" })
    {
        const Observation& o = st.find (name);
        EXPECT_EQ (o.valid, 0) << name;
        EXPECT_EQ (o.reason, MeasureReason::noSignal) << name;
        EXPECT_EQ (o.detail, 3) << name;
    }
    // The flag reads 0 and also carries the reason, so nobody can take it for a measured no.
    EXPECT_EQ (st.find ("lowestOccupiedSure").value, 0.0);
    EXPECT_EQ (st.find ("lowestOccupiedSure").reason, MeasureReason::noSignal);
    EXPECT_EQ (st.find ("lowSideFraction").reason, MeasureReason::noSignal) << "no low-band energy";
    EXPECT_EQ (st.find ("lowSideFraction").detail, 3);
}

TEST (LowEndReadings, NoBandIsSureWhenNoBandIsResolved)
{
    // The same occupancy, once on a long spectrum and once on one whose bins are wider than
    // every band: only the first may call its lowest band sure.
    struct Case
    {
        std::int32_t order;
        double firstResolved, sure;
    };
    // Order 10 gives 1024 points and bins of 46.9 Hz, while a band at 300 Hz is only about 17 Hz
    // wide. In the table -2 stands for some band at or below E1, and -1 is the reading's own value
    // for no resolved band.
    for (const Case k : { Case { 17, -2.0, 1.0 }, Case { 10, -1.0, 0.0 } })
    {
        LowEndSettings s = builtIn (48000, 1.0, 0);
        s.fftOrder = k.order;
        auto a = prepared (s, 48000.0, 2, true);
        ASSERT_NE (a, nullptr);
        // Finishing comes first, so nothing it works out can replace the values written by hand
        // below.
        a->finish();
        // One band at 41.2 Hz on in every window, 10 dB under the loudest on average.
        const std::int32_t e1 = 28 - a->firstNote;
        a->bandStatus = LowEndStatus::ready;
        a->bandShare = 0.5;
        a->dutyWindows = 10;
        a->dutyCounts[e1] = 10;
        // A sum of 1.0 over 10 windows is a mean of 0.1 relative to the loudest, which is -10 dB.
        a->dutyLevelSums[e1] = 1.0;
        const Store st (*a);
        EXPECT_EQ (st.value ("lowestOccupiedMidi"), 28.0);
        EXPECT_NEAR (st.value ("lowestOccupiedMarginDb"), 10.0, 1e-12);
        if (k.firstResolved < -1.0)
            EXPECT_LE (st.value ("firstResolvedBand"), e1);
        else
            EXPECT_EQ (st.value ("firstResolvedBand"), -1.0);
        EXPECT_EQ (st.value ("lowestOccupiedSure"), k.sure) << k.order;
        EXPECT_EQ (st.value ("lowestOccupiedResolved"), k.sure) << k.order;
    }
}

// Pins down the layout for code that reads by position: 55 readings from crossoverHz to
// lowestOccupiedResolved, and the arrays in a fixed order.
TEST (LowEndReadings, EachItemHoldsFiftyFiveReadingsAndThreeArrays)
{
    const auto e1 = tones (48000.0, 3.0, { { 41.2, 0.5 } });
    auto a = measured (0, e1, e1, true);
    ASSERT_NE (a, nullptr);
    const Store st (*a);
    EXPECT_EQ (st.store->count, 55u);
    EXPECT_EQ (st.store->readings[0].name, "crossoverHz");
    EXPECT_EQ (st.store->readings[54].name, "lowestOccupiedResolved");
    ASSERT_EQ (st.store->arrayCount, 3u);
    const char* names[] = { "blocks", "bands", "sideHistogram" };
    const std::uint32_t columns[] = { 8, 16, 1 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (st.store->arrays[i].name, names[i]);
        EXPECT_EQ (st.store->arrays[i].columns, columns[i]);
        EXPECT_EQ (st.store->arrays[i].complete, 1);
        EXPECT_EQ (st.store->arrays[i].axis[3], 48000u);
    }
    // 3 s at 48 kHz are 144000 samples, or 300 blocks of 480.
    EXPECT_EQ (st.store->arrays[0].total, 300u);
    EXPECT_EQ (st.store->arrays[1].rows, static_cast<std::uint64_t> (a->noteCount));
    // Band row of E1: its note, centre and the side share of a mono signal.
    const double* row = st.store->arrays[1].values + 16 * (28 - a->firstNote);
    EXPECT_EQ (row[0], 28.0);
    EXPECT_NEAR (row[1], 41.2034, 1e-4);
    EXPECT_EQ (row[10], 0.0);
    EXPECT_EQ (row[15], 1.0);
}

TEST (LowEndReadings, StatusesBecomeReasons)
{
    struct Case
    {
        LowEndStatus status;
        MeasureReason reason;
    };
    using S = LowEndStatus;
    using R = MeasureReason;
    // Several statuses share a reason: no finite sample, no usable window and a result that is not
    // finite all become nonFinite. Only ready gives none.
    for (const Case k : { Case { S::ready, R::none }, Case { S::pending, R::pending }, Case { S::noFiniteSample, R::nonFinite },
                          Case { S::noEnergy, R::noSignal }, Case { S::noWindow, R::tooShort },
                          Case { S::noUsableWindow, R::nonFinite }, Case { S::notFinite, R::nonFinite } })
        EXPECT_EQ (lowEndReason (k.status), k.reason) << int (k.status);
}
