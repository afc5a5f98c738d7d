/*
 * Pins the way from recorded readings through grading to the sentence a person reads. The MixCheck
 * tests start from SourceItems, run gradeFindings and turn the findings into messages with
 * findingMessage or findingMessages; the FindingMessages tests build Finding values by hand and so
 * reach branches without needing readings for them. A message holds an id and arguments, and
 * renderMessage makes text of it in one language, so a test can fix the id, the arguments or the
 * whole English sentence. The last test runs a broad grid of findings against the catalogue rows
 * in each language and counts the different ids that come out.
 */
#include "core/analysis/FindingGrading.h"
#include "core/analysis/FindingMessages.h"
#include "core/messages/MessageCatalogue.h"
#include "core/messages/MessageRow.h"
#include "core/messages/MessageWriter.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vantrel::session;
using vantrel::session::testing::SourceItems;

namespace
{
using config::FindingClass;

// Languages are plain indices from 0 to catalogueLanguageCount - 1.
constexpr std::uint8_t english = 0;

std::string inEnglish (const EngineMessage& message)
{
    return renderMessage (message, english);
}

// Six columns a clipped run, its first frame first.
std::vector<double> clipRows (std::initializer_list<double> startSeconds)
{
    // The starts are given in seconds but stored as frames at 48000 Hz, so 0.2 s becomes 9600. A
    // test that graded these rows at another sample rate would get other instants.
    std::vector<double> rows;
    for (const double s : startSeconds)
        rows.insert (rows.end(), { s * 48000, 0, 0, 0, 0, 0 });
    return rows;
}

// A bursts item of 10 ms hops whose mid bursts are centred, 15 dB above their baseline and at
// `shareDb` over the dome.
void centredBursts (SourceItems& items, int count, double eligibleHops, double shareDb)
{
    // Rate and share both follow from the arguments. A hop of 480 samples at 48000 Hz lasts 10 ms,
    // so 3000 eligible hops are 30 s and 10 bursts make 20 a minute; 800 hops are 8 s and 2 bursts
    // make 15 a minute.
    std::vector<double> rows;
    for (int i = 0; i < count; ++i)
    {
        std::vector<double> row (16, 0.0);
        // Bursts start at 1 s, 2 s, 3 s and so on, as frames. They all stand equally high over
        // their baseline, so a message that names the loudest three is expected to name the
        // earliest three.
        row[2] = (1.0 + i) * 48000;
        // Scaled from the domeShare of 0.1 recorded below, so that ten times the logarithm of the
        // ratio gives shareDb back: -1.25 dB makes about 0.075. The two values have to change
        // together.
        row[3] = 0.1 * std::pow (10.0, shareDb / 10.0);
        row[5] = 15.0;
        row[6] = 1.0;
        row[8] = 8;
        rows.insert (rows.end(), row.begin(), row.end());
    }
    items.reading (AnalysisKind::stereoBursts, "sampleRate", 48000)
        .reading (AnalysisKind::stereoBursts, "hopSamples", 480, 0)
        .reading (AnalysisKind::stereoBursts, "eligibleHops", eligibleHops, 0)
        .reading (AnalysisKind::stereoBursts, "burstHops", 50, 0)
        .reading (AnalysisKind::stereoBursts, "domeShare", 0.1)
        .reading (AnalysisKind::stereoBursts, "sideAbsent", 1)
        .array (AnalysisKind::stereoBursts, "midEvents", 16, rows);
}

// The cutoff and its fraction of Nyquist are separate readings, and nothing here derives one from
// the other. A caller must keep them in step: at 48000 Hz, 18000 Hz is 0.75 of 24000 Hz. The
// message prints the cutoff, while the expected severity is worked out from the fraction.
void wall (SourceItems& items, double cutoffHz, double fraction, double dropDb)
{
    items.reading (AnalysisKind::forensics, "wall.valid", 1)
        .reading (AnalysisKind::forensics, "wall.cutoffHz", cutoffHz)
        .reading (AnalysisKind::forensics, "wall.dropDb", dropDb)
        .reading (AnalysisKind::forensics, "wall.cutoffFractionOfNyquist", fraction);
}

// Only channel 0 gets hum readings, so these items belong with a context of one channel. The
// tone's power of 1e-6 against a programme of 1e-2 is a ratio of 1e-4, or -40 dB, which the test
// of the numbers expects in value3.
void monoHum (SourceItems& items, double prominenceDb)
{
    items.reading (AnalysisKind::hum, "reason", 0, 0)
        .reading (AnalysisKind::hum, "prominenceDb", prominenceDb, 0)
        .reading (AnalysisKind::hum, "fundamentalHz", 50, 0)
        .reading (AnalysisKind::hum, "tonePower", 1e-6, 0)
        .reading (AnalysisKind::traces, "programmeMeanSquare", 1e-2);
}

// The sample rate is not part of it, because the test loop passes 48000 for each case. An empty
// initialiser means ten minutes of stereo, which makes clip rates easy to read: 100 runs are 10 a
// minute. Of { 1 } only the channels change, and { 2, 475200 } is 9.9 s.
struct Format
{
    std::uint32_t channels = 2;
    std::uint64_t frames = 48000ull * 600;
};

// One row of the decision table: record fills fresh items, format sets the length and channels,
// and the rest is what grading and messages must give for the one kind named. The other kinds
// graded from the same items are not looked at.
struct Graded
{
    const char* what;
    std::function<void (SourceItems&)> record;
    Format format;
    FindingKind kind;
    FindingState state;
    FindingClass findingClass;
    double confidence;
    double severity;
    std::uint16_t messageId; // 0: no message
    std::string english;     // the whole sentence, or empty when the row pins only the id
};

// The expected fractions are left unreduced, so the ramp behind them can be read off. A DC offset
// of 0.005 on a ramp from 0.001 to 0.01 gives 0.004 / 0.009 = 4 / 9. A wall at 0.75 of Nyquist
// loses 0.25 of the band, and (0.25 - 0.12) / 0.38 is its place on a ramp from 0.12 to 0.5.
const std::vector<Graded>& gradedCases()
{
    // Built once, on the first call, and handed out by reference. The pairs of rows stand on both
    // sides of a bound: 9.9 s and 10 s, -40 and -47.5 LUFS, 9.99 and 10 clips a minute. The 999
    // clips need a source of 6000 s, or 100 minutes, to come out at 9.99.
    static const std::vector<Graded> cases {
        { "dc offset +0.02 / -0.15",
          [] (SourceItems& s) { s.reading (AnalysisKind::clipRuns, "dcOffset", 0.02, 0).reading (AnalysisKind::clipRuns, "dcOffset", -0.15, 1); },
          {}, FindingKind::dcOffset, FindingState::found, FindingClass::error, 1.0, 1.0, 447,
          "The source has a DC offset: L 0.0200, R \u22120.1500." },
        { "dc offset +0.005 / -0.001",
          [] (SourceItems& s) { s.reading (AnalysisKind::clipRuns, "dcOffset", 0.005, 0).reading (AnalysisKind::clipRuns, "dcOffset", -0.001, 1); },
          {}, FindingKind::dcOffset, FindingState::found, FindingClass::note, 1.0, 4.0 / 9.0, 446,
          "A DC offset: L 0.0050, R \u22120.0010; the master's high-pass will remove it \u2014 but the mix chain is worth checking." },
        { "too quiet at -60 LUFS", [] (SourceItems& s) { s.reading (AnalysisKind::loudness, "integratedLufs", -60.0); },
          {}, FindingKind::tooQuiet, FindingState::found, FindingClass::warning, 1.0, 1.0, 415,
          "The source is very quiet (\u221260.0\u00a0LUFS); the gain and ceiling fallback applies." },
        { "too quiet at -47.5 LUFS", [] (SourceItems& s) { s.reading (AnalysisKind::loudness, "integratedLufs", -47.5); },
          {}, FindingKind::tooQuiet, FindingState::found, FindingClass::warning, 1.0, 0.5, 414,
          "The source is quiet (\u221247.5\u00a0LUFS). Please check the mix or export." },
        { "not too quiet at -40 LUFS", [] (SourceItems& s) { s.reading (AnalysisKind::loudness, "integratedLufs", -40.0); },
          {}, FindingKind::tooQuiet, FindingState::absent, FindingClass::warning, 0.0, 0.0, 0, "" },
        { "9.9 s is too short", [] (SourceItems&) {}, { 2, 475200 }, FindingKind::tooShort, FindingState::found,
          FindingClass::note, 1.0, 0.0, 426, "The recording is short (9.9\u00a0s): under 10\u00a0s the lowest note is not sought." },
        { "10 s is not too short", [] (SourceItems&) {}, { 2, 480000 }, FindingKind::tooShort, FindingState::absent,
          FindingClass::note, 0.0, 0.0, 0, "" },
        { "clip runs at 0.2, 0.7, 1.5 and 9 s",
          [] (SourceItems& s) { s.reading (AnalysisKind::clipRuns, "runCount", 4).array (AnalysisKind::clipRuns, "clips", 6, clipRows ({ 0.2, 0.7, 1.5, 9.0 })); },
          {}, FindingKind::clipping, FindingState::found, FindingClass::error, 1.0, 0.0, 422,
          "Clips in the source: 4; the first at 0\u00a0s, 2\u00a0s and 9\u00a0s." },
        { "10 clips a minute",
          [] (SourceItems& s) { s.reading (AnalysisKind::clipRuns, "runCount", 100).array (AnalysisKind::clipRuns, "clips", 6, clipRows ({ 1.0, 3.0 })); },
          {}, FindingKind::clipping, FindingState::found, FindingClass::error, 1.0, 0.0, 423,
          "The source is clipped: 100 clips, 10.0 a minute. A peak clipper would add distortion; this is cured in the mix." },
        { "9.99 clips a minute with two instants",
          [] (SourceItems& s) { s.reading (AnalysisKind::clipRuns, "runCount", 999).array (AnalysisKind::clipRuns, "clips", 6, clipRows ({ 3.0, 5.4 })); },
          { 2, 48000ull * 6000 }, FindingKind::clipping, FindingState::found, FindingClass::error, 1.0, 0.0, 421,
          "Clips in the source: 999 \u2014 at 3\u00a0s and 5\u00a0s; it looks like an edit." },
        { "a wall at 0.75 of Nyquist, 36 dB deep", [] (SourceItems& s) { wall (s, 18000, 0.75, 36); },
          {}, FindingKind::spectralWall, FindingState::found, FindingClass::warning, 0.75, (0.25 - 0.12) / 0.38, 443,
          "The source seems to have gone through mp3/AAC (the top is cut at 18.0\u00a0kHz) \u2014 please master from a lossless source." },
        { "a wall 28 dB deep is doubtful", [] (SourceItems& s) { wall (s, 18000, 0.75, 28); },
          {}, FindingKind::spectralWall, FindingState::found, FindingClass::warning, 0.25, (0.25 - 0.12) / 0.38, 443, "" },
        { "a wall at 16000 Hz", [] (SourceItems& s) { wall (s, 16000, 2.0 / 3.0, 48); },
          {}, FindingKind::spectralWall, FindingState::found, FindingClass::warning, 1.0, (1.0 / 3.0 - 0.12) / 0.38, 443,
          "The source seems to have gone through mp3/AAC (the top is cut at 16.0\u00a0kHz) \u2014 please master from a lossless source." },
        { "polarity -0.2 / 0.3 / 0.6",
          [] (SourceItems& s) {
              s.reading (AnalysisKind::stereo, "correlation", -0.2)
                  .reading (AnalysisKind::lowEnd120, "rawSideFraction", 0.3)
                  .reading (AnalysisKind::lowEnd120, "lowSideFraction", 0.6);
          },
          {}, FindingKind::polarity, FindingState::found, FindingClass::error, 1.0, 0.4, 418,
          "Opposite channel polarity was detected in the low frequencies." },
        // The share histogram counts -1.25 dB in its bin from -1.3 dB, so the share ramp gives 0.7 / 1.5.
        { "sibilance at 20 bursts a minute, share -1.25 dB", [] (SourceItems& s) { centredBursts (s, 10, 3000, -1.25); },
          {}, FindingKind::sibilance, FindingState::found, FindingClass::note, 0.5 * 0.7 / 1.5, 0.5, 433,
          "Sibilance: the bursts in its band stand 15.0\u00a0dB above their own baseline, 20 a minute; the loudest at 1\u00a0s, 2\u00a0s and 3\u00a0s." },
        { "sibilance at 15 bursts a minute, share -0.45 dB", [] (SourceItems& s) { centredBursts (s, 2, 800, -0.45); },
          {}, FindingKind::sibilance, FindingState::found, FindingClass::note, 0.25, 0.5, 432,
          "Sibilance: the bursts in its band stand 15.0\u00a0dB above their own baseline, 15 a minute." },
        { "mono hum at 25 dB", [] (SourceItems& s) { monoHum (s, 25.0); }, { 1 }, FindingKind::hum, FindingState::found,
          FindingClass::warning, 0.5, 1.0, 434, "Hum: a line at 50.0\u00a0Hz, 25\u00a0dB above the background." },
        { "mono hum at 9 dB", [] (SourceItems& s) { monoHum (s, 9.0); }, { 1 }, FindingKind::hum, FindingState::absent,
          FindingClass::note, 0.0, 0.0, 0, "" },
        { "silence at the edges",
          [] (SourceItems& s) {
              // 28800 samples at 48000 Hz are 0.6 s, and on a ramp from 0.5 s to 10 s that gives
              // the severity 0.1 / 9.5. Both ends are marked valid, so the end without silence is
              // reported as 0.0 s instead of being left out.
              s.reading (AnalysisKind::traces, "sampleRate", 48000)
                  .reading (AnalysisKind::traces, "leadingSilenceSamples", 28800)
                  .reading (AnalysisKind::traces, "trailingSilenceSamples", 0)
                  .reading (AnalysisKind::traces, "leadingSilenceValid", 1)
                  .reading (AnalysisKind::traces, "trailingSilenceValid", 1);
          },
          {}, FindingKind::edgeSilence, FindingState::found, FindingClass::note, 1.0, 0.1 / 9.5, 425,
          "Silence at the edges: 0.6\u00a0s at the start, 0.0\u00a0s at the end." },
    };
    return cases;
}
} // namespace

