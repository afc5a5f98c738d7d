/*
 * Checks the mains hum analyser from the planning of its spectra to the verdict per channel.
 * Settings go into requested, and prepare turns them into a geometry, search ranges and buffers,
 * or refuses. Feed and finish then group quiet windows into stretches and look there for lines
 * near 50 and 60 Hz. Each track holds the outcome: candidates[0] for 50 Hz, candidates[1] for 60
 * Hz, the chosen index, and mains, which is 0 without hum and otherwise chosen + 1. Reasons other
 * than decided tell why there is no verdict.
 */
#include "core/analysis/HumAnalyzer.h"

#include "HumSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vantrel::session;
using namespace humsignals;

TEST (HumAnalyzer, ChoosesSpectraFineEnoughForMains)
{
    struct Case
    {
        double rate;
        std::int32_t order;
        double binHz;
    };
    // In each case the order is the lowest that brings the bin width under 10 / 27 = 0.370 Hz:
    // 48000 / 2^17 is 0.366, while 2^16 would give 0.732.
    for (const Case k : { Case { 48000.0, 17, 0.3662109375 }, Case { 44100.0, 17, 0.336456298828125 },
                          Case { 8000.0, 15, 0.244140625 } })
    {
        auto a = prepared (k.rate, 2);
        ASSERT_NE (a, nullptr) << k.rate;
        EXPECT_EQ (a->geometry.order, k.order) << k.rate;
        EXPECT_DOUBLE_EQ (a->geometry.binHz, k.binHz) << k.rate;
        EXPECT_EQ (a->spectrum.windowLength, std::int64_t { 1 } << k.order);
        EXPECT_EQ (a->spectrum.hop, std::int64_t { 1 } << (k.order - 1));
        EXPECT_EQ (a->spectrum.channels, 2);
        // These are power ratios: 1.0e-5 is −50 dB, the factor 10 is 10 dB and 1.0e-10 is −100 dB.
        // The tolerance is two bins wide, so in hertz it changes with the sample rate.
        EXPECT_DOUBLE_EQ (a->quietPower, 1.0e-5);
        EXPECT_DOUBLE_EQ (a->prominenceFactor, 10.0);
        EXPECT_DOUBLE_EQ (a->floorPower, 1.0e-10);
        EXPECT_DOUBLE_EQ (a->binTolerance, 2.0 * k.binHz);
        for (std::int32_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ (a->tracks[c].candidates[0].nominalHz, 50.0);
            EXPECT_EQ (a->tracks[c].candidates[1].nominalHz, 60.0);
            EXPECT_EQ (a->tracks[c].chosen, -1);
        }
    }
}

TEST (HumAnalyzer, RefusesWhatItsPlannersRefuse)
{
    HumSettings tooFine;
    tooFine.fftOrder = 23;
    HumSettings narrowRing;
    // With bins of 0.366 Hz, an outer edge of 2 Hz leaves too few of them to estimate the floor
    // from, so prepare must refuse.
    narrowRing.floorOuterHz = 2.0;
    struct Case
    {
        const char* name;
        double rate;
        std::int32_t channels;
        HumSettings settings;
        bool ok;
    };
    const Case cases[] = { { "no channel", 48000.0, 0, {}, false },
                           { "17 channels", 48000.0, 17, {}, false },
                           { "16 channels", 48000.0, 16, {}, true },
                           { "no rate", 0.0, 2, {}, false },
                           { "order 23", 48000.0, 2, tooFine, false },
                           { "a floor ring of three bins", 48000.0, 2, narrowRing, false } };
    for (const Case& k : cases)
    {
        HumAnalyzer a;
        a.requested = k.settings;
        EXPECT_EQ (a.prepare (k.rate, 1024, k.channels), k.ok) << k.name;
        EXPECT_EQ (a.prepared, k.ok ? 1 : 0) << k.name;
    }
}

