/*
 * Pins the exact text printed for a checked mix, and the step that turns a raw session finding
 * into a printable one. Some tests fill a CheckedMix with hand-made CheckedFinding values and
 * print it to a string; others start from a session Finding, pass it through makeCheckedFinding
 * and check its fields or the printed lines. Whole outputs are compared, so a changed space,
 * column or rounding rule fails a test. The builders set fixed confidences, 0.9 for hand-made
 * values and 0.75 for session ones, which come back in the expected lines.
 */
#include "cli/CheckReport.h"
#include "cli/CheckedMix.h"
#include "core/analysis/FindingMessages.h"
#include "core/messages/MessageTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace tamblet;
using namespace tamblet::cli::check;
using vantrel::session::Finding;
using vantrel::session::FindingKind;
using vantrel::session::FindingState;

namespace
{
// kind is copied rather than moved because the title and the default words are built from it as
// well: "hum" gives "hum title" and "hum words". As the two texts differ, the expected output
// shows which of them a line was made from.
CheckedFinding found (std::string kind, std::string style, double severity, std::string words = {},
                      std::vector<FindingNumber> numbers = {}, std::vector<double> places = {})
{
    CheckedFinding f;
    f.kind = kind;
    f.name = kind + " title";
    f.state = FindingState::found;
    f.style = std::move (style);
    f.severity = severity;
    f.confidence = 0.9;
    f.words = words.empty() ? kind + " words" : words;
    f.numbers = std::move (numbers);
    f.places = std::move (places);
    return f;
}

// Words are filled in for a not-graded finding alone, since the report prints words on a "Not
// measured" line but titles in the "Not found" list.
CheckedFinding other (std::string kind, FindingState state)
{
    CheckedFinding f;
    f.kind = kind;
    f.name = kind + " title";
    f.state = state;
    f.style = "note";
    f.words = state == FindingState::notGraded ? kind + ": not measured" : "";
    return f;
}

std::string printed (const CheckedMix& mix)
{
    std::ostringstream out;
    printCheckedMix (out, mix);
    return out.str();
}

// All three instants are set whatever the count is, so for kinds that print places the count
// decides how many appear: 0 gives none, 1 gives 1:15, and 4 still gives just the three that
// exist.
Finding foundFinding (double v1 = 0.0, double v2 = 0.0, double v3 = 0.0, std::uint32_t count = 0)
{
    Finding f;
    f.state = FindingState::found;
    f.reason = vantrel::session::MeasureReason::none;
    f.findingClass = vantrel::session::config::FindingClass::warning;
    f.severity = 0.5;
    f.confidence = 0.75;
    f.value1 = v1;
    f.value2 = v2;
    f.value3 = v3;
    f.detailCount = count;
    f.instants = { 75.4, 130.0, 200.6 };
    return f;
}
} // namespace

