// A worker team meters the measurement's blocks and feeds the kinds of the analysis pass at once,
// some kinds ahead of their turns: what the session reports, and when, must not depend on it. The
// helpers' threads are checked under ThreadSanitizer too.
#include "PassSessions.h"

#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/plan/AnalysisPlan.h"
#include "core/analysis/plan/AnalyzerSet.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageWriter.h"
#include "core/numeric/WorkerTeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using namespace passsessions;

namespace
{
constexpr std::uint16_t memoryTerm = 32;

// A beat of 120 BPM over a low tone, the channels a little apart, and a little noise.
Source beat (double seconds)
{
    const double pi = 3.141592653589793;
    std::uint32_t noise = 12345;
    return generated (2, seconds, 48000, [pi, &noise] (std::size_t i, int c)
    {
        const double t = static_cast<double> (i) / 48000.0;
        const double sinceBeat = std::fmod (t, 0.5);
        const double kick = std::exp (-sinceBeat * 30.0) * std::sin (2.0 * pi * 60.0 * t);
        const double tone = 0.2 * std::sin (2.0 * pi * (c == 0 ? 440.0 : 443.0) * t);
        noise = noise * 1664525u + 1013904223u;
        const double hiss = 0.01 * (static_cast<double> (noise >> 8) / 16777216.0 - 0.5);
        return static_cast<float> (0.5 * kick + tone + hiss);
    });
}

// More for every analyser: the beat with a mains hum, a DC offset, a bass an octave down, a
// few clipped frames and the channels wider apart in its second half; 44.1 kHz, and a length
// that ends in a part block.
Source rich (double seconds)
{
    const double pi = 3.141592653589793;
    std::uint32_t noise = 777;
    return generated (2, seconds, 44100, [pi, seconds, &noise] (std::size_t i, int c)
    {
        const double t = static_cast<double> (i) / 44100.0;
        const double sinceBeat = std::fmod (t, 0.5);
        const double kick = std::exp (-sinceBeat * 30.0) * std::sin (2.0 * pi * 60.0 * t);
        const double bass = 0.2 * std::sin (2.0 * pi * 41.2 * t);
        const double hum = 0.003 * std::sin (2.0 * pi * 50.0 * t);
        const double wide = t > seconds / 2 ? (c == 0 ? 0.1 : -0.1) * std::sin (2.0 * pi * 3000.0 * t) : 0.0;
        noise = noise * 1664525u + 1013904223u;
        const double hiss = 0.02 * (static_cast<double> (noise >> 8) / 16777216.0 - 0.5);
        const double x = 0.6 * kick + bass + hum + wide + hiss + 0.002;
        return static_cast<float> (std::fmod (t, 0.7) < 0.001 ? (c == 0 ? 1.0 : -1.0) : x);
    });
}

// The bytes of plain values, one after another, to compare runs bit for bit.
struct Bytes
{
    std::string data;

    template <typename T>
    Bytes& operator<< (const T& value)
    {
        static_assert (std::is_arithmetic_v<T> || std::is_enum_v<T>);
        data.append (reinterpret_cast<const char*> (&value), sizeof value);
        return *this;
    }

