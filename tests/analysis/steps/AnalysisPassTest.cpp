#include "PassSessions.h"

#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/messages/MeasureReason.h"
#include "core/analysis/steps/AnalysisPass.h"
#include "core/analysis/steps/ProgrammeFloorReport.h"
#include "core/messages/MessageIds.h"
#include "core/session/work/SourceAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace passsessions;

namespace
{
constexpr std::uint16_t waveformTerm = 33;
constexpr std::uint16_t memoryTerm = 32;
// The analysers' terms in the pass's order: lowEnd, lowEnd150, infraLow, forensics, stereo,
// crest, hum, bursts, tempo.
constexpr std::uint16_t passTerms[9] { 18, 19, 20, 21, 22, 23, 24, 25, 34 };

// A beat of 120 BPM over a low tone, the channels a little apart.
Source beat (double seconds)
{
    const double pi = 3.141592653589793;
    return generated (2, seconds, 48000, [pi] (std::size_t i, int c)
    {
        const double t = static_cast<double> (i) / 48000.0;
        const double sinceBeat = std::fmod (t, 0.5);
        const double kick = std::exp (-sinceBeat * 30.0) * std::sin (2.0 * pi * 60.0 * t);
        const double tone = 0.2 * std::sin (2.0 * pi * (c == 0 ? 440.0 : 443.0) * t);
        return static_cast<float> (0.5 * kick + tone);
    });
}

// The status notes of the pass: each 413 note's two terms, the waveform index's left out.
std::vector<std::pair<std::uint16_t, std::uint16_t>> statusNotes (const RunLog& log)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (const SessionEvent& e : log.events)
        if (e.kind == EventKind::note && e.note.message.id == messageId::analyzerStatus
            && e.note.message.arguments[0].termId != waveformTerm)
            out.emplace_back (e.note.message.arguments[0].termId, e.note.message.arguments[1].termId);
    return out;
}

// The notes from the first the pass posts on: the source notes, 200, nine status notes and 201.
std::vector<std::uint16_t> passNotes (const RunLog& log)
{
    std::vector<std::uint16_t> ids;
    bool waveformSeen = false;
    for (const SessionEvent& e : log.events)
    {
        if (e.kind != EventKind::note)
            continue;
        if (e.note.message.id == messageId::analyzerStatus && e.note.message.arguments[0].termId == waveformTerm)
            waveformSeen = true;
        else if (waveformSeen)
            ids.push_back (e.note.message.id);
    }
    return ids;
}

std::vector<double> passFractions (const RunLog& log, std::uint32_t id)
{
    std::vector<double> out;
    for (const SessionEvent& e : log.events)
        if (e.kind == EventKind::progress && e.itemId == id && (e.status.phase == WorkPhase::analysing || e.status.phase == WorkPhase::done))
            out.push_back (e.status.fraction);
    return out;
}
} // namespace