// Style ranks before severity, so tooQuiet leads as an error with 0.1 while clipping comes last as
// a reading with 0.9. The unknown style "odd" ranks between note and reading: hum follows dualMono
// although its severity is 1.0 against 0.5. edgeSilence and alreadyLimited tie at 0.7 and keep
// their input order, which a sort that is not stable could swap.
TEST (CheckReport, FoundFindingsGoByClassThenFallingSeverityTiesInKindOrder)
{
    CheckedMix mix;
    mix.file = "mix.wav";
    mix.findings = {
        found ("clipping", "reading", 0.9), found ("dcOffset", "warning", 0.2), other ("bitsUnused", FindingState::absent),
        found ("dualMono", "note", 0.5), found ("edgeSilence", "warning", 0.7), found ("tooQuiet", "error", 0.1),
        other ("tooShort", FindingState::notGraded), found ("alreadyLimited", "warning", 0.7), other ("spectralWall", FindingState::absent),
        found ("hum", "odd", 1.0), other ("humWandered", FindingState::notGraded),
    };
    const FindingLists lists = splitFindings (mix.findings);
    std::vector<std::string> order;
    for (const CheckedFinding& f : lists.found)
        order.push_back (f.kind);
    EXPECT_EQ (order, (std::vector<std::string> { "tooQuiet", "edgeSilence", "alreadyLimited", "dcOffset", "dualMono",
                                                  "hum", "clipping" }));
    // Stops the test on a wrong size, because the next line reads index 1.
    ASSERT_EQ (lists.notMeasured.size(), 2u);
    EXPECT_EQ (lists.notMeasured[1].get().kind, "humWandered");
    ASSERT_EQ (lists.notFound.size(), 2u);

    const std::string text = printed (mix);
    // Found findings take two lines each, not-measured ones a line each, and the absent ones share
    // a single line of titles. The label is the style with a capital first letter, which is why
    // even the unknown style prints as "Odd".
    EXPECT_EQ (text, "mix.wav\n"
                     "  Error           tooQuiet words\n"
                     "                  severity 0.10, confidence 0.90\n"
                     "  Warning         edgeSilence words\n"
                     "                  severity 0.70, confidence 0.90\n"
                     "  Warning         alreadyLimited words\n"
                     "                  severity 0.70, confidence 0.90\n"
                     "  Warning         dcOffset words\n"
                     "                  severity 0.20, confidence 0.90\n"
                     "  Note            dualMono words\n"
                     "                  severity 0.50, confidence 0.90\n"
                     "  Odd             hum words\n"
                     "                  severity 1.00, confidence 0.90\n"
                     "  Reading         clipping words\n"
                     "                  severity 0.90, confidence 0.90\n"
                     "  Not measured    tooShort: not measured\n"
                     "  Not measured    humWandered: not measured\n"
                     "  Not found       bitsUnused title, spectralWall title\n");
}

// True peak and LRA are left unset and show as a dash without a unit, while the line keeps its
// four readings. "Found nothing" appears because the findings were examined and none was found.
TEST (CheckReport, ACleanMixAndAFailedOne)
{
    LoudnessReport loudness;
    loudness.integratedLufs = -23.04;
    loudness.plrDb = 5.0;
    CheckedMix clean;
    clean.file = "clean.wav";
    clean.loudness = loudness;
    clean.findings = { other ("clipping", FindingState::absent), other ("hum", FindingState::absent) };
    EXPECT_EQ (printed (clean), "clean.wav\n"
                                "  Loudness        -23.0 LUFS, true peak \xE2\x80\x94, LRA \xE2\x80\x94, PLR 5.0 dB\n"
                                "  Hint            Looks like an unmastered mix: it is at -23.0 LUFS.\n"
                                "  Found           nothing\n"
                                "  Not found       clipping title, hum title\n");

    // The copy keeps the loudness and the absent findings, so the expected text shows that a
    // failure replaces the finding lines but not the loudness and hint. The line break in the file
    // name must come out as a backslash and an n, or one name would spread over two lines.
    CheckedMix failed = clean;
    failed.file = "failed\nname.wav";
    failed.failure = "cancelled";
    EXPECT_EQ (printed (failed), "failed\\nname.wav\n"
                                 "  Loudness        -23.0 LUFS, true peak \xE2\x80\x94, LRA \xE2\x80\x94, PLR 5.0 dB\n"
                                "  Hint            Looks like an unmastered mix: it is at -23.0 LUFS.\n"
                                 "  Failed          cancelled\n");

    // The meters could not measure it, the session could analyse it.
    CheckedMix unmeasured;
    // Without a loudness report there is neither a loudness line nor a hint, and with no absent
    // findings the "Not found" line is dropped too.
    unmeasured.file = "long.wav";
    unmeasured.findings = { found ("dualMono", "note", 0.25) };
    EXPECT_EQ (printed (unmeasured), "long.wav\n"
                                     "  Note            dualMono words\n"
                                     "                  severity 0.25, confidence 0.90\n");
}

