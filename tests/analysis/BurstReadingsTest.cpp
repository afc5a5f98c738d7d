/*
 * Runs synthetic burst tracks through a StereoBurstAnalyzer and checks the named readings and
 * arrays that recordBurstReadings puts into a store. The order is fixed: prepare, feed, finish,
 * build the Store from the analyser's settings, then record, with exportBurstRows after that where
 * event rows are read. Index 0 is the mid signal and index 1 the side. One test writes the
 * interval histogram directly instead of feeding audio.
 */
#include "core/analysis/BurstReadings.h"
#include "core/analysis/StereoBurstAnalyzer.h"

#include "BurstSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vantrel::session;
using namespace burstsignals;

namespace
{
// Owns an ObservationStore together with the memory its arrays point into. The store holds a raw
// pointer to the pool, so the vector must not be resized afterwards and has to live as long as the
// arrays are read.
struct Store
{
    std::unique_ptr<ObservationStore> store = std::make_unique<ObservationStore>();
    std::vector<double> pool;

    // Two event arrays of 16 columns take 32 values per event, and the added 64 makes 32 * 64 =
    // 2048 values, the room for two interval arrays of 512 rows by 2 columns. A capacity of 4
    // therefore gives 32 * 68 = 2176. A negative capacity counts as 0.
    explicit Store (const StereoBurstAnalyzer& a)
        : pool (32 * (static_cast<std::size_t> (std::max (a.settings.eventCapacity, 0)) + 64))
    {
        store->pool = pool.data();
        store->poolCapacity = pool.size();
    }

    // A name that was not recorded fails the test at once, and the NaN returned then fails an
    // equality check too, as it equals nothing.
    double value (const std::string& name) const
    {
        for (std::uint64_t i = 0; i < store->count; ++i)
            if (store->readings[i].name == name)
                return store->readings[i].value;
        ADD_FAILURE() << "no reading " << name;
        return std::numeric_limits<double>::quiet_NaN();
    }

    // Gives the whole observation for checks on its reason and valid flag; nullptr when no reading
    // has that name.
    const Observation* find (const std::string& name) const
    {
        for (std::uint64_t i = 0; i < store->count; ++i)
            if (store->readings[i].name == name)
                return &store->readings[i];
        return nullptr;
    }
};
} // namespace

TEST (BurstReadings, BurstsEveryThreeHundredMillisecondsGiveAModalIntervalOfThirtyHops)
{
    // A hop is a hundredth of the rate, 480 or 441 samples, so the counts in hops must be the same
    // at both rates.
    for (const double rate : { 48000.0, 44100.0 })
    {
        auto a = prepared (rate, 2);
        const Stereo s = burstTrack (rate, 12.0, 2500.0, 300.0, 40.0);
        feedAll (*a, s.left, &s.right);
        a->finish();
        Store st (*a);
        recordBurstReadings (*st.store, *a);

        for (const char* index : { "[0]", "[1]" })
        {
            const std::string i = index;
            EXPECT_EQ (st.value ("modalIntervalHops" + i), 30.0) << rate << i;
            // Bursts from 2.5 s on, one every 0.3 s, fit 32 times into 12 s. They leave 31
            // intervals of 300 ms, which is 30 hops of 10 ms.
            EXPECT_EQ (st.value ("onsetCount" + i), 32.0) << rate << i;
            EXPECT_EQ (st.value ("intervalCount" + i), 31.0) << rate << i;
            EXPECT_EQ (st.value ("modalIntervalMass" + i), 31.0) << rate << i;
            EXPECT_EQ (st.value ("eventCount" + i), 32.0) << rate << i;
            EXPECT_EQ (st.value ("eventsComplete" + i), 1.0) << rate << i;
            EXPECT_EQ (st.value ("eventsInvalidReason" + i), 0.0) << rate << i;
            EXPECT_EQ (st.value ("firstNonFiniteAt" + i), -1.0) << rate << i;
            EXPECT_EQ (st.value ("hopCount" + i), 1200.0) << rate << i;
            // The first 200 of the 1200 hops fill the baseline and are not eligible. The onset
            // rate divides by the remaining 10 s, not by the 12 s of the track.
            EXPECT_EQ (st.value ("eligibleHops" + i), 1000.0) << rate << i;
            EXPECT_NEAR (st.value ("onsetsPerSecond" + i), 32.0 / 10.0, 1e-12) << rate << i;
        }
        EXPECT_EQ (st.value ("sideAbsent"), 0.0);
        EXPECT_EQ (st.value ("hopSamples[0]"), rate / 100.0);
        EXPECT_EQ (st.value ("baselineHops[0]"), 200.0);
        EXPECT_EQ (st.value ("domeShare"), a->bandNormaliser);
        EXPECT_EQ (st.value ("domeHz"), a->bandCentreHz);
    }
}

