/*
 * Drives the low-end analyser with synthetic tones and checks its two halves: block energies of
 * mid and side behind a crossover, and note bands taken from a long spectrum. An analyser is
 * prepared from settings, fed in pieces and finished before its results are read. The spectrum is
 * optional: an analyser prepared without it can take over the bands of one that has it, provided
 * the rates agree. The tests read the fields directly, so the expected counts follow from the
 * sample rate, the block of 480 samples, and the window and hop of the spectrum.
 */
#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/analysis/LowEndAnalyzer.h"

#include "LowEndSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace vantrel::session;
using namespace lowendsignals;

TEST (LowEndAnalyzer, MapsTheNoteBandsOntoTheSpectrumBins)
{
    LowEndSettings s;
    s.lowNoteHz = 10.0;
    s.highNoteHz = 500.0;
    auto a = prepared (s, 48000.0, 2, true);
    ASSERT_NE (a, nullptr);
    // The spectrum has 2^17 = 131072 points, which makes a bin 0.366 Hz wide.
    EXPECT_DOUBLE_EQ (a->binHz, 48000.0 / 131072.0);
    EXPECT_EQ (a->firstNote, 4); // 10.3 Hz is the first whole note above 10 Hz

    // A0, 27.5 Hz, spans 26.72..28.31 Hz: bins 73 to 77 at 0.366 Hz a bin.
    std::uint64_t entry = 0;
    // The map stores the bins of all bands one after another, so a band's first entry is the sum
    // of the counts before it.
    for (std::int32_t b = 0; b < 21 - a->firstNote; ++b)
        entry += static_cast<std::uint64_t> (a->mapCounts[b]);
    const std::int32_t a0 = 21 - a->firstNote;
    EXPECT_EQ (a->bands[a0].note, 21.0);
    EXPECT_DOUBLE_EQ (a->bands[a0].centreHz, 27.5);
    ASSERT_EQ (a->mapCounts[a0], 5);
    EXPECT_EQ (a->map[entry].bin, 73);
    EXPECT_EQ (a->map[entry + 4].bin, 77);

    std::uint64_t total = 0;
    for (std::int32_t b = 0; b < a->noteCount; ++b)
        total += static_cast<std::uint64_t> (a->mapCounts[b]);
    // The capacity planned ahead must be met exactly: fewer entries would leave a gap, more would
    // run past the end.
    EXPECT_EQ (total, a->mapCapacity);
    for (std::uint64_t k = 0; k < total; ++k)
    {
        // A weight is twice the part of the bin that lies inside the band, hence the range 0 to 2.
        EXPECT_GE (a->map[k].weight, 0.0) << k;
        EXPECT_LE (a->map[k].weight, 2.0) << k;
    }
    // Inner bins lie wholly inside their band and count twice (one-sided power).
    EXPECT_DOUBLE_EQ (a->map[entry + 2].weight, 2.0);
}

TEST (LowEndAnalyzer, CountsTopNotesAndTheFirstCountedNote)
{
    struct Case
    {
        double noteTopHz, lowestNoteFromHz;
        std::int32_t top, counted; // -1 stands for the note count
    };
    // Notes from 20.6 Hz (MIDI 16 + 4 = 28 is 41.2 Hz); 20..300 Hz holds MIDI 16..62.
    for (const Case k : { Case { 0.0, 0.0, -1, 0 }, Case { 41.3, 0.0, 13, 0 }, Case { 0.0, 41.2, -1, 12 },
                          Case { 0.0, 1.0e6, -1, -1 } })
    {
        LowEndSettings s;
        s.noteTopHz = k.noteTopHz;
        s.lowestNoteFromHz = k.lowestNoteFromHz;
        auto a = prepared (s, 48000.0, 2, false);
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (a->firstNote, 16);
        EXPECT_EQ (a->topNotes, k.top < 0 ? a->noteCount : k.top) << k.noteTopHz;
        EXPECT_EQ (a->firstCountedNote, k.counted < 0 ? a->noteCount : k.counted) << k.lowestNoteFromHz;
    }
}