TEST (CheckReport, NumberAndClockTexts)
{
    // The unit picks the format: a share is multiplied by 100 and given two decimals with a
    // percent sign (0.01 becomes 1.00 %), full scale gets four decimals, Hz one. A number without
    // a unit drops a zero fraction, so 40.0 prints as 40 but -0.5 keeps its decimal.
    const struct { FindingNumber number; std::string text; } numbers[] = {
        { { "MIDI note", "", 40.0 }, "MIDI note 40" },
        { { "correlation", "", -0.5 }, "correlation -0.5" },
        { { "clipped share", "share", 0.01 }, "clipped share 1.00 %" },
        { { "left", "of full scale", -0.15 }, "left -0.1500 of full scale" },
        { { "cutoff", "Hz", 16012.34 }, "cutoff 16012.3 Hz" },
        { { "clips", "", 0.0 }, "clips 0" },
    };
    for (const auto& n : numbers)
        EXPECT_EQ (numberText (n.number), n.text);

    // Seconds are rounded before they are split into minutes, so 59.5 gives 1:00 and not 0:60.
    // Halves go to the even second: 2.5 gives 0:02 and 3.5 gives 0:04. Minutes run past 60 without
    // hours, negative and NaN times count as zero, and infinity shows a dash.
    const struct { double seconds; std::string text; } clocks[] = {
        { 2.5, "0:02" }, { 3.5, "0:04" }, { 3660.0, "61:00" }, { 7.0, "0:07" }, { 75.4, "1:15" }, { 59.5, "1:00" },
        { -3.0, "0:00" }, { std::nan (""), "0:00" }, { std::numeric_limits<double>::infinity(), "\xE2\x80\x94" },
    };
    for (const auto& c : clocks)
        EXPECT_EQ (clockText (c.seconds), c.text) << c.seconds;

    EXPECT_EQ (readingWithUnit (std::nullopt, "LUFS"), "\xE2\x80\x94");
    LoudnessReport infinite;
    // Rounds up to two digits before the point, -9.96 to -10.0. The infinite peak and PLR show the
    // same dash as an unset reading, again without a unit.
    infinite.integratedLufs = -9.96;
    infinite.truePeakDbtp = std::numeric_limits<double>::infinity();
    infinite.lraLu = 4.0;
    infinite.plrDb = std::numeric_limits<double>::infinity();
    EXPECT_EQ (loudnessLine (infinite), "-10.0 LUFS, true peak \xE2\x80\x94, LRA 4.0 LU, PLR \xE2\x80\x94");
    // Rounding to one decimal reaches zero here, and the minus sign must go with it: "0.0 dB", not
    // "-0.0 dB".
    EXPECT_EQ (readingWithUnit (-0.04, "dB"), "0.0 dB");
    // -1.25 is exact in binary, so this is a true tie, and it goes to the even digit.
    EXPECT_EQ (fixedText (-1.25, 1), "-1.2");
}

TEST (CheckReport, DetailLinesOfFoundFindings)
{
    // For dcOffset the count changes the numbers instead of adding places: 2 prints the largest,
    // left and right offsets, 1 prints the first value alone as "offset". Clipping with a count of
    // 0 drops the "at" part but keeps its zero numbers.
    const struct { FindingKind kind; Finding finding; std::string detail; } cases[] = {
        { FindingKind::dualMono, foundFinding(), "severity 0.50, confidence 0.75" },
        { FindingKind::clipping, foundFinding (10, 2.5, 0.0001, 4),
          "clips 10, per minute 2.5 /min, clipped share 0.01 %; at 1:15, 2:10, 3:21; severity 0.50, confidence 0.75" },
        { FindingKind::clipping, foundFinding (0, 0, 0, 0),
          "clips 0, per minute 0.0 /min, clipped share 0.00 %; severity 0.50, confidence 0.75" },
        { FindingKind::dcOffset, foundFinding (0.15, 0.02, -0.15, 2),
          "largest offset 0.1500 of full scale, left 0.0200 of full scale, right -0.1500 of full scale; "
          "severity 0.50, confidence 0.75" },
        { FindingKind::dcOffset, foundFinding (0.1, 0.02, -0.15, 1),
          "offset 0.1000 of full scale; severity 0.50, confidence 0.75" },
        { FindingKind::sibilance, foundFinding (3.04, 12, -1.5, 1),
          "excess 3.0 dB, bursts per minute 12.0 /min, band against ceiling -1.5 dB; at 1:15; severity 0.50, "
          "confidence 0.75" },
        { FindingKind::loudestLowNote, foundFinding (40, 82.41), "MIDI note 40, frequency 82.4 Hz; severity 0.50, confidence 0.75" },
        { FindingKind::polarity, foundFinding (-0.5, 0.6), "correlation -0.5, raw side share 60.00 %; severity 0.50, confidence 0.75" },
    };
    // The words are taken from the converted finding and only checked for not being empty, so
    // rewording a message leaves this test alone; the detail line is compared in full.
    for (const auto& c : cases)
    {
        const CheckedFinding checked = makeCheckedFinding (c.kind, c.finding);
        EXPECT_EQ (checked.state, FindingState::found);
        EXPECT_EQ (checked.style, "warning");
        EXPECT_FALSE (checked.words.empty());
        CheckedMix mix;
        mix.file = "a.wav";
        mix.findings = { checked };
        const std::string text = printed (mix);
        EXPECT_EQ (text, "a.wav\n  Warning         " + checked.words + "\n                  " + c.detail + "\n")
            << checked.kind;
    }
}

