/*
 * Checks that a SessionReport is a self-contained picture of a Session, taken at whatever stage
 * the session has reached. The values of a report are copied into plain containers, the session is
 * destroyed, and the report is read again to show that nothing in it leaned on the session.
 * Further cases follow the report's state from no source to analysed and check target notes, the
 * count of hand values, the limit on verdict notes and the report's size in bytes. The last case
 * compares the settings shown with the ones the run will use, which may differ from those stored.
 * destroySessionReport empties a report, after which its lists can still be read.
 */
#include "WorkSources.h"

#include "core/messages/MessageIds.h"
#include "core/session/SessionReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vantrel::session;
using namespace worksources;

namespace
{
/** What a report shows, copied out of it into plain values for a later comparison. */
struct Shown
{
    std::string targetKey;
    std::vector<std::string> readingNames;
    std::vector<double> readingValues;
    std::vector<int> findingStates;
    std::vector<std::uint16_t> findingMessageIds;
    std::vector<std::uint16_t> columnIds;
    std::vector<double> columnNumbers;
    std::vector<double> curve;
    double integratedLufs = 0.0;
};

// Readings of all items go into one flat list in item order, and the curves into one list of hz
// and db pairs, A before B. Plain vectors then compare with ==, and a changed order shows up just
// like a changed value.
Shown shownBy (const SessionReport& r)
{
    Shown s;
    s.targetKey = r.targetKey;
    for (const AnalysisItem& item : r.analysisItems())
        for (std::uint64_t i = 0; i < item.readingCount; ++i)
        {
            s.readingNames.emplace_back (item.readings[i].name);
            s.readingValues.push_back (item.readings[i].value);
        }
    for (const Finding& f : r.findings.slots)
        s.findingStates.push_back (static_cast<int> (f.state));
    // The loop goes by the count and not by the size of the slot array, so slots beyond the filled
    // ones stay out of the comparison. The summary columns are read in the same way.
    for (std::uint8_t i = 0; i < r.findingMessages.count; ++i)
        s.findingMessageIds.push_back (r.findingMessages.slots[i].message.id);
    for (std::uint8_t i = 0; i < r.summaryColumns.count; ++i)
    {
        s.columnIds.push_back (static_cast<std::uint16_t> (r.summaryColumns.slots[i].id));
        s.columnNumbers.push_back (r.summaryColumns.slots[i].message.arguments[0].number);
    }
    for (const CurvePoint& p : r.eqCurveA)
        s.curve.insert (s.curve.end(), { p.hz, p.db });
    for (const CurvePoint& p : r.eqCurveB)
        s.curve.insert (s.curve.end(), { p.hz, p.db });
    s.integratedLufs = r.integratedLufs;
    return s;
}

SessionRequest targetRequest (std::string_view key)
{
    SessionRequest r;
    r.kind = RequestKind::setTarget;
    r.targetKey = key;
    return r;
}
} // namespace