TEST (LowEndAnalyzer, RefusesWhatTheNoteFootprintRefuses)
{
    LowEndSettings narrow;
    // No whole note lies between 100 and 101 Hz: MIDI 43 is at 98.0 Hz and MIDI 44 at 103.8 Hz.
    narrow.lowNoteHz = 100.0;
    narrow.highNoteHz = 101.0;
    LowEndSettings order;
    order.fftOrder = 3;
    LowEndSettings crossover;
    // The split would lie above half the rate, 24000 Hz.
    crossover.crossoverHz = 30000.0;
    for (const LowEndSettings& s : { narrow, order, crossover })
        EXPECT_EQ (prepared (s, 48000.0, 2, true), nullptr);
    EXPECT_EQ (prepared (LowEndSettings {}, 48000.0, 17, false), nullptr);
    EXPECT_EQ (prepared (LowEndSettings {}, std::numeric_limits<double>::quiet_NaN(), 2, false), nullptr);

    auto plain = prepared (LowEndSettings {}, 48000.0, 2, false);
    ASSERT_NE (plain, nullptr);
    // The channel pointers are null, so these calls must be turned down by their arguments before
    // a sample is read: a spectrum that was not prepared, three channels instead of two, no block
    // at all, and a negative length.
    const float* block[] = { nullptr, nullptr };
    EXPECT_FALSE (plain->feed (block, 2, 16, 1)) << "no spectrum without the spectrum";
    EXPECT_FALSE (plain->feed (block, 3, 16, 0));
    EXPECT_FALSE (plain->feed (nullptr, 2, 16, 0));
    EXPECT_FALSE (plain->feed (block, 2, -1, 0));
}

TEST (LowEndAnalyzer, TheCrossoverSumsFlatFromTwentyHertzToTwentyKilohertz)
{
    // The low and the high band of a Linkwitz-Riley split add up to an all-pass: the impulse
    // response of their sum has unit magnitude at every frequency.
    for (const float hz : { 30.0f, 120.0f, 150.0f })
    {
        const double rate = 48000.0;
        LinkwitzRileyCrossover x;
        x.prepare (rate, 2);
        x.setFrequency (hz);
        // 65536 samples are 1.37 s, long enough for even the 30 Hz split to ring out, so cutting
        // the response there does not disturb the sum.
        std::vector<double> h (1 << 16);
        for (std::size_t i = 0; i < h.size(); ++i)
        {
            const float in = i == 0 ? 1.0f : 0.0f;
            // Both bands get the same sample in the same step; they are added in double so that
            // the sum brings no extra float rounding.
            h[i] = static_cast<double> (x.lowSample (0, in)) + static_cast<double> (x.highSample (0, in));
        }
        // Steps of a quarter of the frequency give 31 points. The transform is summed directly at
        // each of them, since they do not fall on the bins of an FFT.
        for (double f = 20.0; f <= 20000.0; f *= 1.25)
        {
            std::complex<double> sum;
            for (std::size_t i = 0; i < h.size(); ++i)
                sum += h[i] * std::polar (1.0, -2.0 * pi * f * static_cast<double> (i) / rate);
            EXPECT_NEAR (20.0 * std::log10 (std::abs (sum)), 0.0, 0.01) << hz << " Hz split at " << f << " Hz";
        }
    }
}

TEST (LowEndAnalyzer, HistogramsTheSideShareOfEachBlock)
{
    const double rate = 48000.0;
    const auto bass = tones (rate, 1.0, { { 60.0, 0.5 } });
    struct Case
    {
        bool antiPhase;
        int bin;
    };
    // The 100 bins cover shares from 0 to 1. A share of exactly 1 would index bin 100, so it has
    // to be held in bin 99.
    for (const Case k : { Case { false, 0 }, Case { true, 99 } })
    {
        auto a = prepared (builtIn (48000, 1.0, 0), rate, 2, false);
        ASSERT_NE (a, nullptr);
        const auto right = k.antiPhase ? negated (bass) : bass;
        ASSERT_TRUE (feedAll (*a, bass, &right));
        EXPECT_EQ (a->blockSamples, 480);
        EXPECT_EQ (a->blockCount, 100u);
        // The first block starts from rest, so all hundred carry energy and land in one bin:
        // a mono signal has no side, one in anti-phase no mid (a share of exactly 1).
        EXPECT_EQ (a->sideHistogram[k.bin], 48000u) << k.antiPhase;
        EXPECT_EQ (a->histogramSamples, 48000u);
        EXPECT_EQ (a->energyStatus, LowEndStatus::ready);
        EXPECT_DOUBLE_EQ (a->maxShare, k.antiPhase ? 1.0 : 0.0);
    }

    // A one-channel source is its own right channel: all mid.
    auto mono = prepared (builtIn (48000, 1.0, 0, 1), rate, 1, false);
    ASSERT_NE (mono, nullptr);
    ASSERT_TRUE (feedAll (*mono, bass, nullptr));
    EXPECT_EQ (mono->sideHistogram[0], 48000u);
    EXPECT_EQ (mono->absentSamples, 0u);
    EXPECT_EQ (mono->lowSide.value(), 0.0);
}