TEST (AnalysisPass, ATwentySecondSourceIsAnalysedInThePassOrder)
{
    Source source = beat (20.0);
    // The source notes are queued first: a DC offset on the first channel.
    for (float& x : source.channels[0])
        x += 0.002f;
    Session s;
    const RunLog log = runLogged (s, source);
    const std::uint32_t id = 1;

    std::vector<std::uint16_t> expected { messageId::sourceDc, messageId::measurement1 };
    expected.insert (expected.end(), 9, messageId::analyzerStatus);
    expected.push_back (messageId::measurement2);
    EXPECT_EQ (passNotes (log), expected);
    const auto statuses = statusNotes (log);
    ASSERT_EQ (statuses.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ (statuses[i].first, passTerms[i]) << i;
    EXPECT_EQ (log.texts (messageId::measurement1), std::vector<std::string> { "The first measurement is complete." });
    EXPECT_EQ (log.texts (messageId::measurement2), std::vector<std::string> { "The second measurement is complete." });

    // The progress names the items being worked on: the three low-end kinds while kind 3 is fed.
    bool lowEndSeen = false;
    bool crestSeen = false;
    for (const SessionEvent& e : log.events)
    {
        if (e.kind != EventKind::progress || e.status.phase != WorkPhase::analysing)
            continue;
        const WorkStatus& st = e.status;
        ASSERT_GE (st.itemCount, 1u);
        if (st.items[0].kind == AnalysisKind::lowEnd120 && st.itemCount == 3 && st.items[0].fraction > 0.0 && st.items[0].fraction < 1.0)
        {
            lowEndSeen = true;
            EXPECT_EQ (st.items[1].kind, AnalysisKind::lowEnd150);
            EXPECT_EQ (st.items[2].kind, AnalysisKind::lowEnd120Second);
            EXPECT_EQ (st.items[2].fraction, st.items[0].fraction);
        }
        if (st.items[0].kind == AnalysisKind::crest)
        {
            crestSeen = true;
            EXPECT_EQ (st.itemCount, 1u);
        }
    }
    EXPECT_TRUE (lowEndSeen);
    EXPECT_TRUE (crestSeen);

    const std::vector<double> fractions = passFractions (log, id);
    ASSERT_GT (fractions.size(), 20u);
    for (std::size_t i = 1; i < fractions.size(); ++i)
        EXPECT_GE (fractions[i], fractions[i - 1]) << i;
    EXPECT_EQ (fractions.back(), 1.0);

    EXPECT_EQ (s.state, SessionState::analysed);
    EXPECT_EQ (s.analysisId, 0u);
    EXPECT_FALSE (s.hasWork());
    expectSettled (s, "beat");
    ASSERT_NE (s.analysisPass, nullptr);
    EXPECT_EQ (s.analysisPass->finished, 1);
    EXPECT_EQ (s.analysisPass->lowEndTogether, 1);
    // A beat over a tone: every kind but the mains hum finds what it looks for.
    for (const std::uint8_t kind : analysisOrder)
        EXPECT_EQ (s.items[kind].state, kind == 10 ? ItemState::notRun : ItemState::done) << int (kind);
    EXPECT_EQ (s.item (AnalysisKind::hum).reason, MeasureReason::noSignal);

    // Each kind's item is published once, with a result count that rises.
    std::vector<std::uint8_t> published;
    std::uint64_t lastResult = 0;
    for (const SessionEvent& e : log.events)
        if (e.kind == EventKind::analysisFinished)
        {
            EXPECT_GT (e.resultNumber, lastResult);
            lastResult = e.resultNumber;
            if (e.analysisKind != AnalysisKind::loudness && e.analysisKind != AnalysisKind::clipRuns
                && e.analysisKind != AnalysisKind::traces && e.analysisKind != AnalysisKind::waveform
                && e.analysisKind != AnalysisKind::excursions)
                published.push_back (static_cast<std::uint8_t> (e.analysisKind));
        }
    EXPECT_EQ (published, std::vector<std::uint8_t> (std::begin (analysisOrder), std::end (analysisOrder)));

    // The crest item's activity marks were written over its cleared array.
    const AnalysisItem& crestItem = s.item (AnalysisKind::crest);
    ASSERT_GE (crestItem.arrayCount, 2u);
    const ObservationArray& active = crestItem.arrays[1];
    ASSERT_EQ (active.name, "active");
    double marked = 0.0;
    for (std::uint64_t i = 0; i < active.count; ++i)
        marked += active.values[i];
    EXPECT_GT (marked, 0.0);
    EXPECT_NE (findFiniteReading (crestItem.readings, crestItem.readingCount, "activityFloorDb"), nullptr);
    EXPECT_NE (findFiniteReading (crestItem.readings, crestItem.readingCount, "programmeMeanSquareDb"), nullptr);

    // The summary the views read of it.
    const ProgrammeFloorReport floor = programmeFloorReport (crestItem);
    EXPECT_EQ (floor.sampleRate, 48000.0);
    EXPECT_EQ (floor.invalidReason, CrestInvalidReason::none);
    EXPECT_EQ (floor.frames, source.channels[0].size());
    EXPECT_GT (floor.programmeMeanSquareDb, -60.0);
    EXPECT_EQ (floor.active.values, active.values);
    ASSERT_GT (floor.blocks.count, 0u);
    EXPECT_EQ (floor.blocks.count / 10, floor.active.count / 5);
    EXPECT_GT (floor.hopSamples, 0u);
}

TEST (AnalysisPass, QuietAndOffsetSourcesQueueTheirNotes)
{
    struct Case
    {
        const char* label;
        Source source;
        std::vector<std::uint16_t> notes;
        std::vector<std::string> texts;
    };
    Case cases[] {
        { "-50 LUFS", sine (2, 3.0, 1000.0, -50.0), { messageId::sourceQuiet }, { "−50.0\u00A0LUFS" } },
        { "-60 LUFS", sine (2, 3.0, 1000.0, -60.0), { messageId::sourceGainOnly }, { "−60.0\u00A0LUFS" } },
        { "-23 LUFS", sine (2, 3.0, 1000.0, -23.0), {}, {} },
        { "DC 0.001", generated (1, 3.0, 48000, [] (std::size_t, int) { return 0.001f; }), { messageId::sourceDc }, { "0.0010" } },
    };
    for (Case& c : cases)
    {
        Session s;
        const RunLog log = runLogged (s, c.source);
        std::vector<std::uint16_t> ids = passNotes (log);
        const auto first = std::find (ids.begin(), ids.end(), messageId::measurement1);
        const auto end = std::find (ids.begin(), ids.end(), messageId::analyzerStatus);
        // A source without loudness readings takes no first-measurement note.
        ids.erase (first != ids.end() ? first : end, ids.end());
        EXPECT_EQ (ids, c.notes) << c.label;
        for (std::size_t i = 0; i < c.notes.size() && i < c.texts.size(); ++i)
        {
            const std::vector<std::string> texts = log.texts (c.notes[i]);
            ASSERT_EQ (texts.size(), 1u) << c.label;
            EXPECT_NE (texts[0].find (c.texts[i]), std::string::npos) << c.label << ": " << texts[0];
        }
        expectSettled (s, c.label);
    }
}

TEST (AnalysisPass, TheQuietNoteStartsBelowTheWarningLoudness)
{
    const struct
    {
        double lufs;
        std::uint16_t id;
    } cases[] { { -40.0, 1 }, { -39.0, 1 }, { -40.05, 414 }, { -50.0, 414 }, { -55.0, 414 }, { -55.01, 415 }, { -60.0, 415 },
                { -300.0, 415 } };
    for (const auto& c : cases)
        EXPECT_EQ (quietMessageId (c.lufs), c.id) << c.lufs;
}

TEST (AnalysisPass, AThousandFrameSourceCountsFortyFiveBlocks)
{
    Source source = sine (2, 1000.0 / 48000.0, 1000.0, -20.0);
    ASSERT_EQ (source.channels[0].size(), 1000u);
    Session s;
    const RunLog log = runLogged (s, source);
    int counted = 0;
    for (const SessionEvent& e : log.events)
        if (e.kind == EventKind::progress && e.status.phase == WorkPhase::analysing)
        {
            EXPECT_EQ (e.status.unitsTotal, 45u);
            EXPECT_LE (e.status.unitsDone, 45u);
            ++counted;
        }
    EXPECT_GT (counted, 0);
    expectSettled (s, "1000 frames");

    // Too short for one crest block: the programme has no mean square and the item is not run.
    const AnalysisItem& crestItem = s.item (AnalysisKind::crest);
    EXPECT_EQ (crestItem.state, ItemState::notRun);
    EXPECT_EQ (crestItem.reason, MeasureReason::tooShort);
    const auto reading = [&crestItem] (std::string_view name) -> const Observation*
    {
        for (std::uint64_t i = 0; i < crestItem.readingCount; ++i)
            if (crestItem.readings[i].name == name)
                return &crestItem.readings[i];
        return nullptr;
    };
    ASSERT_NE (reading ("programmeMeanSquareDb"), nullptr);
    // An invalid reading keeps no value in the store: the -200 dB stands only in the floor.
    EXPECT_EQ (reading ("programmeMeanSquareDb")->valid, 0);
    EXPECT_EQ (reading ("programmeMeanSquareDb")->reason, MeasureReason::noSignal);
    ASSERT_NE (reading ("activityFloorDb"), nullptr);
    EXPECT_EQ (reading ("activityFloorDb")->value, -70.0);
    EXPECT_EQ (reading ("activityFloorDb")->valid, 1);
}

TEST (AnalysisPass, EachStepBeforeTheFirstKindDoesOneThing)
{
    Source source = sine (2, 1.0, 1000.0, -50.0);
    for (float& x : source.channels[1])
        x -= 0.002f;
    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    while (s.measurementPasses == 0 || s.envelope->done == 0)
        s.run (1);
    ASSERT_NE (s.analysisPass, nullptr);
    const AnalysisPassState& pass = *s.analysisPass;

    const auto step = [&s]
    {
        s.clearEvents();
        analysisPass (s);
        return eventsOf (s);
    };
    EXPECT_TRUE (step().empty()); // the notes are queued
    EXPECT_EQ (pass.notesQueued, 2u);
    for (const std::uint16_t id : { messageId::sourceQuiet, messageId::sourceDc })
    {
        const std::vector<SessionEvent> posted = step();
        ASSERT_EQ (posted.size(), 1u);
        EXPECT_EQ (posted[0].note.message.id, id);
        EXPECT_EQ (posted[0].itemId, s.analysisId);
    }
    step(); // the excursions
    EXPECT_EQ (pass.excursionsStarted, 1);
    EXPECT_EQ (pass.chainResolved, 0);
    const std::vector<SessionEvent> resolved = step();
    ASSERT_EQ (resolved.size(), 1u);
    EXPECT_EQ (resolved[0].note.message.id, messageId::measurement1);
    EXPECT_EQ (pass.chainResolved, 1);
    EXPECT_EQ (pass.phase, AnalysisPassState::Phase::prepare);
    step(); // kind 3 is prepared
    EXPECT_EQ (pass.phase, AnalysisPassState::Phase::feed);
    EXPECT_NE (pass.stores[3], nullptr);
    EXPECT_NE (pass.stores[13], nullptr);
    EXPECT_NE (pass.stores[4], nullptr);
    EXPECT_EQ (s.analyzers->budgets[5], 0u);
}

TEST (AnalysisPass, TheStereoSumsSeeAMonoSourceAsTwoEqualChannels)
{
    struct Case
    {
        const char* label;
        Source source;
        std::uint8_t dualMono;
    };
    Case cases[] {
        { "mono", sine (1, 0.5, 440.0, -12.0), 1 },
        { "identical channels", sine (2, 0.5, 440.0, -12.0), 1 },
        { "different channels", generated (2, 0.5, 48000, [] (std::size_t i, int c) { return c == 0 ? 0.1f : 0.1f * float (i % 3); }), 0 },
    };
    for (Case& c : cases)
    {
        Session s;
        runLogged (s, c.source);
        ASSERT_NE (s.analysisPass, nullptr);
        const StereoPassSums& sums = s.analysisPass->finishing.stereo;
        EXPECT_EQ (sums.dualMono, c.dualMono) << c.label;
        EXPECT_EQ (sums.finiteFrames, c.source.channels[0].size()) << c.label;
        EXPECT_EQ (sums.nonFiniteFrames, 0u) << c.label;
    }
}

TEST (AnalysisPass, AWorkLimitThatRefusesTheLowEndLeavesItsThreeItemsNotRun)
{
    Source source = beat (2.0);
    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);

    // The low end's work, counted as the pass asks for it: its three analysers or their stores
    // and pools, each with an 8192-byte share.
    const AnalysisFormat format { 2, source.channels[0].size(), 48000 };
    const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
    std::uint64_t memory = 0;
    std::uint64_t stores = 0;
    for (const std::uint8_t k : { 3, 13, 4 })
    {
        ASSERT_EQ (plan.entries[k].canRun, 1);
        memory += plan.entries[k].memoryBytes + 8192;
        stores += 8 * plan.entries[k].numbers + sizeof (ObservationStore) + 8192;
    }
    s.limits.workLimit = std::max (memory, stores) - 1;

    RunLog log;
    while (s.hasWork() && log.calls < 100000)
    {
        s.run (16);
        ++log.calls;
        log.events.insert (log.events.end(), s.events(), s.events() + s.eventCount());
    }
    for (const auto kind : { AnalysisKind::lowEnd120, AnalysisKind::lowEnd150, AnalysisKind::lowEnd120Second })
    {
        EXPECT_EQ (s.item (kind).state, ItemState::notRun);
        EXPECT_EQ (s.item (kind).reason, MeasureReason::memory);
    }
    const auto statuses = statusNotes (log);
    ASSERT_EQ (statuses.size(), 9u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (statuses[i].first, passTerms[i]);
        EXPECT_EQ (statuses[i].second, memoryTerm);
    }
    EXPECT_EQ (s.state, SessionState::analysed);
    expectSettled (s, "low end refused");
}