    Bytes& operator<< (std::string_view text)
    {
        *this << text.size();
        data.append (text);
        return *this;
    }
};

void put (Bytes& b, const WorkStatus& st)
{
    b << st.phase << st.fraction << st.stamp << st.passesDone << st.passesExpected << st.unitsDone << st.unitsTotal
      << st.detail << st.hasDetail << st.waitedOn.phase << st.waitedOn.fraction << st.waitedOn.unitsDone
      << st.waitedOn.unitsTotal << st.phaseMark << st.itemCount;
    for (const ItemProgress& p : st.items)
        b << p.kind << p.fraction << p.present;
}

void put (Bytes& b, const EventMessage& stored)
{
    EngineMessage m;
    unpackEventMessage (stored, m);
    b << m.id << m.count;
    for (const MessageArg& a : m.arguments)
        b << a.kind << a.unit << a.decimals << a.signStyle << a.bound << a.termId << a.number << a.integer << a.text;
    b << std::string_view (renderMessage (m, 0));
}

// An item's record with the readings and arrays it points at.
void put (Bytes& b, const AnalysisItem& item)
{
    b << item.kind << item.state << item.reason << item.key << item.frames << item.rowsFound << item.rowsKept
      << item.complete << item.readingCount << item.arrayCount;
    for (std::uint64_t i = 0; item.readings != nullptr && i < item.readingCount; ++i)
    {
        const Observation& o = item.readings[i];
        b << o.name << o.value << o.valid << o.reason << o.detail;
    }
    for (std::uint64_t i = 0; item.arrays != nullptr && i < item.arrayCount; ++i)
    {
        const ObservationArray& a = item.arrays[i];
        b << a.name << a.axis[0] << a.axis[1] << a.axis[2] << a.axis[3] << a.columns << a.total << a.rows << a.complete
          << a.count;
        if (a.values != nullptr && a.count != 0)
            b.data.append (reinterpret_cast<const char*> (a.values), a.count * sizeof (double));
    }
}

void put (Bytes& b, const SessionEvent& e)
{
    b << e.sequence << e.itemId << e.kind;
    put (b, e.status);
    put (b, e.note);
    const MeasurementBlock& m = e.measured;
    b << m.allRunsStored << m.seriesUsable << m.framesFed << m.stepFrames << m.sampleRate << m.clipsHandedOver
      << m.runsFound << m.tailFrames << m.feedingEnded << m.hasMark << m.mark.index << m.mark.momentaryLufs
      << m.mark.shortTermLufs << m.mark.momentaryReason << m.mark.shortTermReason << m.clipCount << m.pass;
    for (const auto& clip : m.clips)
        for (const double x : clip)
            b << x;
    b << e.masterId << e.answerTag << e.answerCode << e.failureClass;
    put (b, e.failure);
    b << e.failureScope << e.bytesNeeded << e.analysisKind << e.itemState << e.itemReason << e.itemKey << e.itemSourceKey
      << e.itemGeneration;
    put (b, e.item);
    b << e.resultNumber << e.deliveryMasterId << e.deliveryState << e.deliveryReason << e.sourceKey << e.generation
      << e.unitsDone << e.unitsTotal << e.phase << e.sessionState;
}

/** How a run is driven and what its budget allows. */
struct Drive
{
    std::uint32_t stepsPerCall = 16;
    std::uint64_t memoryLimit = 0;    ///< when not 0, set once the first measurement is taken: it bounds the pass alone
    std::uint32_t chainBits = 0;      ///< set before every call when not 0, as a resolution would
};

/** What one run showed: every event, every call's result, every item at the end, and which kinds
    the team fed beside each kind's own turn. */
struct PassRun
{
    Bytes events;
    std::vector<std::size_t> eventEnds;
    Bytes calls;
    Bytes end;
    std::vector<std::uint16_t> statusOrder;  ///< the analysers' terms in the order they were reported
    int memoryRefusals = 0;                  ///< status notes that tell of a kind refused for memory
    std::uint32_t riders[14] {};             ///< by kind: bits of the kinds fed while it was the current kind
    std::uint64_t footprint = 0;
    std::int64_t crestAhead = 0;             ///< the most oversampled values the crest band split had still to run
};

PassRun runPass (Source& source, std::int32_t members, const Drive& drive)
{
    PassRun run;
    WorkerTeam team;
    if (members > 0)
    {
        EXPECT_EQ (team.prepare (members), members);
    }
    // Lent before the load, as the job layer lends it: the measurement's meters work on it too,
    // and the new source's pass takes it from the session.
    Session s;
    if (members > 0)
        s.team = &team;
    EXPECT_EQ (s.apply (loadRequest (source)).code, notRejected);
    if (s.analysisPass == nullptr)
        return run;
    EXPECT_EQ (s.analysisPass->team, members > 0 ? &team : nullptr);

    bool limited = drive.memoryLimit == 0;
    for (int calls = 0; s.hasWork() && calls < 200000; ++calls)
    {
        if (! limited && s.analysisPass->chainResolved != 0)
        {
            s.limits.memoryLimitBytes = drive.memoryLimit;
            limited = true;
        }
        if (drive.chainBits != 0)
            s.chainStageBits = drive.chainBits;
        // Step by step until the limit is set, so that it is set just before the low end's turn.
        const RunResult r = s.run (limited ? drive.stepsPerCall : 1);
        run.calls << r.idle << r.steps << r.floatRefused;
        for (std::uint32_t i = 0; i < s.eventCount(); ++i)
        {
            const SessionEvent& e = s.events()[i];
            put (run.events, e);
            run.eventEnds.push_back (run.events.data.size());
            if (e.kind == EventKind::note && e.note.message.id == messageId::analyzerStatus)
            {
                run.statusOrder.push_back (e.note.message.arguments[0].termId);
                if (e.note.message.arguments[1].termId == memoryTerm)
                    ++run.memoryRefusals;
            }
        }
        const AnalysisPassState& pass = *s.analysisPass;
        if (pass.orderIndex < analysisOrderEnd && pass.phase == AnalysisPassState::Phase::feed)
            for (std::size_t k = 0; k < std::size (pass.early); ++k)
                if (pass.early[k] == AnalysisPassState::EarlyFeed::riding)
                    run.riders[analysisOrder[pass.orderIndex]] |= 1u << k;
        if (const CrestAnalyzer* crest = s.analyzers->crest(); crest != nullptr && crest->finished == 0)
            run.crestAhead = std::max (run.crestAhead, 4 * crest->framesFed - crest->split.countedSamples);
    }

    run.end << s.state << s.analysisId << s.generation << s.analysisPass->steps << s.analysisPass->orderIndex
            << s.analysisPass->bookedBytes << s.analysisPass->finished << s.analysisPass->lowEndTogether;
    put (run.end, s.analysisStatus);
    for (const AnalysisItem& item : s.items)
        put (run.end, item);
    const StereoPassSums& sums = s.analysisPass->finishing.stereo;
    run.end << sums.sums.leftSquares << sums.sums.rightSquares << sums.sums.crossProducts << sums.sums.midSquares
            << sums.sums.sideSquares << sums.finiteFrames
            << sums.nonFiniteFrames << sums.dualMono;
    for (const Finding& f : s.findings.slots)
        run.end << f.state << f.reason << f.confidence << f.severity << f.value1 << f.value2 << f.value3 << f.detailCount;
    for (const std::uint64_t budget : s.analyzers->budgets)
        run.end << budget;
    for (const AnalysisPassState::EarlyFeed e : s.analysisPass->early)
        run.end << static_cast<std::uint8_t> (e);
    run.footprint = s.analyzers->footprint();
    EXPECT_EQ (s.state, SessionState::analysed);
    return run;
}

// The first event whose bytes differ, or -1.
long firstDifference (const PassRun& a, const PassRun& b)
{
    for (std::size_t i = 0; i < std::min (a.eventEnds.size(), b.eventEnds.size()); ++i)
    {
        const std::size_t start = i == 0 ? 0 : a.eventEnds[i - 1];
        if (a.eventEnds[i] != b.eventEnds[i]
            || a.events.data.compare (start, a.eventEnds[i] - start, b.events.data, start, b.eventEnds[i] - start) != 0)
            return static_cast<long> (i);
    }
    return a.eventEnds.size() == b.eventEnds.size() ? -1 : static_cast<long> (std::min (a.eventEnds.size(), b.eventEnds.size()));
}

std::uint64_t keptBytes (const AnalysisPlan& plan, std::uint8_t kind)
{
    return 8 * plan.entries[kind].numbers + sizeof (ObservationStore) + 8192 + plan.entries[kind].memoryBytes + 8192;
}

// What the session holds once `kind` is prepared, in a run without a team whose memory limit,
// when not 0, is set as `Drive` sets it: the least limit that lets the kind's turn prepare it.
std::uint64_t heldAfterPreparing (Source& source, std::uint8_t kind, std::uint64_t limit)
{
    Session s;
    EXPECT_EQ (s.apply (loadRequest (source)).code, notRejected);
    for (int calls = 0; s.hasWork() && calls < 200000; ++calls)
    {
        if (limit != 0 && s.analysisPass->chainResolved != 0)
            s.limits.memoryLimitBytes = limit;
        s.run (1);
        const AnalysisPassState& pass = *s.analysisPass;
        if (pass.orderIndex < analysisOrderEnd && analysisOrder[pass.orderIndex] == kind && pass.phase == AnalysisPassState::Phase::feed)
            return static_cast<std::uint64_t> (s.memoryInUse());
    }
    ADD_FAILURE() << "kind " << int (kind) << " was never fed";
    return 0;
}

std::uint32_t bits (std::initializer_list<std::uint8_t> kinds)
{
    std::uint32_t b = 0;
    for (const std::uint8_t k : kinds)
        b |= 1u << k;
    return b;
}
} // namespace

