/*
 * Checks how an analyser set creates, reuses, accounts for and drops the analysers a plan allows.
 * Each test derives a plan from a format and passes both to prepare, which creates the analyser of
 * one kind, or returns false and leaves its accessor null. The first successful prepare ties the
 * set to that source and those settings, and later calls must bring the same ones. For each
 * prepared kind the set books the plan's bytes plus 8192, and dropping the kind returns them.
 */
#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/ForensicsAnalyzer.h"
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/StereoBurstAnalyzer.h"
#include "core/analysis/StereoColumns.h"
#include "core/analysis/TempoAnalyzer.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/measure/ClipRunAnalyzer.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

namespace
{
// Keeps a plan together with the format it was made from, because prepare takes both and refuses a
// pair that differs from the set's first one.
struct Planned
{
    AnalysisFormat format;
    AnalysisPlan plan;
};

// The arguments come as rate, channels, frames, but the format is filled as channels, frames,
// rate. All three are integers, so a mix-up in either order would largely compile unnoticed.
Planned planFor (std::uint32_t rate, std::uint32_t channels, std::uint64_t frames)
{
    Planned p;
    p.format = { channels, frames, rate };
    p.plan = analysisPlan (p.format, analysisSettings (p.format));
    return p;
}
} // namespace

TEST (AnalyzerSet, PreparesEachKindOnceAndBooksItsBudget)
{
    const Planned p = planFor (48000, 2, 480000);
    AnalyzerSet set;
    // These numbers have no analyser to prepare, and a refusal must leave no mark in the set's
    // record of prepared kinds.
    for (std::uint8_t kind : { 12, 14, 255 })
        EXPECT_FALSE (set.prepare (kind, p.format, p.plan, 1)) << int (kind);
    EXPECT_EQ (set.prepared, 0);

    ASSERT_TRUE (set.prepare (1, p.format, p.plan, 1));
    ClipRunAnalyzer* first = set.clipRuns();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->storedCapacity, 65536u);
    ASSERT_TRUE (set.prepare (1, p.format, p.plan, 1));
    // The same pointer after a second prepare shows that the call succeeds without building anew,
    // so state gathered so far and pointers held by callers survive.
    EXPECT_EQ (set.clipRuns(), first) << "a prepared analyser is never prepared again";
    EXPECT_EQ (set.budgets[1], p.plan.entries[1].memoryBytes + 8192);

    ASSERT_TRUE (set.prepare (0, p.format, p.plan, 1));
    ASSERT_TRUE (set.prepare (2, p.format, p.plan, 1));
    // Taken while three kinds are booked, so that dropping one must lower the total by exactly
    // that kind's share and leave the other two untouched.
    const std::uint64_t all = set.footprint();
    set.drop (1);
    EXPECT_EQ (set.clipRuns(), nullptr);
    EXPECT_EQ (set.budgets[1], 0u);
    EXPECT_EQ (set.footprint(), all - (p.plan.entries[1].memoryBytes + 8192));
    set.drop (200); // ignored
}

TEST (AnalyzerSet, RefusesAnotherSourceOrPlan)
{
    const Planned p = planFor (48000, 2, 480000);
    AnalyzerSet set;
    ASSERT_TRUE (set.prepare (0, p.format, p.plan, 1));

    // Each variant differs from the first source in a single property: one more frame, twice the
    // rate, or one channel fewer. Any one of them is enough for a refusal.
    const Planned longer = planFor (48000, 2, 480001);
    const Planned faster = planFor (96000, 2, 480000);
    const Planned mono = planFor (48000, 1, 480000);
    for (const Planned* other : { &longer, &faster, &mono })
        EXPECT_FALSE (set.prepare (1, other->format, other->plan, 1));

    // Same source, but one setting of the plan differs. The last call then shows that the refusals
    // left the set usable with its own plan.
    Planned otherPlan = p;
    otherPlan.plan.settings.spareMode = 1;
    EXPECT_FALSE (set.prepare (1, p.format, otherPlan.plan, 1));
    EXPECT_TRUE (set.prepare (1, p.format, p.plan, 1));
}