// Skipped blocks stay out of the histogram but still count as blocks and still take part in the
// search for the largest side share.
TEST (LowEndAnalyzer, SkipsTheFirstBlocksButStillSearchesThem)
{
    const double rate = 48000.0;
    auto left = tones (rate, 0.1, { { 80.0, 0.5 } });
    auto right = std::vector<float> (left.size(), 0.0f);
    // The loudest side lies in the first block, which is skipped.
    for (int i = 0; i < 480; ++i)
        right[static_cast<std::size_t> (i)] = -left[static_cast<std::size_t> (i)];
    LowEndSettings s = builtIn (48000, 0.1, 0);
    s.skipBlocks = 2;
    auto a = prepared (s, rate, 2, false);
    ASSERT_NE (a, nullptr);
    ASSERT_TRUE (feedAll (*a, left, &right));
    EXPECT_EQ (a->blockCount, 10u);
    EXPECT_EQ (a->skippedBlocks, 2u);
    // Ten blocks less the two skipped leave 8 × 480 = 3840 samples.
    EXPECT_EQ (a->histogramSamples, 8u * 480u);
    EXPECT_EQ (a->maxShareBlock, 0);
}

TEST (LowEndAnalyzer, CountsHolesAndKeepsTheirBlocks)
{
    const double rate = 48000.0;
    auto left = tones (rate, 0.05, { { 80.0, 0.5 } });
    auto right = left;
    // Samples 480 to 959 are exactly block 1. Only the left channel is spoilt, yet the whole frame
    // becomes a hole, because mid and side need both channels.
    for (int i = 480; i < 960; ++i)
        left[static_cast<std::size_t> (i)] = std::numeric_limits<float>::quiet_NaN();
    auto a = prepared (builtIn (48000, 0.05, 0), rate, 2, false);
    ASSERT_NE (a, nullptr);
    ASSERT_TRUE (feedAll (*a, left, &right));
    EXPECT_EQ (a->nonFiniteSamples, 480u);
    EXPECT_EQ (a->holeSamples, 480u);
    EXPECT_EQ (a->firstHoleSample, 480);
    EXPECT_EQ (a->lastHoleSample, 959);
    // The block of holes keeps its place with no energy, so a block's index still gives its time.
    EXPECT_EQ (a->blockCount, 5u);
    EXPECT_EQ (a->blocks[1].finiteSamples, 0);
    EXPECT_EQ (a->blocks[1].lowMidEnergy, 0.0);
    // The blocks after the holes count as well. A NaN that got into the recursive filters would
    // stay in their state and spoil all of them.
    EXPECT_EQ (a->histogramSamples, 4u * 480u) << "the block of holes adds nothing";

    // A second channel that is missing makes every frame absent.
    auto b = prepared (builtIn (48000, 0.05, 0), rate, 2, false);
    ASSERT_TRUE (feedAll (*b, right, nullptr));
    EXPECT_EQ (b->absentSamples, right.size());
    EXPECT_EQ (b->energyStatus, LowEndStatus::noFiniteSample);
}