TEST (CheckedFinding, StatesStylesTitlesAndStages)
{
    // Walks the kinds by index, which relies on the enumerators running from 0 in the same order
    // as findingKindNames.
    for (std::size_t k = 0; k < vantrel::session::findingKindCount; ++k)
    {
        const auto kind = static_cast<FindingKind> (k);
        const std::string key (vantrel::session::findingKindNames[k]);
        Finding absent;
        absent.state = FindingState::absent;
        absent.reason = vantrel::session::MeasureReason::none;
        const CheckedFinding a = makeCheckedFinding (kind, absent);
        EXPECT_EQ (a.kind, key);
        EXPECT_EQ (a.state, FindingState::absent);
        EXPECT_EQ (a.words, "");
        EXPECT_TRUE (a.numbers.empty());
        // The title is the kind's English name: the not-measured message up to its ": ".
        EXPECT_FALSE (a.name.empty());
        EXPECT_EQ (a.name.find (": "), std::string::npos);

        // A default-constructed Finding must convert to a not-measured one, with its message
        // starting with the same title that the absent finding of this kind carries.
        Finding pending;   // not graded, reason 1
        const CheckedFinding p = makeCheckedFinding (kind, pending);
        EXPECT_EQ (p.state, FindingState::notGraded);
        EXPECT_TRUE (p.words.starts_with (a.name + ": not measured")) << p.words;
        EXPECT_EQ (p.reason, vantrel::session::reasonText (1));
        EXPECT_TRUE (p.places.empty());
    }

    // The last row casts numbers that the other rows' names do not cover, to check the fallback:
    // an unknown class becomes "note" and an unknown stage "nothing".
    const struct { vantrel::session::config::FindingClass findingClass; vantrel::session::HandledBy stage; const char* style;
                   const char* handledBy; } styles[] = {
        { vantrel::session::config::FindingClass::error, vantrel::session::HandledBy::hpf, "error", "hpf" },
        { vantrel::session::config::FindingClass::warning, vantrel::session::HandledBy::monoBass, "warning", "monoBass" },
        { vantrel::session::config::FindingClass::note, vantrel::session::HandledBy::person, "note", "person" },
        { vantrel::session::config::FindingClass::reading, vantrel::session::HandledBy::nothing, "reading", "nothing" },
        { static_cast<vantrel::session::config::FindingClass> (9), static_cast<vantrel::session::HandledBy> (7), "note", "nothing" },
    };
    for (const auto& s : styles)
    {
        Finding f = foundFinding (0.1);
        f.findingClass = s.findingClass;
        f.handledBy = s.stage;
        f.handled = true;
        const CheckedFinding c = makeCheckedFinding (FindingKind::infraLow, f);
        EXPECT_EQ (c.style, s.style);
        EXPECT_EQ (c.handledBy, s.handledBy);
        EXPECT_TRUE (c.handled);
        // 0.75 and 0.5 are exact in binary, so plain equality works for these doubles.
        EXPECT_EQ (c.confidence, 0.75);
        EXPECT_EQ (c.severity, 0.5);
    }
}