TEST (PassTeam, EveryEventReadingAndStepIsTheSameWithAnyTeam)
{
    Source stereo = beat (2.0);
    Source mono = noise (1, 2.0, 44100, 0.3f);
    Source richer = rich (3.3);
    const AnalysisFormat format { 2, stereo.channels[0].size(), 48000 };
    const AnalysisPlan plan = analysisPlan (format, analysisSettings (format));
    const std::uint64_t lowEndHeld = heldAfterPreparing (stereo, 3, 0);
    const std::uint64_t humHeld = heldAfterPreparing (stereo, 10, lowEndHeld - 1);
    std::uint64_t smallKinds = 0;
    for (const std::uint8_t k : { 5, 6, 9, 8, 11 })
        smallKinds += keptBytes (plan, k);

    const std::uint32_t everyAhead = bits ({ 5, 6, 9, 10, 8, 11 });
    struct Case
    {
        const char* label;
        Source* source;
        Drive drive;
        int memoryRefusals;           ///< kinds refused for memory, with a team or without
        std::uint8_t firstKindFed;    ///< the kind whose feed steps the team first feeds others beside
        std::uint32_t firstRiders;    ///< the kinds it feeds then, as bits 1 << kind
        std::uint8_t laterKind;       ///< a later kind whose feed steps take on others
        std::uint32_t laterRiders;    ///< the kinds it takes on
    };
    const Case cases[] {
        { "stereo", &stereo, {}, 0, 3, everyAhead, 5, 0 },
        { "mono", &mono, {}, 0, 3, everyAhead, 5, 0 },
        { "mono, three steps a call", &mono, { 3, 0, 0 }, 0, 3, everyAhead, 5, 0 },
        { "richer stereo at 44.1 kHz", &richer, {}, 0, 3, everyAhead, 5, 0 },
        // The low end takes what the budget allows beside the small kinds: the mains hum waits
        // until the low end's analysers are dropped, and rides with forensics, fed ahead itself.
        { "stereo, the hum prepared later", &stereo, { 16, lowEndHeld + smallKinds, 0 }, 0, 3, bits ({ 5, 6, 9, 8, 11 }),
          5, bits ({ 10 }) },
        // The low end is refused for memory, as without a team: forensics takes the others.
        { "stereo, the low end refused", &stereo, { 16, lowEndHeld - 1, 0 }, 3, 5, bits ({ 6, 9, 10, 8, 11 }), 6, 0 },
        // Without the low end, the budget holds exactly what the hum's turn asks for: the kinds
        // after it, fed ahead with forensics, are not counted against it there, and no kind before
        // it leaves room to prepare the hum ahead.
        { "stereo, the hum's turn fits exactly", &stereo, { 16, humHeld, 0 }, 3, 5, bits ({ 6, 9, 8, 11 }), 6, 0 },
        // Tempo runs first and feeds the kinds after the low end; the low end's own turn is
        // checked against the budget without them.
        { "stereo, tempo before the low end", &stereo, { 16, 0, 1u << 11 }, 0, 11, bits ({ 5, 6, 9, 10, 8 }), 3, 0 },
        // Tempo runs when the pass reaches forensics, fed ahead with the low end.
        { "stereo, tempo first", &stereo, { 16, 0, (1u << 11) | (1u << 3) | (1u << 13) | (1u << 4) }, 0, 3, everyAhead, 5, 0 },
    };

    for (const Case& c : cases)
    {
        const PassRun alone = runPass (*c.source, 0, c.drive);
        ASSERT_FALSE (alone.eventEnds.empty()) << c.label;
        EXPECT_EQ (alone.memoryRefusals, c.memoryRefusals) << c.label;
        for (const std::uint32_t r : alone.riders)
            EXPECT_EQ (r, 0u) << c.label;
        // The oversampler's delay and the band split's settling keep it a little behind alone.
        EXPECT_LT (alone.crestAhead, 4 * 1024) << c.label;
        for (const std::int32_t members : { 1, 4, 15 })
        {
            const PassRun teamed = runPass (*c.source, members, c.drive);
            const std::string label = std::string (c.label) + ", team of " + std::to_string (members);
            EXPECT_EQ (firstDifference (alone, teamed), -1) << label;
            EXPECT_EQ (alone.events.data == teamed.events.data, true) << label;
            EXPECT_EQ (alone.calls.data == teamed.calls.data, true) << label;
            EXPECT_EQ (alone.end.data == teamed.end.data, true) << label;
            EXPECT_EQ (alone.statusOrder, teamed.statusOrder) << label;
            EXPECT_EQ (teamed.footprint, sizeof (AnalyzerSet)) << label;

            std::uint32_t expected[14] {};
            if (members > 1)
            {
                expected[c.firstKindFed] = c.firstRiders;
                expected[c.laterKind] |= c.laterRiders;
            }
            for (std::size_t k = 0; k < 14; ++k)
                EXPECT_EQ (teamed.riders[k], expected[k]) << label << ": kind " << k;
            // With a team the crest band split runs a call behind the oversampling, on members of
            // its own, and catches up when the last frames are fed.
            if (members > 1)
                EXPECT_GE (teamed.crestAhead, 4 * 32 * 1024) << label;
            else
                EXPECT_EQ (teamed.crestAhead, alone.crestAhead) << label;
        }
        EXPECT_EQ (alone.statusOrder.size(), 10u) << c.label; // the waveform index's and the nine kinds'
    }
}