// Runs each row through grading and messages in one go, so a changed bound shows up both as a
// different number and as a different sentence. The row's text is streamed into the checks of its
// values to tell which row failed.
TEST (MixCheck, GradedFindingsAndTheirMessages)
{
    for (const Graded& k : gradedCases())
    {
        SourceItems items;
        k.record (items);
        const Findings findings = gradeFindings (items.context (k.format.channels, 48000, k.format.frames));
        const Finding& f = findingSlot (findings, k.kind);
        EXPECT_EQ (f.state, k.state) << k.what;
        EXPECT_EQ (f.findingClass, k.findingClass) << k.what;
        // A tolerance is needed because the ramps divide: a result such as 4 / 9 may differ in its
        // last bits from the quotient written in the table.
        EXPECT_NEAR (f.confidence, k.confidence, 1e-12) << k.what;
        EXPECT_NEAR (f.severity, k.severity, 1e-12) << k.what;
        // Doubt belongs to found findings only. A row that is absent has a confidence of 0, below
        // the bound of 0.5, and still must not be marked.
        EXPECT_EQ (f.doubtful, k.state == FindingState::found && k.confidence < 0.5) << k.what;

        const OptionalFindingMessage m = findingMessage (k.kind, f);
        // An absent finding gives no message, and the rest of the loop is skipped for it, since
        // its id and text would mean nothing.
        EXPECT_EQ (m.present, k.messageId != 0) << k.what;
        if (! m.present)
            continue;
        EXPECT_EQ (m.message.id, k.messageId) << k.what;
        // The wall 28 dB deep leaves its sentence empty. Its confidence of 0.25 makes it doubtful,
        // yet it keeps the id 443 of the certain one.
        if (! k.english.empty())
        {
            EXPECT_EQ (inEnglish (m.message), k.english) << k.what;
        }
    }
}