TEST (HumAnalyzer, JoinsTheBandsAroundThreeHundredHertzAtOneHertzBins)
{
    HumSettings s;
    s.fftOrder = 14;
    HumAnalyzer a;
    a.requested = s;
    ASSERT_TRUE (a.prepare (16384.0, 1024, 1));
    ASSERT_DOUBLE_EQ (a.geometry.binHz, 1.0);
    // Sixteen bands of 7 bins around 50 × 1..8 and 60 × 1..8, of which 6 × 50 and 5 × 60 coincide.
    ASSERT_EQ (a.rangeCount, 15);
    // The capacity counts the bands before joining, 2 × 8 = 16, so there is room even when none of
    // them meet.
    ASSERT_EQ (a.rangeCapacity, 16);
    // Bands reach 3 bins either side of a multiple, as 50 gives 47 to 53. The bands 237 to 243 and
    // 247 to 253 stay separate because bins 244 to 246 lie between them.
    const HumRange expected[15] { { 47, 53 }, { 57, 63 }, { 97, 103 }, { 117, 123 }, { 147, 153 },
                                  { 177, 183 }, { 197, 203 }, { 237, 243 }, { 247, 253 }, { 297, 303 },
                                  { 347, 353 }, { 357, 363 }, { 397, 403 }, { 417, 423 }, { 477, 483 } };
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ (a.ranges[i].first, expected[i].first) << i;
        EXPECT_EQ (a.ranges[i].last, expected[i].last) << i;
    }

    // Wider searches make neighbouring bands touch, and touching bands are joined too.
    a.settings.searchHz = 25.0;
    // The ranges are rebuilt from the changed settings without another prepare. The first now
    // starts at 50 − 25 = 25, and the strict comparison with last + 1 demands at least one free
    // bin between ranges, so no bin belongs to two.
    a.harmonicRanges();
    ASSERT_GE (a.rangeCount, 1);
    EXPECT_EQ (a.ranges[0].first, 25);
    for (int i = 1; i < a.rangeCount; ++i)
        EXPECT_GT (a.ranges[i].first, a.ranges[i - 1].last + 1) << i;
}

TEST (HumAnalyzer, FindsAToneInTheQuietPassagesOfEachChannel)
{
    auto a = prepared (rate, 2);
    ASSERT_NE (a, nullptr);
    const auto left = passages (50.0, -60.0, 1), right = passages (50.0, -60.0, 2);
    feedAll (*a, { &left, &right });
    ASSERT_EQ (a->finished, 1);
    for (std::int32_t c = 0; c < 2; ++c)
    {
        const HumChannel& h = a->tracks[c];
        EXPECT_EQ (h.stretches, 4) << c;
        EXPECT_EQ (h.eligibleStretches, 4) << c;
        EXPECT_EQ (h.reason, HumStatus::decided) << c;
        EXPECT_EQ (h.mains, 1) << c;
        EXPECT_EQ (h.chosen, 0) << c;
        const HumCandidate& k = h.candidates[0];
        EXPECT_EQ (k.found, 1);
        EXPECT_EQ (k.foundAtHarmonic, 1);
        EXPECT_EQ (k.confirmed, 1);
        EXPECT_NEAR (k.fundamentalHz, 50.0, 0.1);
        // A sine of amplitude 10^-3 carries half its square.
        EXPECT_NEAR (10.0 * std::log10 (k.accepted.power), -63.0, 0.5);
        EXPECT_EQ (k.stretchDetections, 4u);
        EXPECT_EQ (k.windowDetections, h.quietWindows);
        EXPECT_EQ (h.candidates[1].found, 0);
        EXPECT_GT (h.mergedWindows, 1);
        // Each stored stretch is centred in one of the four quiet passages (a window that only
        // grazes the loud noise, where the Hann window is near 0, may still be quiet).
        const HumStretch* s = a->stretchesOf (c);
        for (std::int64_t i = 0; i < 4; ++i)
        {
            const std::int64_t start = static_cast<std::int64_t> ((3.0 + 13.0 * i) * rate);
            EXPECT_EQ (s[i].index, i);
            const std::int64_t middle = (s[i].start + s[i].end) / 2;
            EXPECT_GT (middle, start);
            EXPECT_LT (middle, start + static_cast<std::int64_t> (10.0 * rate));
            // Windows of 32768 samples overlap by half, so each further window adds 16384: two
            // windows make 49152 samples.
            EXPECT_EQ (s[i].end - s[i].start, 32768 + 16384 * (s[i].windows - 1));
            EXPECT_GE (s[i].windows, 2);
        }
    }
}