// A run stopped while the team feeds kinds ahead of their turns: a new source makes the pass and
// the analyser set afresh, and the same run begun again goes on from where it stood.
TEST (PassTeam, AStoppedRunLeavesNothingAheadToAnotherRun)
{
    Source first = beat (2.0);
    Source second = noise (1, 1.5, 48000, 0.2f);
    enum class Then { loadAnother, beginAgain };
    for (const Then then : { Then::loadAnother, Then::beginAgain })
    {
        const char* label = then == Then::loadAnother ? "another source" : "begun again";
        Bytes results[2];
        for (const std::int32_t members : { 0, 4 })
        {
            WorkerTeam team;
            if (members > 0)
            {
                ASSERT_EQ (team.prepare (members), members);
            }
            Session s;
            ASSERT_EQ (s.apply (loadRequest (first)).code, notRejected);
            s.analysisPass->team = members > 0 ? &team : nullptr;
            const AnalysisPassState* pass = s.analysisPass.get();
            for (int calls = 0; calls < 200000 && ! (pass->orderIndex == 0 && pass->phase == AnalysisPassState::Phase::feed && pass->framesDone > 0);
                 ++calls)
                s.run (1);
            ASSERT_EQ (pass->framesDone, 1024u) << label;
            if (members > 0)
            {
                ASSERT_EQ (pass->early[9], AnalysisPassState::EarlyFeed::riding) << label;
                ASSERT_NE (s.analyzers->budgets[9], 0u) << label;
            }
            cancelWork (s, s.analysisId);
            ASSERT_EQ (s.state, SessionState::analysisStopped) << label;

            if (then == Then::loadAnother)
            {
                ASSERT_EQ (s.apply (loadRequest (second)).code, notRejected) << label;
                for (const AnalysisPassState::EarlyFeed e : s.analysisPass->early)
                    EXPECT_EQ (e, AnalysisPassState::EarlyFeed::notAhead) << label;
                for (const std::uint64_t budget : s.analyzers->budgets)
                    EXPECT_EQ (budget, 0u) << label;
                // The session lends its team to every new pass; this one has none of its own.
                EXPECT_EQ (s.analysisPass->team, nullptr) << label;
                s.analysisPass->team = members > 0 ? &team : nullptr;
            }
            else
            {
                ASSERT_NE (beginAnalysisRun (s), 0u) << label;
            }

            Bytes& out = results[members > 0 ? 1 : 0];
            for (int calls = 0; s.hasWork() && calls < 200000; ++calls)
            {
                const RunResult r = s.run (16);
                out << r.idle << r.steps << r.floatRefused;
                for (std::uint32_t i = 0; i < s.eventCount(); ++i)
                    put (out, s.events()[i]);
            }
            for (const AnalysisItem& item : s.items)
                put (out, item);
            EXPECT_EQ (s.state, SessionState::analysed) << label;
            EXPECT_EQ (s.analyzers->footprint(), sizeof (AnalyzerSet)) << label;
        }
        EXPECT_EQ (results[0].data == results[1].data, true) << label;
    }
}