// Checks values that the table can't show, because they are rounded, merged or not printed in the
// sentences.
TEST (MixCheck, TheNumbersOfTheFindingsInTheTable)
{
    SourceItems dc;
    dc.reading (AnalysisKind::clipRuns, "dcOffset", 0.02, 0).reading (AnalysisKind::clipRuns, "dcOffset", -0.15, 1);
    // The larger offset by magnitude, without its sign: -0.15 wins over 0.02 and is kept as 0.15.
    // The sentence still shows each channel with its own sign.
    EXPECT_EQ (findingSlot (gradeFindings (dc.context()), FindingKind::dcOffset).value1, 0.15);

    SourceItems quiet;
    quiet.reading (AnalysisKind::loudness, "integratedLufs", -60.0);
    // Works as a yes or no: 1 goes with the sentence for a very quiet source, message 415, where
    // -47.5 LUFS gives 414.
    EXPECT_EQ (findingSlot (gradeFindings (quiet.context()), FindingKind::tooQuiet).value2, 1.0);

    SourceItems clips;
    clips.reading (AnalysisKind::clipRuns, "runCount", 4).array (AnalysisKind::clipRuns, "clips", 6, clipRows ({ 0.2, 0.7, 1.5, 9.0 }));
    const Finding c = findingSlot (gradeFindings (clips.context()), FindingKind::clipping);
    // Four runs leave three instants. The run at 0.7 s, half a second after the one at 0.2 s, gets
    // no instant of its own, while the one at 1.5 s does. The count in the sentence stays 4
    // because it comes from runCount. The check must be an ASSERT, as the instants read next
    // depend on it.
    ASSERT_EQ (c.detailCount, 3u);
    // Instants keep their fractions of a second; rounding to whole seconds, which turns 0.2 into 0
    // and 1.5 into 2, happens only in the message.
    EXPECT_DOUBLE_EQ (c.instants[0], 0.2);
    EXPECT_DOUBLE_EQ (c.instants[1], 1.5);
    EXPECT_DOUBLE_EQ (c.instants[2], 9.0);

    SourceItems hum;
    monoHum (hum, 25.0);
    EXPECT_NEAR (findingSlot (gradeFindings (hum.context (1)), FindingKind::hum).value3, -40.0, 1e-12);
}