TEST (HumAnalyzer, ALineHalfAHertzAndMoreAwayIsNotMainsHum)
{
    auto a = prepared (rate, 1);
    ASSERT_NE (a, nullptr);
    const auto mono = passages (50.6, -60.0, 3);
    feedAll (*a, { &mono });
    const HumChannel& h = a->tracks[0];
    EXPECT_EQ (h.reason, HumStatus::decided);
    EXPECT_EQ (h.mains, 0);
    EXPECT_EQ (h.candidates[0].found, 0);
    EXPECT_EQ (h.candidates[1].found, 0);
    // The line is still measured and reported as the strongest one, and it is prominent; being 0.6
    // Hz away from 50 keeps found at 0.
    EXPECT_NEAR (h.candidates[0].strongest.frequencyHz, 50.6, 0.1);
    EXPECT_EQ (h.candidates[0].strongest.prominent, 1);
}

TEST (HumAnalyzer, DigitalSilenceFormsNoStretch)
{
    auto a = prepared (rate, 1);
    ASSERT_NE (a, nullptr);
    const std::vector<float> silence (static_cast<std::size_t> (12.0 * rate), 0.0f);
    feedAll (*a, { &silence });
    const HumChannel& h = a->tracks[0];
    EXPECT_GT (h.windows, 0u);
    // Silent windows are counted apart and join no stretch, so the outcome is noStretch and not a
    // decided absence of hum.
    EXPECT_EQ (h.silentWindows, h.windows);
    EXPECT_EQ (h.stretches, 0);
    EXPECT_EQ (h.reason, HumStatus::noStretch);
}

TEST (HumAnalyzer, HolesEndStretchesAndMissingChannelsAreHoles)
{
    auto a = prepared (rate, 2);
    ASSERT_NE (a, nullptr);
    auto left = passages (50.0, -60.0, 5);
    // The cut at 13 s leaves 3 s of loud noise and one quiet passage of 10 s, with a NaN in its
    // middle at 8 s.
    left.resize (static_cast<std::size_t> (13.0 * rate));
    left[static_cast<std::size_t> (8.0 * rate)] = std::nanf ("");
    // Just one of the two prepared channels is handed over; channel 1 then counts as a hole in
    // each window and ends with noUsableWindow.
    const float* block[] { left.data() };
    ASSERT_TRUE (a->feed (block, 1, static_cast<std::int64_t> (left.size())));
    a->finish();
    // Windows 2 and 3 hold the hole; window 4 is the only quiet one after it.
    EXPECT_EQ (a->tracks[0].holedWindows, 2u);
    EXPECT_EQ (a->tracks[0].stretches, 1);
    EXPECT_EQ (a->tracks[0].reason, HumStatus::oneStretch);
    EXPECT_EQ (a->tracks[1].holedWindows, a->tracks[1].windows);
    EXPECT_EQ (a->tracks[1].reason, HumStatus::noUsableWindow);

    EXPECT_FALSE (a->feed (block, 1, 1)) << "finished";
    auto b = prepared (rate, 1);
    EXPECT_FALSE (b->feed (block, 2, 1));
    EXPECT_FALSE (b->feed (block, 1, -1));
    EXPECT_FALSE (b->feed (nullptr, 1, 1));
    EXPECT_TRUE (b->feed (block, 1, 0));
}

TEST (HumAnalyzer, OfTwoConfirmedMainsTheMoreProminentIsChosen)
{
    struct Case
    {
        double fiftyDb, sixtyDb;
        std::int32_t chosen;
    };
    // Both tones are present in both cases and only their levels swap, so the choice has to follow
    // prominence and not the order of the candidates.
    for (const Case k : { Case { -60.0, -50.0, 1 }, Case { -50.0, -60.0, 0 } })
    {
        auto a = prepared (rate, 1);
        ASSERT_NE (a, nullptr);
        const auto mono = passages (50.0, k.fiftyDb, 7, 60.0, k.sixtyDb);
        feedAll (*a, { &mono });
        const HumChannel& h = a->tracks[0];
        EXPECT_EQ (h.candidates[0].confirmed, 1);
        EXPECT_EQ (h.candidates[1].confirmed, 1);
        EXPECT_EQ (h.reason, HumStatus::decided);
        EXPECT_EQ (h.chosen, k.chosen) << k.fiftyDb;
        EXPECT_EQ (h.mains, k.chosen + 1);
    }
}