TEST (SessionReport, OutlivesItsSession)
{
    auto s = std::make_unique<Session>();
    Source source = sine (2, 2.0, 1000.0, -12.0);
    ASSERT_EQ (s->apply (loadRequest (source)).code, notRejected);
    runToEnd (*s);
    ASSERT_EQ (s->state, SessionState::analysed);

    SessionReport report = s->report();
    // The copy has to be made while the session still lives, or there would be nothing independent
    // to compare with.
    const Shown before = shownBy (report);
    EXPECT_EQ (report.analysisItems().size(), analysisKindCount);
    // Filled lists are required first, since two empty lists would also compare equal after the
    // session is gone.
    EXPECT_FALSE (before.readingNames.empty());
    EXPECT_GT (report.summaryColumns.count, 0);
    EXPECT_EQ (report.eqCurveA.size(), eqCurvePointCount);
    EXPECT_EQ (report.eqCurveB.size(), eqCurvePointCount);
    EXPECT_TRUE (std::isfinite (report.integratedLufs));
    EXPECT_EQ (report.verdictPresent, 1);
    EXPECT_EQ (report.channels, 2u);
    EXPECT_EQ (report.stopReason, MeasureReason::none);
    const ChainResolution chain = report.chain;

    // The session is freed while the report is kept. Text or lists still pointing into it would
    // now be dangling, so the second reading covers names, values, findings, columns and curves.
    s.reset();
    const Shown after = shownBy (report);
    EXPECT_EQ (after.targetKey, before.targetKey);
    EXPECT_EQ (after.readingNames, before.readingNames);
    EXPECT_EQ (after.readingValues, before.readingValues);
    EXPECT_EQ (after.findingStates, before.findingStates);
    EXPECT_EQ (after.findingMessageIds, before.findingMessageIds);
    EXPECT_EQ (after.columnIds, before.columnIds);
    EXPECT_EQ (after.columnNumbers, before.columnNumbers);
    EXPECT_EQ (after.curve, before.curve);
    // The comparison is by bytes, so a NaN matches itself, which it would not do with ==.
    EXPECT_EQ (std::memcmp (&chain, &report.chain, sizeof chain), 0);

    destroySessionReport (report);
    EXPECT_TRUE (report.analysisItems().empty());
    EXPECT_TRUE (report.eqCurveA.empty());
}

TEST (SessionReport, StatesAlongTheSessionsLife)
{
    Session s;
    SessionReport fresh = s.report();
    // 511 is 2^9 - 1, so the nine lowest stage bits are set even before there is a source.
    EXPECT_EQ (fresh.stageBits, 511u);
    EXPECT_EQ (fresh.state, SessionState::noSource);
    EXPECT_EQ (fresh.verdictPresent, 0) << "no source, no verdict";
    EXPECT_EQ (fresh.findingMessages.count, 0);
    EXPECT_EQ (fresh.summaryColumns.count, 0);
    destroySessionReport (fresh);

    Source source = sine (1, 2.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);
    EXPECT_EQ (s.report().state, SessionState::measuring);
    // The measured session is analysed between its first and its second measurement.
    int steps = 0;
    // Small steps catch the measured state before the analysis carries the session further. The
    // step count and hasWork both end the loop if the state does not change, and the assertion
    // after it then fails.
    while (s.state == SessionState::measuring && s.hasWork() && steps++ < 100000)
        s.run (1);
    ASSERT_EQ (s.state, SessionState::measured);
    SessionReport measured = s.report();
    EXPECT_EQ (measured.state, SessionState::measured);
    // Loudness can be shown as soon as the source is measured, without waiting for the analysis.
    EXPECT_EQ (measured.loudnessReady, 1);
    destroySessionReport (measured);
    runToEnd (s);
    EXPECT_EQ (s.report().state, SessionState::analysed);
}

TEST (SessionReport, TargetNotes)
{
    struct Case
    {
        const char* key;
        bool present;
        std::uint16_t id;
        std::uint8_t arguments;
    };
    // Where no note is present, the message is still expected to have id 1 and no arguments. That
    // holds for a known target without a note as well as for a key that names no target.
    const Case cases[] = {
        { "bandcamp", true, messageId::targetNoNormalisation, 0 },
        { "cdDynamic", true, messageId::targetPractice, 1 },
        { "club", true, messageId::targetPractice, 1 },
        { "youtubeMusic", true, messageId::targetMeasured, 1 },
        { "spotify", false, 1, 0 },
        { "noSuchTarget", false, 1, 0 },
        { "", false, 1, 0 },
    };
    const EngineTuning& tuning = *engineTuning();
    for (const Case& c : cases)
    {
        const MessageSlot note = targetNoteMessage (tuning, c.key);
        EXPECT_EQ (note.present != 0, c.present) << c.key;
        EXPECT_EQ (note.message.id, c.id) << c.key;
        EXPECT_EQ (note.message.count, c.arguments) << c.key;
        // The first argument is looked at just where the case promises one; it is a loudness shown
        // with one decimal.
        if (c.arguments == 1)
        {
            EXPECT_EQ (note.message.arguments[0].unit, MessageUnit::lufs) << c.key;
            EXPECT_EQ (note.message.arguments[0].decimals, 1) << c.key;
        }
    }

    // The same note has to arrive through a session. The target is accepted without a source, so
    // the note does not depend on a measurement.
    Session s;
    ASSERT_EQ (s.apply (targetRequest ("bandcamp")).code, notRejected);
    const SessionReport r = s.report();
    EXPECT_EQ (r.targetKey, "bandcamp");
    EXPECT_EQ (r.targetNote.present, 1);
    EXPECT_EQ (r.targetNote.message.id, messageId::targetNoNormalisation);
}