TEST (MixCheck, WithoutItemsEveryFindingSaysItIsPending)
{
    // With nothing measured, no kind may drop out in silence: each of the 17 takes a slot, and so
    // the slot index equals the number of the kind.
    const FindingMessages messages = findingMessages (gradeFindings (FindingContext {}));
    ASSERT_EQ (messages.count, findingKindCount);
    for (std::size_t k = 0; k < findingKindCount; ++k)
    {
        EXPECT_EQ (static_cast<std::size_t> (messages.slots[k].kind), k);
        EXPECT_EQ (messages.slots[k].message.id, 437);
        // Message 437 is shared by all the kinds, and its arguments tell them apart. The first is
        // the term of the kind, which lies at 61 plus its number, so these terms must stay in one
        // unbroken run in the order of the enum; tooQuiet, number 5, is 66. The second is the term
        // of the reason.
        EXPECT_EQ (messages.slots[k].message.arguments[0].termId, 61 + k);
        EXPECT_EQ (messages.slots[k].message.arguments[1].termId, 82);
    }
    EXPECT_EQ (inEnglish (messages.slots[5].message), "Too quiet: not measured \u2014 the measurement has not finished yet.");
    EXPECT_EQ (inEnglish (messages.slots[16].message), "Wandering hum: not measured \u2014 the measurement has not finished yet.");
}