TEST (LowEndAnalyzer, FindsTheLoudestNoteAndLendsItsBands)
{
    const std::uint32_t rate = 48000;
    const auto e1 = tones (rate, 6.0, { { 41.2, 0.5 }, { 98.0, 0.05 } });
    auto low = prepared (builtIn (rate, 6.0, 0), rate, 2, true);
    auto split = prepared (builtIn (rate, 6.0, 2), rate, 2, false);
    ASSERT_NE (low, nullptr);
    ASSERT_NE (split, nullptr);
    ASSERT_TRUE (feedAll (*low, e1, &e1));
    // 6 s are 288000 samples. Windows of 131072 start every 65536 samples; the third ends at
    // 262144, and a fourth would need 327680.
    EXPECT_EQ (low->usedWindows, 3u);
    EXPECT_EQ (low->bandStatus, LowEndStatus::ready);
    ASSERT_GE (low->peakBand, 0);
    EXPECT_EQ (low->bands[low->peakBand].note, 28.0);
    EXPECT_EQ (low->bands[low->secondBand].note, 43.0) << "G2, 98 Hz";
    EXPECT_NEAR (low->bands[low->peakBand].centroidHz, 41.2, 0.05);
    // The amplitudes 0.5 and 0.05 differ by 100 to 1 in power, so the peak note holds about 99 %
    // of the two.
    EXPECT_GT (low->peakShare, 0.9);

    // The 150 Hz split runs only its crossover and takes the bands of the first.
    EXPECT_FALSE (split->adoptBands (*split));
    const float* block[] = { e1.data(), e1.data() };
    ASSERT_TRUE (split->feed (block, 2, static_cast<std::int32_t> (e1.size()), 0));
    ASSERT_TRUE (split->adoptBands (*low));
    // Taking over bands also finishes the borrower; no call of finish is needed on it here.
    EXPECT_EQ (split->finished, 1);
    EXPECT_EQ (split->peakBand, low->peakBand);
    EXPECT_EQ (split->bandStatus, LowEndStatus::ready);
    EXPECT_EQ (split->dutyCounts[low->peakBand], low->dutyCounts[low->peakBand]);
    EXPECT_EQ (split->blockCount, 600u);
    EXPECT_EQ (split->tailUncoveredSamples, low->tailUncoveredSamples);

    auto other = prepared (builtIn (44100, 6.0, 1), 44100.0, 2, false);
    // Null channels are accepted when there are no frames to read, unlike the 16-frame calls in
    // the refusal test.
    const float* none[] = { nullptr, nullptr };
    ASSERT_TRUE (other->feed (none, 2, 0, 0));
    EXPECT_FALSE (other->adoptBands (*low)) << "another rate";
}

TEST (LowEndAnalyzer, TenSecondsOfStereoThroughAllThreeKinds)
{
    const std::uint32_t rate = 48000;
    auto left = tones (rate, 10.0, { { 55.0, 0.4 }, { 20.0, 0.1 }, { 3000.0, 0.1 } });
    auto right = tones (rate, 10.0, { { 55.0, 0.3 }, { 440.0, 0.2 } });
    // The sample lies in the first window alone, as the second one starts at sample 65536. One of
    // the six windows is therefore rejected and five are used.
    left[12345] = std::numeric_limits<float>::infinity();
    auto low = prepared (builtIn (rate, 10.0, 0), rate, 2, true);
    auto infra = prepared (builtIn (rate, 10.0, 1), rate, 2, false);
    auto split = prepared (builtIn (rate, 10.0, 2), rate, 2, false);
    ASSERT_TRUE (low && infra && split);
    // Pieces of 1000 frames do not line up with blocks of 480, so a block begun in one call has to
    // be completed by the next.
    for (std::size_t start = 0; start < left.size(); start += 1000)
    {
        const float* block[] = { left.data() + start, right.data() + start };
        const auto n = static_cast<std::int32_t> (std::min<std::size_t> (1000, left.size() - start));
        ASSERT_TRUE (low->feed (block, 2, n, 1));
        ASSERT_TRUE (infra->feed (block, 2, n, 0));
        ASSERT_TRUE (split->feed (block, 2, n, 0));
    }
    // The lender is finished first, so that its bands are final when the other two copy them.
    low->finish();
    ASSERT_TRUE (split->adoptBands (*low));
    ASSERT_TRUE (infra->adoptBands (*low));
    EXPECT_EQ (low->usedWindows + low->rejectedWindows, 6u);
    EXPECT_EQ (low->rejectedWindows, 1u) << "the one window over the infinite sample";
    EXPECT_EQ (low->bands[low->peakBand].note, 33.0) << "A1, 55 Hz";
    // The three kinds split at 120, 30 and 150 Hz. A higher split lets more of the 55 Hz tone into
    // the low band, a lower one less.
    EXPECT_GT (split->lowMid.value(), low->lowMid.value());
    EXPECT_LT (infra->lowMid.value(), low->lowMid.value());
    EXPECT_EQ (infra->nonFiniteSamples, 1u);
}