TEST (SessionReport, HandValuesAreCountedOneByOne)
{
    StageLayers stages;
    EXPECT_EQ (countHandValues (stages), 0u);
    stages.glue.hand.on = { 1, true };
    stages.glue.hand.ratio = { 2.0, true };
    EXPECT_EQ (countHandValues (stages), 2u) << "a hand on and a hand value of one stage are two";
    stages.bands.hand.air = { 1.0, true };
    // The value is 0, a stage switched off by hand, and it still counts: what matters is the mark
    // that it was set, not the value. Two from the glue, one from the bands and one from the
    // dither make 4.
    stages.dither.hand.on = { 0, true };
    EXPECT_EQ (countHandValues (stages), 4u);

    Session s;
    s.settings.stages = stages;
    EXPECT_EQ (s.report().handValueCount, 4u);
}

TEST (SessionReport, AFifthVerdictNoteIsDropped)
{
    MasteredVerdict v;
    // Ids 601 to 605 are offered in order. The first two fill notes, the next two fill moreNotes,
    // and 605 finds no place, so neither count goes past 2.
    for (std::uint16_t id = 1; id <= 5; ++id)
        appendVerdictNote (v, makeMessage (static_cast<std::uint16_t> (600 + id)));
    EXPECT_EQ (v.noteCount, 2);
    EXPECT_EQ (v.moreNoteCount, 2);
    EXPECT_EQ (v.notes[0].id, 601);
    EXPECT_EQ (v.notes[1].id, 602);
    EXPECT_EQ (v.moreNotes[0].id, 603);
    EXPECT_EQ (v.moreNotes[1].id, 604);
}

TEST (SessionReport, SourceIdTempoAndItemsWithoutArrays)
{
    Session s;
    EXPECT_EQ (s.report().sourceId, 0u);
    Source source = sine (2, 2.0);
    const SessionResult loaded = s.apply (loadRequest (source));
    ASSERT_EQ (loaded.code, notRejected);
    // Before a load the report shows source id 0, so the id must be nonzero for the later
    // comparison to mean anything.
    ASSERT_NE (loaded.id, 0u);
    runToEnd (s);
    ASSERT_EQ (s.state, SessionState::analysed);

    SessionReport r = s.report();
    EXPECT_EQ (r.sourceId, loaded.id) << "the id outlives the analysis run it named";
    // The expected tempo is worked out from the session's own tempo item. The report must agree
    // field by field, and found must be true so that the match is not between two empty results.
    const TempoChoice tempo = compressorTempo (*engineTuning(), s.item (AnalysisKind::tempo));
    EXPECT_TRUE (r.tempo.found);
    EXPECT_EQ (r.tempo.found, tempo.found);
    EXPECT_EQ (r.tempo.detected, tempo.detected);
    EXPECT_EQ (r.tempo.bpm, tempo.bpm);
    EXPECT_EQ (r.tempo.reason, static_cast<MeasureReason> (tempo.reason));

    // The readings are kept, the arrays stay with the session.
    std::uint64_t readings = 0;
    for (const AnalysisItem& item : r.analysisItems())
    {
        EXPECT_EQ (item.arrayCount, 0u) << static_cast<int> (item.kind);
        EXPECT_EQ (item.arrays, nullptr);
        readings += item.readingCount;
    }
    EXPECT_GT (readings, 0u);

    // The list bytes, worked out from the lists themselves.
    const std::span<const AnalysisItem> items = r.analysisItems();
    // The sum takes in the text of the target key and source name, two curves, the machine
    // differences, the items and their readings. The names of the readings are added below by
    // length, without a terminator. A new list in the report needs its share here too.
    std::uint64_t expected = r.targetKey.size() + r.sourceName.size() + 2 * eqCurvePointCount * sizeof (CurvePoint)
                           + r.machineDifferences.size() * sizeof (MachineDifference) + analysisKindCount * sizeof (AnalysisItem)
                           + readings * sizeof (Observation);
    for (const AnalysisItem& item : items)
        for (std::uint64_t i = 0; i < item.readingCount; ++i)
            expected += item.readings[i].name.size();
    EXPECT_EQ (reportBytes (r), expected);
    destroySessionReport (r);
    // Once destroyed, the report has no list or text left to count.
    EXPECT_EQ (reportBytes (r), 0u);
}