TEST (AnalyzerSet, PreparesTheTempoAnalyserWithinItsPlannedBytes)
{
    const Planned p = planFor (44100, 2, 44100 * 60);
    AnalyzerSet set;
    ASSERT_TRUE (set.prepare (11, p.format, p.plan, 1));
    TempoAnalyzer* tempo = set.tempo();
    ASSERT_NE (tempo, nullptr);
    EXPECT_EQ (tempo->prepared, 1);
    EXPECT_EQ (tempo->channels, 2);
    EXPECT_EQ (tempo->capacityFrames, 44100u * 60u);
    EXPECT_EQ (tempo->settings.minBpm, p.plan.settings.tempo.minBpm);
    // A repeated prepare has to keep the existing analyser, as the pointer check shows.
    ASSERT_TRUE (set.prepare (11, p.format, p.plan, 1));
    EXPECT_EQ (set.tempo(), tempo);

    // The plan books the analyser's record and exactly the buffers it sizes.
    const TempoFootprint f = tempoFootprint (44100.0, 2, 44100 * 60, p.plan.settings.tempo);
    EXPECT_EQ (p.plan.entries[11].memoryBytes, 16384 + TempoAnalyzer::bufferBytes (f));
    // The set's own 8192 bytes come on top of the plan's 16384, so the budget is the buffers plus
    // 24576 bytes.
    EXPECT_EQ (set.budgets[11], p.plan.entries[11].memoryBytes + 8192);
    EXPECT_EQ (p.plan.entries[11].numbers, 6u * static_cast<std::uint64_t> (f.segments) + 10u);

    set.drop (11);
    EXPECT_EQ (set.tempo(), nullptr);
    EXPECT_EQ (set.budgets[11], 0u);
}

TEST (AnalyzerSet, PreparesTheCrestAnalyserWithinItsPlannedBytes)
{
    const Planned p = planFor (48000, 2, 48000);
    AnalyzerSet set;
    ASSERT_TRUE (set.prepare (9, p.format, p.plan, 1));
    CrestAnalyzer* crest = set.crest();
    ASSERT_NE (crest, nullptr);
    EXPECT_EQ (crest->prepared, 1);
    EXPECT_EQ (crest->hopFrames, 4800);
    // One more than the ten whole hops in 48000 frames, since 48000 / 4800 = 10.
    EXPECT_EQ (crest->hopCapacity, 11);
    EXPECT_EQ (crest->settings.hopMs, p.plan.settings.crest.hopMs);
    ASSERT_TRUE (set.prepare (9, p.format, p.plan, 1));
    EXPECT_EQ (set.crest(), crest);

    // The plan books the analyser's record and exactly the buffers it sizes.
    const BandMeterFootprint f = planBandMeterFootprint (48000.0, 2, 48000, p.plan.settings.crest);
    EXPECT_EQ (p.plan.entries[9].memoryBytes, 16384 + CrestAnalyzer::bufferBytes (f));
    EXPECT_EQ (set.budgets[9], p.plan.entries[9].memoryBytes + 8192);

    set.drop (9);
    EXPECT_EQ (set.crest(), nullptr);
    EXPECT_EQ (set.budgets[9], 0u);

    Planned refused = planFor (48000, 2, 48000);
    refused.plan.settings.crest.hopMs = 5.0;
    // The flag is forced on so that the plan itself raises no objection and the refusal has to
    // come from the hop length. A new set is used because the first is tied to other settings and
    // would refuse for that reason.
    refused.plan.entries[9].canRun = 1;
    AnalyzerSet other;
    EXPECT_FALSE (other.prepare (9, refused.format, refused.plan, 1));
    EXPECT_EQ (other.crest(), nullptr);
}

TEST (AnalyzerSet, ATempoSourceTooLongForTheAnalyserDoesNotPrepare)
{
    // One frame past 2^33. The shift is done on a 64-bit value, as a plain int could not hold the
    // result.
    Planned p = planFor (8000, 1, (std::uint64_t { 1 } << 33) + 1);
    EXPECT_EQ (p.plan.entries[11].canRun, 0);
    AnalyzerSet set;
    EXPECT_FALSE (set.prepare (11, p.format, p.plan, 1));
    EXPECT_EQ (set.tempo(), nullptr);
}