TEST (MixCheck, AStoppedAnalysisNamesItsReason)
{
    SourceItems items;
    // The level is recorded but the item was stopped, so the sentence must speak of the stop and
    // not judge the -20.
    items.reading (AnalysisKind::loudness, "integratedLufs", -20.0).state (AnalysisKind::loudness, ItemState::stopped, 2);
    const OptionalFindingMessage m = findingMessage (FindingKind::tooQuiet, findingSlot (gradeFindings (items.context()), FindingKind::tooQuiet));
    ASSERT_TRUE (m.present);
    EXPECT_EQ (m.message.id, 437);
    ASSERT_EQ (m.message.count, 2);
    EXPECT_EQ (m.message.arguments[0].termId, 66) << "the term of tooQuiet in the group observation";
    EXPECT_EQ (m.message.arguments[1].termId, 83) << "cancelled";
    EXPECT_EQ (inEnglish (m.message), "Too quiet: not measured \u2014 the measurement was stopped.");
}

TEST (FindingMessages, OnlyFindingsWithAMessageTakeASlotInKindOrder)
{
    Findings findings;
    // A fresh Finding is not graded and would give a message of its own, so the slots are set to
    // absent first; what comes out later stems only from the slots changed below.
    for (Finding& f : findings.slots)
        f.state = FindingState::absent;
    EXPECT_EQ (findingMessages (findings).count, 0) << "all checked and absent";

    // Slot 13 is set before 3 and 8, which shows that the messages follow the number of the kind
    // and not the order in which the findings were filled in.
    findings.slots[13].state = FindingState::found;
    findings.slots[3].state = FindingState::found;
    findings.slots[8].state = FindingState::notGraded;
    findings.slots[8].reason = MeasureReason::cancelled;
    // A value left in a finding that was not graded must not reach the text: the expected sentence
    // names the reason and no cutoff.
    findings.slots[8].value1 = 16000;
    const FindingMessages m = findingMessages (findings);
    ASSERT_EQ (m.count, 3);
    EXPECT_EQ (m.slots[0].kind, FindingKind::dualMono);
    EXPECT_EQ (m.slots[0].message.id, 424);
    EXPECT_EQ (m.slots[1].kind, FindingKind::spectralWall);
    EXPECT_EQ (inEnglish (m.slots[1].message), "Spectral cutoff: not measured \u2014 the measurement was stopped.");
    EXPECT_EQ (m.slots[2].kind, FindingKind::polarity);
    // Slots past count keep their defaults, and the default kind is clipping, a real kind. A
    // reader who goes by the slots instead of count would take free ones for clipping findings.
    EXPECT_EQ (m.slots[3].kind, FindingKind::clipping) << "a free slot";
    EXPECT_EQ (m.slots[3].message.id, 1);
    EXPECT_EQ (m.slots[3].message.count, 0);

    Finding odd;
    // An unknown state gives no message, whereas an unknown kind ends the process, as the death
    // test shows.
    odd.state = static_cast<FindingState> (3);
    EXPECT_FALSE (findingMessage (FindingKind::hum, odd).present);
}

