/*
 * Runs synthetic signals through a HumAnalyzer and checks what recordHumReadings writes into an
 * ObservationStore. The analyser is prepared for a rate and channel count, fed whole channels, and
 * only then recorded by building a Store, whose named readings and arrays are compared with values
 * worked out from the signal. Per-channel readings carry an index such as "[0]" in their name. The
 * last test also asks humVerdict directly, before any samples are fed.
 */
#include "core/analysis/HumReadings.h"

#include "HumSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace humsignals;

namespace
{
// Owns both the observation store and the memory its pool pointer refers to, so the two must live
// equally long. The 8192 doubles leave ample room: the stereo test's arrays hold 4 * 36 + 32 * 13
// + 8 * 5 = 600.
struct Store
{
    std::unique_ptr<ObservationStore> store = std::make_unique<ObservationStore>();
    std::vector<double> pool = std::vector<double> (8192);

    explicit Store (const HumAnalyzer& a)
    {
        // The pool has to be attached before recording, which needs it for the array values.
        store->pool = pool.data();
        store->poolCapacity = pool.size();
        recordHumReadings (*store, a);
    }

    // A missing name fails the test without ending it. The static empty observation keeps the
    // returned reference valid, so later checks still run.
    const Observation& find (const std::string& name) const
    {
        for (std::uint64_t i = 0; i < store->count; ++i)
            if (store->readings[i].name == name)
                return store->readings[i];
        ADD_FAILURE() << "no reading " << name;
        static const Observation none {};
        return none;
    }

    double value (const std::string& name) const { return find (name).value; }
};
} // namespace

TEST (HumReadings, AStereoFileWithFiftyHertzHumInItsQuietPassages)
{
    auto a = prepared (rate, 2);
    ASSERT_NE (a, nullptr);
    const auto left = passages (50.0, -60.0, 11), right = passages (50.0, -60.0, 12);
    feedAll (*a, { &left, &right });
    const Store s (*a);

    // The mono test expects 25, so a second channel adds 21 readings; the other 4 are the shared
    // ones without an index, checked below.
    EXPECT_EQ (s.store->count, 46u);
    ASSERT_EQ (s.store->arrayCount, 3u);
    EXPECT_EQ (s.value ("sampleRate"), 8000.0);
    EXPECT_EQ (s.value ("windowSamples"), 32768.0);
    EXPECT_EQ (s.value ("hopSamples"), 16384.0);
    // 8000 Hz / 32768 samples.
    EXPECT_EQ (s.value ("binHz"), 0.244140625);
    for (const std::string i : { "[0]", "[1]" })
    {
        EXPECT_EQ (s.value ("valid" + i), 1.0);
        EXPECT_EQ (s.value ("reason" + i), 0.0);
        EXPECT_EQ (s.value ("mains" + i), 1.0);
        EXPECT_EQ (s.value ("fundamentalObserved" + i), 1.0);
        EXPECT_EQ (s.value ("fundamentalDerived" + i), 0.0);
        EXPECT_EQ (s.value ("baseHarmonic" + i), 1.0);
        EXPECT_EQ (s.value ("quietStretches" + i), 4.0);
        EXPECT_EQ (s.value ("storedStretches" + i), 4.0);
        EXPECT_EQ (s.value ("stretchesComplete" + i), 1.0);
        EXPECT_EQ (s.value ("totalSamples" + i), static_cast<double> (left.size()));
        const Observation& f = s.find ("fundamentalHz" + i);
        EXPECT_EQ (f.valid, 1);
        EXPECT_NEAR (f.value, 50.0, 0.1);
        EXPECT_GT (s.value ("prominenceDb" + i), 30.0);
    }
    // Counts whole windows at half overlap. For 100000 samples this would be floor (67232 / 16384)
    // + 1 = 5 windows covering 98304, leaving a tail of 1696.
    const double windows = std::floor ((static_cast<double> (left.size()) - 32768.0) / 16384.0) + 1.0;
    EXPECT_EQ (s.value ("frames[0]"), windows);
    EXPECT_EQ (s.value ("tailUncoveredSamples[0]"), static_cast<double> (left.size()) - ((windows - 1.0) * 16384.0 + 32768.0));

    const ObservationArray& candidates = s.store->arrays[0];
    EXPECT_EQ (candidates.name, "candidates");
    EXPECT_EQ (candidates.columns, 36u);
    // Two channels times two mains frequencies, 50 Hz before 60 Hz, so a row is 2 * channel + (0
    // or 1).
    EXPECT_EQ (candidates.rows, 4u);
    EXPECT_EQ (candidates.complete, 1);
    EXPECT_EQ (candidates.axis[2], left.size());
    EXPECT_EQ (candidates.axis[3], 8000u);
    EXPECT_EQ (candidates.values[36 * 2 + 0], 1.0) << "row 2 is channel 1's 50 Hz";
    EXPECT_EQ (candidates.values[36 * 2 + 1], 50.0);
    EXPECT_EQ (candidates.values[36 * 3 + 1], 60.0);
    EXPECT_EQ (candidates.values[36 * 3 + 2], 0.0) << "no 60 Hz";
    EXPECT_EQ (candidates.values[36 * 3 + 21], -1.0) << "its accepted peak has no bin";
    EXPECT_EQ (candidates.values[17], 1.0) << "confirmed";

    const ObservationArray& harmonics = s.store->arrays[1];
    EXPECT_EQ (harmonics.name, "harmonics");
    EXPECT_EQ (harmonics.columns, 13u);
    // Eight harmonics for each of the four candidates; row 9 is 8 * 1 + 1, the second harmonic of
    // the second candidate.
    EXPECT_EQ (harmonics.rows, 32u);
    EXPECT_EQ (harmonics.values[13 * 0 + 6], 1.0) << "the fundamental is accepted";
    EXPECT_EQ (harmonics.values[13 * 9 + 2], 2.0) << "row 9: channel 0, 60 Hz, k = 2";

    const ObservationArray& stretches = s.store->arrays[2];
    EXPECT_EQ (stretches.name, "stretches");
    EXPECT_EQ (stretches.columns, 5u);
    EXPECT_EQ (stretches.total, 8u);
    EXPECT_EQ (stretches.rows, 8u);
    std::uint64_t cursor = 0;
    // The eight rows are already present after recording. Exporting again from cursor 0 must
    // report completion and leave the cursor at the total.
    EXPECT_TRUE (exportHumRows (*a, *s.store, cursor));
    EXPECT_EQ (cursor, 8u);
    EXPECT_EQ (stretches.values[5 * 5 + 0], 1.0) << "row 5 is channel 1's second stretch";
    EXPECT_EQ (stretches.values[5 * 5 + 1], 1.0);
}