TEST (AnalyzerSet, PreparesTheStereoKinds)
{
    const Planned p = planFor (48000, 2, 48000);
    AnalyzerSet set;
    ASSERT_TRUE (set.prepare (6, p.format, p.plan, 1));
    ASSERT_NE (set.stereoColumns(), nullptr);
    // 48000 frames share 1200 columns, 40 frames to each.
    EXPECT_EQ (set.stereoColumns()->columns, 1200);
    EXPECT_EQ (set.stereoColumns()->channels, 2);
    EXPECT_EQ (set.budgets[6], p.plan.entries[6].memoryBytes + 8192);

    ASSERT_TRUE (set.prepare (8, p.format, p.plan, 1));
    StereoBurstAnalyzer* bursts = set.stereoBursts();
    ASSERT_NE (bursts, nullptr);
    EXPECT_EQ (bursts->prepared, 1);
    EXPECT_EQ (bursts->maxChannels, 2);
    EXPECT_EQ (bursts->detectors[0].hopFrames, 480);
    // 48000 frames at 480 per hop are 100 hops, and the capacity is one more.
    EXPECT_EQ (bursts->detectors[1].eventCapacity, 101u) << "one burst per hop of the source at most";
    EXPECT_EQ (set.budgets[8], p.plan.entries[8].memoryBytes + 8192);
    ASSERT_TRUE (set.prepare (8, p.format, p.plan, 1));
    EXPECT_EQ (set.stereoBursts(), bursts);

    set.drop (6);
    EXPECT_EQ (set.stereoColumns(), nullptr);
    EXPECT_EQ (set.budgets[6], 0u);
    set.drop (8);
    EXPECT_EQ (set.stereoBursts(), nullptr);
    EXPECT_EQ (set.budgets[8], 0u);

    // At 16 kHz the band's upper edge lies above what the rate can carry.
    const Planned slow = planFor (16000, 2, 48000);
    EXPECT_EQ (slow.plan.entries[8].canRun, 0);
    AnalyzerSet other;
    EXPECT_FALSE (other.prepare (8, slow.format, slow.plan, 1));
    EXPECT_EQ (other.stereoBursts(), nullptr);
}

TEST (AnalyzerSet, PreparesTheThreeLowEndKindsEachAtItsCrossover)
{
    const Planned p = planFor (48000, 2, 480000);
    AnalyzerSet set;
    struct Case
    {
        std::uint8_t kind, withSpectrum;
        float crossoverHz;
    };
    // Only kind 3 is prepared with the spectrum. All three live in the same set at the same time,
    // each with its own crossover, so one must not overwrite another.
    for (const Case k : { Case { 3, 1, 120.0f }, Case { 4, 0, 30.0f }, Case { 13, 0, 150.0f } })
    {
        ASSERT_TRUE (set.prepare (k.kind, p.format, p.plan, k.withSpectrum)) << int (k.kind);
        LowEndAnalyzer* a = set.lowEnd (k.kind);
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (a->prepared, 1);
        EXPECT_EQ (a->withSpectrum, k.withSpectrum);
        EXPECT_EQ (a->crossover.frequency, k.crossoverHz);
        // 480000 frames in blocks of 480 are 1000 blocks, with one place more.
        EXPECT_EQ (a->blockCapacity, 1001u) << "one block per 10 ms of the source";
        EXPECT_EQ (set.budgets[k.kind], p.plan.entries[k.kind].memoryBytes + 8192);
    }
    // The accessor answers only for the low-end kinds, and dropping one of them leaves the others
    // in place.
    EXPECT_EQ (set.lowEnd (5), nullptr);
    set.drop (4);
    EXPECT_EQ (set.lowEnd (4), nullptr);
    EXPECT_NE (set.lowEnd (3), nullptr);
}

TEST (AnalyzerSet, PreparesTheForensicsAnalyserWithTheSettingsOfThePlan)
{
    const Planned p = planFor (44100, 2, 44100 * 10);
    AnalyzerSet set;
    ASSERT_TRUE (set.prepare (5, p.format, p.plan, 1));
    ForensicsAnalyzer* forensics = set.forensics();
    ASSERT_NE (forensics, nullptr);
    EXPECT_EQ (forensics->prepared, 1);
    EXPECT_EQ (forensics->channels, 2);
    EXPECT_EQ (forensics->settings.distinctLimit, 65536);
    EXPECT_EQ (forensics->bins, 8193);
    EXPECT_EQ (set.budgets[5], p.plan.entries[5].memoryBytes + 8192);
    EXPECT_EQ (p.plan.entries[5].numbers, 2u * (8193u + 27u)) << "the mean power and the exponent histogram";
    ASSERT_TRUE (set.prepare (5, p.format, p.plan, 1));
    EXPECT_EQ (set.forensics(), forensics);

    // A short source narrows the distinct table to one more value than it has frames.
    const Planned brief = planFor (44100, 1, 999);
    AnalyzerSet other;
    ASSERT_TRUE (other.prepare (5, brief.format, brief.plan, 1));
    // The limit is 999 + 1 = 1000 instead of the 65536 in the settings. The table has 2048 places,
    // so even at the limit it stays less than half full.
    EXPECT_EQ (other.forensics()->distinctLimit, 1000);
    EXPECT_EQ (other.forensics()->distinctTableSize, 2048u);

    set.drop (5);
    EXPECT_EQ (set.forensics(), nullptr);
    EXPECT_EQ (set.budgets[5], 0u);
}