TEST (FindingMessages, NumbersTakeTheirUnitsAndDecimals)
{
    // Builds a found finding from its three values and its class alone. The detail count, the
    // instants and the doubt keep their defaults, so the sentences come in their form without
    // channels or times: a DC offset reads "(0.0200)" here, not "L 0.0200, R ...".
    auto found = [] (double v1, double v2, double v3, FindingClass c = FindingClass::warning) {
        Finding f;
        f.state = FindingState::found;
        f.reason = MeasureReason::none;
        f.value1 = v1;
        f.value2 = v2;
        f.value3 = v3;
        f.findingClass = c;
        return f;
    };
    struct Case
    {
        FindingKind kind;
        Finding finding;
        std::string english;
    };
    // The inputs are picked where rounding shows. Bits and notes are cut down: 17.9 becomes 17
    // bits, and note 28.9 is E1, number 28, where rounding would give F1. Levels and frequencies
    // are rounded: 8.75 prints as 8.8, 99.96 as 100.0 and 40.4 as 40. Shares become percentages,
    // 0.05 as 5.0%. A value3 of 1 makes loudestLowNote give a frequency in place of a note name.
    const Case cases[] {
        { FindingKind::bitsUnused, found (16.0, 24.0, 17.9, FindingClass::error), "A 16-bit mix \u2014 please mix it down at 17 bits." },
        { FindingKind::bitsUnused, found (1.0, 24.0, 24.0), "Somewhere in the mix chain the audio was truncated to 1 bit." },
        { FindingKind::infraLow, found (0.05, 30.0, 0.0), "A notable part of the energy lies below 30\u00a0Hz (5.0%) \u2014 the high-pass will cut it, and the mix's loudness and balance will change; please check what is there: rumble, wind, sub boom." },
        { FindingKind::infraLow, found (0.03, 30.0, 0.0, FindingClass::note), "A little energy below 30\u00a0Hz \u2014 the master's high-pass will remove it." },
        { FindingKind::wideBass, found (0.25, 120.0, 0.0), "the bass is wide (side 25%) \u2014 mono bass will gather it if it is on; on headphones it will sound narrower" },
        { FindingKind::loudestLowNote, found (28.9, 41.2, 0.0, FindingClass::reading), "Loudest bass note: E1" },
        { FindingKind::loudestLowNote, found (20.0, 25.0, 1.0, FindingClass::reading), "Loudest in the low end: low-frequency energy at 25.0\u00a0Hz" },
        { FindingKind::alreadyLimited, found (8.75, 10.5, 0.0), "The mix is already squeezed by a limiter (PLR 8.8\u00a0dB) \u2014 mastering will not bring the dynamics back; please send a version without the limiter on the bus." },
        { FindingKind::alreadyLimited, found (12.0, 10.5, 1.0), "The material is already limited: the source is clipped (PLR 12.0\u00a0dB)." },
        { FindingKind::dcOffset, found (0.02, -0.02, 0.0, FindingClass::note), "A DC offset (0.0200); the master's high-pass will remove it \u2014 but the mix chain is worth checking." },
        { FindingKind::humWandered, found (99.96, 40.4, 0.0, FindingClass::note), "Possible hum: a line near 100.0\u00a0Hz (40\u00a0dB above the background) does not hold its frequency." },
    };
    for (const Case& k : cases)
    {
        const OptionalFindingMessage m = findingMessage (k.kind, k.finding);
        ASSERT_TRUE (m.present);
        EXPECT_EQ (inEnglish (m.message), k.english);
    }

    Finding band = found (33.0, 55.0, 0.0, FindingClass::reading);
    // Doubt picks a different message here, one that ends in "unsure", while the same finding
    // without doubt uses 430. A spectral wall keeps its id in both cases, so the effect of
    // doubtful depends on the kind.
    band.doubtful = true;
    EXPECT_EQ (inEnglish (findingMessage (FindingKind::lowestLowBand, band).message), "The lowest occupied band: A1 (55.0\u00a0Hz), unsure.");
    band.doubtful = false;
    EXPECT_EQ (findingMessage (FindingKind::lowestLowBand, band).message.id, 430);
}