TEST (AnalysisPass, TheTempoShortcutRunsTempoFirstAndGoesBackToWhereThePassStood)
{
    Source source = beat (3.0);
    Session s;
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    // A chain that asks for tempo and the low end: the shortcut waits until the pass reaches
    // forensics. The bits stand for what a resolution would give (the shipped machine glue is
    // off, so none asks for tempo); the run's closing resolution writes them again, so they are
    // set before every call.
    const std::uint32_t wanted = (1u << 11) | (1u << 3) | (1u << 13) | (1u << 4);
    RunLog log;
    while (s.hasWork() && log.calls < 100000)
    {
        s.chainStageBits = wanted;
        s.run (16);
        ++log.calls;
        log.events.insert (log.events.end(), s.events(), s.events() + s.eventCount());
    }
    const auto statuses = statusNotes (log);
    const std::vector<std::uint16_t> order { 18, 19, 20, 34, 21, 22, 23, 24, 25 };
    ASSERT_EQ (statuses.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (statuses[i].first, order[i]) << i;
    EXPECT_EQ (s.state, SessionState::analysed);
    EXPECT_EQ (log.noteIds().back(), messageId::measurement2);
    expectSettled (s, "tempo first");
}

TEST (AnalysisPass, AnAnalysedSessionsPackageIsAdoptedWithItsReadings)
{
    Source source = beat (2.0);
    Session first;
    runLogged (first, source);
    ASSERT_EQ (first.state, SessionState::analysed);
    const std::shared_ptr<const SourceAnalysis> package = takeSourceAnalysis (first);
    ASSERT_NE (package, nullptr);

    Session second;
    ASSERT_EQ (applyWithSharedAnalysis (second, 0, source.payload(), package.get()).code, notRejected);
    EXPECT_EQ (second.state, SessionState::analysed);
    EXPECT_FALSE (second.hasWork());
    ASSERT_NE (second.analysisPass, nullptr);
    EXPECT_EQ (second.analysisPass->finished, 1);
    for (std::size_t k = 0; k < analysisKindCount; ++k)
    {
        if (k == 12)
            continue;
        const AnalysisItem& a = first.items[k];
        const AnalysisItem& b = second.items[k];
        EXPECT_EQ (a.state, b.state) << k;
        EXPECT_EQ (a.reason, b.reason) << k;
        ASSERT_EQ (a.readingCount, b.readingCount) << k;
        for (std::uint64_t i = 0; i < a.readingCount; ++i)
        {
            EXPECT_EQ (a.readings[i].name, b.readings[i].name) << k;
            EXPECT_EQ (a.readings[i].valid, b.readings[i].valid) << k << " " << a.readings[i].name;
            if (a.readings[i].valid != 0)
            {
                EXPECT_EQ (a.readings[i].value, b.readings[i].value) << k << " " << a.readings[i].name;
            }
        }
        ASSERT_EQ (a.arrayCount, b.arrayCount) << k;
        for (std::uint64_t i = 0; i < a.arrayCount; ++i)
        {
            ASSERT_EQ (a.arrays[i].count, b.arrays[i].count) << k;
            // Bit for bit: a series may hold NaN.
            EXPECT_EQ (std::memcmp (a.arrays[i].values, b.arrays[i].values, a.arrays[i].count * sizeof (double)), 0) << k;
        }
    }
    for (std::size_t f = 0; f < first.findings.slots.size(); ++f)
    {
        EXPECT_EQ (first.findings.slots[f].state, second.findings.slots[f].state) << f;
        EXPECT_EQ (first.findings.slots[f].value1, second.findings.slots[f].value1) << f;
        EXPECT_EQ (first.findings.slots[f].severity, second.findings.slots[f].severity) << f;
    }
    // The forensics readings are the adopting session's own.
    EXPECT_NE (second.item (AnalysisKind::forensics).readings, package->items.items()[5].readings);

    // Another declared depth refuses the package; a stopped session has none to give.
    source.bitDepth = 16;
    Session third;
    EXPECT_EQ (applyWithSharedAnalysis (third, 0, source.payload(), package.get()).code, rejectedContract);
    Session stopped;
    ASSERT_EQ (stopped.apply (loadRequest (source)).code, notRejected);
    for (int i = 0; i < 20; ++i)
        stopped.run (16);
    cancelWork (stopped, stopped.analysisId);
    EXPECT_EQ (stopped.state, SessionState::analysisStopped);
    EXPECT_EQ (takeSourceAnalysis (stopped), nullptr);
}

// One quiet stretch cannot show that a line holds its frequency from one stretch to the next, so
// the hum analyser, which ran over it and saw the 50 Hz line there, gives each channel no verdict
// (7, one stretch) and the item is not run for want of a suitable signal. The item still holds
// the readings that say so, for the hum finding to read.
TEST (AnalysisPass, OneQuietStretchLeavesTheHumItemNotRunWithTheReadingsThatSayWhy)
{
    // At 10240 Hz the hum window is 3.2 s, a hop 1.6 s: 4..14 s of quiet noise at -70 dBFS over
    // a 50 Hz line at -40 dBFS hold four quiet windows in one stretch between loud noise.
    constexpr std::uint32_t rate = 10240;
    std::mt19937 random (11);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    Source source = generated (2, 20.0, rate, [&] (std::size_t frame, int)
    {
        const double t = static_cast<double> (frame) / rate;
        const double level = t >= 4.0 && t < 14.0 ? std::pow (10.0, -3.5) : 0.1;
        return static_cast<float> (uniform (random) * level * std::sqrt (3.0) + 0.01 * std::sin (2.0 * 3.141592653589793 * 50.0 * t));
    });
    Session s;
    runLogged (s, source);

    const AnalysisItem& item = s.item (AnalysisKind::hum);
    EXPECT_EQ (item.state, ItemState::notRun);
    EXPECT_EQ (item.reason, MeasureReason::noSignal);
    ASSERT_EQ (item.readingCount, 46u);
    const auto reading = [&item] (const std::string& name)
    {
        for (std::uint64_t i = 0; i < item.readingCount; ++i)
            if (item.readings[i].name == name)
                return item.readings[i];
        ADD_FAILURE() << "no reading " << name;
        return Observation {};
    };
    for (const std::string i : { "[0]", "[1]" })
    {
        EXPECT_EQ (reading ("reason" + i).value, 7.0);
        EXPECT_EQ (reading ("valid" + i).value, 0.0);
        EXPECT_EQ (reading ("quietStretches" + i).value, 1.0);
        EXPECT_EQ (reading ("quietFrames" + i).value, 4.0);
        const Observation hz = reading ("fundamentalHz" + i);
        EXPECT_EQ (hz.valid, 0);
        EXPECT_EQ (hz.reason, MeasureReason::noSignal);
        EXPECT_EQ (hz.detail, 7);
    }
}