TEST (HumReadings, SixtyHertzHumPresentOnlyAtItsSecondHarmonic)
{
    auto a = prepared (rate, 1);
    ASSERT_NE (a, nullptr);
    // The signal has its hum at 120 Hz only, so the 60 Hz result must come from dividing by the
    // base harmonic: 120 / 2.
    const auto mono = passages (120.0, -60.0, 21);
    feedAll (*a, { &mono });
    const Store s (*a);
    EXPECT_EQ (s.store->count, 25u);
    EXPECT_EQ (s.value ("reason[0]"), 0.0);
    EXPECT_EQ (s.value ("mains[0]"), 2.0);
    EXPECT_EQ (s.value ("baseHarmonic[0]"), 2.0);
    EXPECT_EQ (s.value ("fundamentalObserved[0]"), 0.0);
    EXPECT_EQ (s.value ("fundamentalDerived[0]"), 1.0);
    EXPECT_NEAR (s.value ("fundamentalHz[0]"), 60.0, 0.1);
}

TEST (HumReadings, ASourceShorterThanOneWindowIsTooShortInEveryChannel)
{
    auto a = prepared (48000.0, 2);
    ASSERT_NE (a, nullptr);
    // Longer than the 32768-sample window used at 8000 Hz, yet no frame fits here, so the window
    // must grow with the sample rate. All 46 readings are still written, with the verdict's code
    // kept in detail.
    const std::vector<float> tone (100000, 0.001f);
    feedAll (*a, { &tone, &tone });
    const Store s (*a);
    EXPECT_EQ (s.store->count, 46u);
    for (const std::string i : { "[0]", "[1]" })
    {
        EXPECT_EQ (s.value ("reason" + i), 4.0);
        EXPECT_EQ (s.value ("valid" + i), 0.0);
        EXPECT_EQ (s.value ("frames" + i), 0.0);
        EXPECT_EQ (s.value ("tailUncoveredSamples" + i), 100000.0);
        for (const char* name : { "fundamentalHz", "prominenceDb", "tonePower" })
        {
            const Observation& o = s.find (name + i);
            EXPECT_EQ (o.valid, 0) << name;
            EXPECT_EQ (o.reason, MeasureReason::tooShort) << name;
            EXPECT_EQ (o.detail, 4) << name;
        }
    }
}

TEST (HumReadings, VerdictsOfChannelsTheAnalyserDoesNotHoldOrHasNotFinished)
{
    auto a = prepared (rate, 1);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (humVerdict (*a, 1).status, HumStatus::noSuchChannel);
    EXPECT_EQ (humVerdict (*a, -1).status, HumStatus::noSuchChannel);
    // Must be asked before feedAll: the channel exists but has no result yet, which differs from
    // an index outside the analyser.
    const HumVerdict open = humVerdict (*a, 0);
    EXPECT_EQ (open.status, HumStatus::notFinished);
    EXPECT_EQ (open.valid, 0);
    EXPECT_EQ (open.peak.bin, -1);
    EXPECT_EQ (humVerdict (HumAnalyzer {}, 0).status, HumStatus::noSuchChannel);

    // 12 s at 8000 Hz is 96000 samples, enough for four windows, so the verdict is about silence
    // and not about length.
    const auto silence = std::vector<float> (static_cast<std::size_t> (12.0 * rate), 0.0f);
    feedAll (*a, { &silence });
    const Store s (*a);
    EXPECT_EQ (s.value ("reason[0]"), 6.0);
    const Observation& f = s.find ("fundamentalHz[0]");
    EXPECT_EQ (f.reason, MeasureReason::noSignal);
    EXPECT_EQ (f.detail, 6);
}