TEST (FindingMessages, MeasurementReasonsHaveTheirTerms)
{
    // The first ten reasons follow on from 82, but the last three lie at 144, 145 and 150, so a
    // term can't be worked out as the reason plus 81. The place in this array is the number of the
    // reason less one, as reason 0 has no term.
    const std::uint16_t expected[] { 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 144, 145, 150 };
    for (std::uint8_t reason = 1; reason <= 13; ++reason)
        EXPECT_EQ (measurementReasonTerm (reason), expected[reason - 1]) << int (reason);
}

TEST (FindingMessagesDeathTest, ABrokenBuildStops)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // 0 and 14 stand just outside the valid range of 1 to 13. Reason 0 means that nothing is
    // wrong, so there is nothing to put into a sentence.
    EXPECT_DEATH ((void) measurementReasonTerm (0), "");
    EXPECT_DEATH ((void) measurementReasonTerm (14), "");
    Finding unmeasured;
    // A finding that was not graded must carry a reason. Without one its message would have no
    // second argument, and the process stops instead of sending half a sentence.
    unmeasured.reason = MeasureReason::none;
    EXPECT_DEATH ((void) findingMessage (FindingKind::clipping, unmeasured), "");
    Finding found;
    found.state = FindingState::found;
    EXPECT_DEATH ((void) findingMessage (static_cast<FindingKind> (17), found), "");
}