TEST (SessionReport, SettingsShowTheGlueAndSaturationTheRunWillUse)
{
    Session s;
    Source source = sine (2, 2.0);
    ASSERT_EQ (s.apply (loadRequest (source)).code, notRejected);

    // Before the analysis is in place the settings are copied as they are.
    s.settings.stages.glue.machine.ratio = 1.25;
    EXPECT_EQ (s.report().settings.stages.glue.machine.ratio, 1.25);

    runToEnd (s);
    ASSERT_TRUE (s.sourceAnalysisDone);
    // run is a reference and follows later changes to the session's machine glue, while machine
    // below is a copy taken before the edits. The fallbacks further down need those earlier
    // values.
    const GlueParams& run = s.machineGlue;
    ASSERT_TRUE (run.ratio.present);
    const SessionSettings machine = s.settings;

    // A hand-ticked glue without depth and saturation without drive take the "whenTicked" amounts.
    s.settings.stages.glue.hand.on = { 1, true };
    s.settings.stages.glue.machine.upToDb = 0.0;
    s.settings.stages.saturation.hand.on = { 1, true };
    s.settings.stages.saturation.machine.drive = 0.0;
    // The knee is marked present but holds a NaN, so the report cannot simply copy it and has to
    // show 0.
    s.machineGlue.kneeDb = { std::numeric_limits<double>::quiet_NaN(), true };
    const SessionReport r = s.report();
    const GlueValues& glue = r.settings.stages.glue.machine;
    EXPECT_EQ (glue.ratio, run.ratio.value);
    // A value the run has worked out goes before the stored setting. Where the run has none, the
    // stored one is shown, and the threshold follows the same rule.
    EXPECT_EQ (glue.attackMs, run.attackMs.present ? run.attackMs.value : machine.stages.glue.machine.attackMs);
    // The release shown is the one the run really uses, read from releaseUsedMs.
    EXPECT_EQ (glue.releaseMs, run.releaseUsedMs.value);
    EXPECT_EQ (glue.thresholdDb, run.thresholdDb.present ? run.thresholdDb.value : machine.stages.glue.machine.thresholdDb);
    EXPECT_EQ (glue.kneeDb, 0.0) << "a NaN is shown as 0";
    const NodeRef& tuning = engineTuning()->tuning;
    // The stored depth is 0.0 and no depth is set by hand, so the amount comes from the tuning.
    // The check that it is above 0 makes sure that the stored zero was replaced.
    EXPECT_EQ (glue.upToDb, tuning.child ("glue").child ("whenTicked").number());
    EXPECT_EQ (r.settings.stages.saturation.machine.drive, tuning.child ("saturation").child ("whenTicked").number());
    EXPECT_GT (glue.upToDb, 0.0);
    EXPECT_EQ (s.settings.stages.glue.machine.upToDb, 0.0) << "the session's own settings stay";

    // With a depth of its own the ticked glue keeps it.
    s.settings.stages.glue.hand.upToDb = { 4.0, true };
    // The hand depth of 4.0 sits in its own layer, so the machine layer is left at 0.0 and the
    // amount from the tuning is not filled in.
    EXPECT_EQ (s.report().settings.stages.glue.machine.upToDb, 0.0);
}