TEST (HumAnalyzer, BinsWiderThanTenTwentySeventhsOfAHertzCannotJudgeHum)
{
    HumSettings s;
    s.fftOrder = 16;
    HumAnalyzer a;
    a.requested = s;
    // Prepare accepts the coarse order; the bin width of 0.732 Hz counts only at the verdict,
    // where tooCoarse takes precedence over the noStretch that silence gives with finer bins.
    ASSERT_TRUE (a.prepare (48000.0, 1024, 2));
    EXPECT_DOUBLE_EQ (a.geometry.binHz, 0.732421875);
    const std::vector<float> quiet (200000, 0.0f);
    const float* block[] { quiet.data(), quiet.data() };
    ASSERT_TRUE (a.feed (block, 2, static_cast<std::int64_t> (quiet.size())));
    a.finish();
    EXPECT_EQ (a.tracks[0].reason, HumStatus::tooCoarse);
    EXPECT_EQ (a.tracks[1].reason, HumStatus::tooCoarse);
}

TEST (HumAnalyzer, FindsFiftyHertzHumAtFortyEightKilohertz)
{
    auto a = prepared (48000.0, 1);
    ASSERT_NE (a, nullptr);
    // The second tone, at 0 Hz and −400 dB, contributes nothing; it is passed to reach the sample
    // rate argument, which must match the rate the analyser was prepared with.
    const auto mono = passages (50.0, -60.0, 9, 0.0, -400.0, 48000.0);
    feedAll (*a, { &mono });
    const HumChannel& h = a->tracks[0];
    EXPECT_EQ (h.stretches, 4);
    EXPECT_EQ (h.reason, HumStatus::decided);
    EXPECT_EQ (h.mains, 1);
    EXPECT_NEAR (h.candidates[0].fundamentalHz, 50.0, 0.1);
}

// The window log keeps the first windows it has room for, as many as the stretches kept and the
// extra capacity; the windows beyond are still counted and analysed.
TEST (HumAnalyzer, TheWindowLogKeepsTheFirstWindowsItHasRoomFor)
{
    // little has room for 2 + 3 = 5 windows per channel, while full keeps its default settings.
    // Both get the same signals, so their window counts and the records of the first five windows
    // must agree.
    HumAnalyzer full, little;
    little.requested.stretchCapacity = 2;
    little.requested.extraCapacity = 3;
    ASSERT_TRUE (full.prepare (rate, 1024, 2));
    ASSERT_TRUE (little.prepare (rate, 1024, 2));
    const auto left = passages (50.0, -60.0, 1), right = passages (60.0, -60.0, 2);
    feedAll (full, { &left, &right });
    feedAll (little, { &left, &right });
    for (std::int32_t c = 0; c < 2; ++c)
    {
        const auto windows = static_cast<std::int64_t> (full.tracks[c].windows);
        ASSERT_GT (windows, 5);
        EXPECT_EQ (full.loggedWindows (c), windows);
        EXPECT_EQ (little.loggedWindows (c), 5);
        EXPECT_EQ (little.tracks[c].windows, full.tracks[c].windows);
        EXPECT_EQ (little.tracks[c].quietWindows, full.tracks[c].quietWindows);
        for (std::int64_t w = 0; w < 5; ++w)
        {
            const HumWindowRecord& a = little.windowRecordsOf (c)[w];
            const HumWindowRecord& b = full.windowRecordsOf (c)[w];
            // Records stand in window order, one hop of 16384 samples apart, so record 3 starts at
            // 49152.
            EXPECT_EQ (a.windowStart, w * 16384);
            EXPECT_EQ (b.windowStart, w * 16384);
            EXPECT_EQ (a.stretchIndex, b.stretchIndex);
            EXPECT_EQ (a.outsidePower, b.outsidePower);
            EXPECT_EQ (a.acceptedMask, b.acceptedMask);
        }
    }
    // Channel 2 is one past the last; asking for it yields a count of 0 and a null pointer.
    EXPECT_EQ (little.loggedWindows (2), 0);
    EXPECT_EQ (little.windowRecordsOf (2), nullptr);
    // The log is counted in the analyser's planned bytes.
    HumSettings more;
    more.extraCapacity = 10;
    // All other buffers cancel in the subtraction, so ten more records for each of two channels
    // must leave exactly 20 records.
    EXPECT_EQ (HumAnalyzer::bufferBytes (humFootprint (rate, 2, more), more) - HumAnalyzer::bufferBytes (humFootprint (rate, 2, HumSettings {}), HumSettings {}),
               2 * 10 * sizeof (HumWindowRecord));
}