TEST (BurstReadings, RecordsFiftyEightReadingsAndFourArrays)
{
    auto a = prepared (48000.0, 2);
    const Stereo s = burstTrack (48000.0, 5.0, 2500.0, 300.0, 40.0);
    feedAll (*a, s.left, &s.right);
    a->finish();
    Store st (*a);
    recordBurstReadings (*st.store, *a);

    // Four readings for the whole analysis come first, followed by 27 for each of the two signals:
    // positions 4 to 30 for index 0 and 31 to 57 for index 1.
    ASSERT_EQ (st.store->count, 58u);
    const char* firstFour[] = { "sampleRate", "sideAbsent", "domeShare", "domeHz" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (st.store->readings[i].name, firstFour[i]);
    EXPECT_EQ (st.store->readings[4].name, "hopSamples[0]");
    EXPECT_EQ (st.store->readings[30].name, "eventCountLowerBound[0]");
    EXPECT_EQ (st.store->readings[31].name, "hopSamples[1]");
    EXPECT_EQ (st.store->readings[57].name, "eventCountLowerBound[1]");
    for (std::uint64_t i = 0; i < 58; ++i)
        EXPECT_EQ (st.store->readings[i].reason, MeasureReason::none) << st.store->readings[i].name;

    ASSERT_EQ (st.store->arrayCount, 4u);
    const char* arrays[] = { "midEvents", "midIntervals", "sideEvents", "sideIntervals" };
    for (int i = 0; i < 4; ++i)
    {
        // The axis carries the hop of 480 samples, the 5 s length of 240000 frames and the rate,
        // the same for events and intervals.
        const ObservationArray& x = st.store->arrays[i];
        EXPECT_EQ (x.name, arrays[i]);
        EXPECT_EQ (x.axis[1], 480u);
        EXPECT_EQ (x.axis[2], 240000u);
        EXPECT_EQ (x.axis[3], 48000u);
        EXPECT_EQ (x.complete, 1);
    }
    EXPECT_EQ (st.store->arrays[0].columns, 16u);
    EXPECT_EQ (st.store->arrays[0].rows, 9u);
    EXPECT_EQ (st.store->arrays[0].total, 9u);
    EXPECT_EQ (st.store->arrays[1].columns, 2u);
    EXPECT_EQ (st.store->arrays[1].rows, 512u);
    // Row i stands for an interval of i + 1 hops, so 30 hops are in row 29. Column 0 counts
    // neighbouring onsets, column 1 any earlier onset: nine onsets make eight pairs one step apart
    // and seven pairs two steps apart.
    EXPECT_EQ (st.store->arrays[1].values[2 * 29], 8.0) << "eight intervals of 30 hops";
    EXPECT_EQ (st.store->arrays[1].values[2 * 29 + 1], 8.0) << "each onset has one 30 hops before it";
    EXPECT_EQ (st.store->arrays[1].values[2 * 59 + 1], 7.0) << "and 60 hops before";

    // The event rows are read after this call, while the interval values were already in place
    // before it. The cursor counts rows over both signals, nine mid and nine side events.
    std::uint64_t cursor = 0;
    EXPECT_TRUE (exportBurstRows (*a, *st.store, cursor));
    EXPECT_EQ (cursor, 18u);
    // Arrays 0 and 2 hold events, so half the array index gives the detector. A row has 16 values,
    // which puts the ninth and last event at 16 * 8.
    for (int array : { 0, 2 })
    {
        const BurstDetector& d = a->detectors[array / 2];
        const double* row = st.store->arrays[array].values;
        const BurstEvent& e = d.storedEvents()[0];
        EXPECT_EQ (row[0], static_cast<double> (e.startSample));
        EXPECT_EQ (row[1], static_cast<double> (e.lengthSamples));
        EXPECT_EQ (row[2], static_cast<double> (e.peakSample));
        EXPECT_EQ (row[5], e.peakRatioDb);
        EXPECT_EQ (row[8], static_cast<double> (e.hopsInBurst));
        EXPECT_EQ (row[15], static_cast<double> (a->partnerOf (array / 2, 0).hopFrame));
        EXPECT_EQ (row[16 * 8], static_cast<double> (d.storedEvents()[8].startSample));
    }
}

TEST (BurstReadings, AMonoSourceHasNoSide)
{
    auto a = prepared (48000.0, 1);
    const Stereo s = burstTrack (48000.0, 3.0, 2500.0, 300.0, 40.0);
    feedAll (*a, s.left, nullptr);
    a->finish();
    Store st (*a);
    recordBurstReadings (*st.store, *a);
    EXPECT_EQ (st.value ("sideAbsent"), 1.0);
    EXPECT_EQ (st.find ("bandEnergy[0]")->reason, MeasureReason::none);
    EXPECT_GT (st.find ("bandEnergy[0]")->value, 0.0);
    // Without a second channel the band energy of the side is marked unsupported, whereas its
    // counts are recorded as plain zeros. A reader has to look at the reason before using the
    // value.
    EXPECT_EQ (st.find ("bandEnergy[1]")->reason, MeasureReason::unsupported);
    EXPECT_EQ (st.find ("bandEnergy[1]")->valid, 0);
    // Three seconds are 300 hops, all silent on the side; after the 200 for the baseline, 100 are
    // left to be counted here.
    EXPECT_EQ (st.value ("zeroBaselineHops[1]"), 100.0) << "the silent side has no baseline";
    EXPECT_EQ (st.value ("onsetCount[1]"), 0.0);
    EXPECT_EQ (st.value ("modalIntervalHops[1]"), 0.0);
    EXPECT_EQ (st.value ("modalIntervalMass[1]"), 0.0);
    EXPECT_EQ (st.value ("eventsInvalidReason[1]"), 1.0);
    EXPECT_EQ (a->silentHops[1], 300);
}

TEST (BurstReadings, KeepsCountingBeyondItsCapacity)
{
    // Room for four events against the twelve that 6 s contain. The total goes on counting while
    // the stored rows stop at four, and the complete flag drops to 0 so that a reader can tell the
    // two apart.
    BurstSettings small;
    small.eventCapacity = 4;
    auto a = prepared (48000.0, 2, small);
    const Stereo s = burstTrack (48000.0, 6.0, 2500.0, 300.0, 40.0);
    feedAll (*a, s.left, &s.right);
    a->finish();
    Store st (*a);
    recordBurstReadings (*st.store, *a);
    EXPECT_EQ (st.value ("eventCount[0]"), 12.0);
    EXPECT_EQ (st.value ("storedEventCount[0]"), 4.0);
    EXPECT_EQ (st.value ("eventsComplete[0]"), 0.0);
    EXPECT_EQ (st.value ("eventCountLowerBound[0]"), 12.0);
    EXPECT_EQ (st.store->arrays[0].rows, 4u);
    EXPECT_EQ (st.store->arrays[0].total, 12u);
    EXPECT_EQ (st.store->arrays[0].complete, 0);
    EXPECT_EQ (a->written[0], 4);
}

TEST (BurstReadings, CountsNonFiniteInputAndATruncatedBurst)
{
    // A burst runs into the end of the source, which is not a whole number of hops.
    auto a = prepared (48000.0, 2);
    // The burst starts at 2980 ms, which is hop 298 of 300, and would last 100 ms, so the track
    // ends inside it.
    Stereo s = burstTrack (48000.0, 3.0, 2980.0, 1000.0, 100.0);
    // Another 100 samples follow the last whole hop. The left channel stays loud there, so the
    // burst is still running when the input stops.
    s.left.resize (s.left.size() + 100, 0.3f);
    s.right.resize (s.right.size() + 100, 0.0f);
    // Sample 1000 lies in the third hop, far from the burst, so one damaged hop must not disturb
    // the event found later.
    s.left[1000] = std::numeric_limits<float>::quiet_NaN();
    feedAll (*a, s.left, &s.right);
    a->finish();
    Store st (*a);
    recordBurstReadings (*st.store, *a);
    EXPECT_EQ (st.value ("firstNonFiniteAt[0]"), 1000.0);
    EXPECT_EQ (st.value ("programmeEnergyInvalidReason[0]"), 2.0);
    EXPECT_EQ (st.value ("nonFiniteSamples[0]"), 1.0);
    EXPECT_EQ (st.value ("damagedHops[0]"), 1.0);
    EXPECT_EQ (st.value ("tailPartialSamples[0]"), 100.0);
    EXPECT_EQ (st.value ("hopCount[0]"), 300.0);
    ASSERT_EQ (a->detectors[0].eventsFound, 1u);
    const BurstEvent& e = a->detectors[0].storedEvents()[0];
    EXPECT_EQ (e.truncated, 1);
    EXPECT_EQ (e.startSample, 298 * 480);
    // The event ends at 144000 + 100, so its length takes in the partial hop although hopCount
    // stays at 300.
    EXPECT_EQ (e.startSample + e.lengthSamples, 144100);
    EXPECT_EQ (a->written[0], 1) << "the truncated burst has its partner";
    EXPECT_EQ (a->partnerOf (0, 0).hopFrame, e.peakSample);
}

TEST (BurstReadings, TheModalIntervalIsTheShortestOfTheMostCommonWithItsNeighboursMass)
{
    struct Case
    {
        std::vector<std::pair<int, std::uint64_t>> counts; // interval in hops, onsets
        double modal, mass;
    };
    // The highest count wins, and the mass adds the counts one hop to either side: 22 hops with 9
    // gives 3 + 9 + 0 = 12. In the third case 20 and 40 tie at 5, the shorter one wins and the
    // mass is 2 + 5 + 1 = 8. Intervals of 1 and 512 hops have a neighbour on one side alone, and
    // an empty histogram gives zero for both.
    const Case cases[] = { { {}, 0, 0 },
                           { { { 19, 2 }, { 20, 5 }, { 21, 3 }, { 22, 9 } }, 22, 12 },
                           { { { 19, 2 }, { 20, 5 }, { 21, 1 }, { 40, 5 } }, 20, 8 },
                           { { { 1, 4 }, { 2, 1 }, { 3, 7 } }, 3, 8 },
                           { { { 1, 6 }, { 2, 1 }, { 3, 7 }, { 5, 2 } }, 3, 8 },
                           { { { 1, 9 }, { 2, 1 }, { 3, 7 } }, 1, 10 },
                           { { { 510, 1 }, { 511, 2 }, { 512, 3 } }, 512, 5 } };
    for (const Case& k : cases)
    {
        auto a = prepared (48000.0, 2);
        // The histogram is filled by hand between prepare and finish, with no audio fed, so the
        // counts are exactly those of the case. Entry 0 stands for one hop, hence the index hops -
        // 1.
        for (const auto& [hops, onsets] : k.counts)
            a->detectors[0].intervalHistogram[hops - 1] = onsets;
        a->finish();
        Store st (*a);
        recordBurstReadings (*st.store, *a);
        EXPECT_EQ (st.value ("modalIntervalHops[0]"), k.modal) << k.modal;
        EXPECT_EQ (st.value ("modalIntervalMass[0]"), k.mass) << k.modal;
        EXPECT_EQ (st.value ("modalIntervalHops[1]"), 0.0);
        for (const auto& [hops, onsets] : k.counts)
            EXPECT_EQ (st.store->arrays[1].values[2 * (hops - 1)], static_cast<double> (onsets)) << hops;
    }
}