// Every message a finding can give, in every branch of the decision table and for every reason of
// an unmeasured finding, fits its catalogue row and so renders in every language.
TEST (FindingMessages, EveryMessageFitsItsRowAndRenders)
{
    // Collects the findings first and checks them in one loop afterwards. There are 17 * 13 = 221
    // unmeasured ones, 17 * 64 = 1088 found ones from the grid of classes, details, flags and
    // doubt, and 3 damaged ones: 1312 in all.
    std::vector<std::pair<FindingKind, Finding>> findings;
    for (std::size_t k = 0; k < findingKindCount; ++k)
        for (std::uint8_t reason = 1; reason <= 13; ++reason)
        {
            Finding f;
            f.reason = static_cast<MeasureReason> (reason);
            findings.emplace_back (static_cast<FindingKind> (k), f);
        }
    // The grid gives each kind the same inputs, including pairs that grading may not produce, such
    // as a clipping of class note. Messages must fit their rows for these as well, since
    // findingMessage takes any Finding it is given.
    for (std::size_t k = 0; k < findingKindCount; ++k)
        for (const FindingClass c : { FindingClass::error, FindingClass::warning, FindingClass::note, FindingClass::reading })
            for (const std::uint32_t detail : { 0u, 1u, 2u, 3u })
                for (const double flag : { 0.0, 1.0 })
                    for (const bool doubtful : { false, true })
                    {
                        Finding f;
                        f.state = FindingState::found;
                        f.reason = MeasureReason::none;
                        f.findingClass = c;
                        f.detailCount = detail;
                        f.doubtful = doubtful;
                        f.value1 = 40.0;
                        // 12 lies above the rate of ten clips a minute at which the clipper counts
                        // as busy and 0 below it, so both branches for clipping are taken; for a
                        // kind that reads value2 as a yes or no, the same two numbers serve as
                        // both answers.
                        f.value2 = flag > 0.5 ? 12.0 : 0.0; // a clip rate on either side of the clipper's, a yes or no
                        f.value3 = flag;
                        // The three instants are filled in whatever the detail count says, so a
                        // detail of 0 to 3 alone decides how many are used.
                        f.instants = { 1.0, 2.0, 3.0 };
                        findings.emplace_back (static_cast<FindingKind> (k), f);
                    }
    // These kinds print whole numbers or a note name made from a double. Converting NaN or -1e300
    // straight to an integer is undefined in C++, so these values check that a message still comes
    // out and fits its row.
    for (const FindingKind kind : { FindingKind::clipping, FindingKind::bitsUnused, FindingKind::loudestLowNote })
    {
        Finding damaged;
        damaged.state = FindingState::found;
        damaged.value1 = std::numeric_limits<double>::quiet_NaN();
        damaged.value3 = -1e300;
        findings.emplace_back (kind, damaged);
    }

    std::vector<std::uint16_t> ids;
    for (const auto& [kind, finding] : findings)
    {
        const OptionalFindingMessage m = findingMessage (kind, finding);
        // The list holds only unmeasured and found findings, no absent ones, so each must give a
        // message. Stopping at the first that does not also keeps the lookup of the row from using
        // a meaningless id.
        ASSERT_TRUE (m.present);
        const MessageRow* row = findMessageRow (m.message.id);
        ASSERT_NE (row, nullptr) << m.message.id;
        // Compares the arguments of the message with what the row declares. A mismatch would show
        // up in the languages below only as an empty text, without saying which row is at fault.
        EXPECT_TRUE (m.message.matchesRow (*row)) << m.message.id << " " << row->key;
        for (std::uint8_t language = 0; language < catalogueLanguageCount; ++language)
            EXPECT_FALSE (renderMessage (m.message, language).empty()) << m.message.id << " in " << int (language);
        if (std::find (ids.begin(), ids.end(), m.message.id) == ids.end())
            ids.push_back (m.message.id);
    }
    // Guards the grid itself. If a branch could no longer be reached, or two branches came to
    // share an id, the checks above would still pass but this count would drop. A new message for
    // a found finding raises it, provided the grid holds a finding that leads there.
    EXPECT_EQ (ids.size(), 32u) << "437 and the 31 messages of found findings";
}
