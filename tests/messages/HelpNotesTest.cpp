/*
 * Builds one fully measured master and checks the help notes made from it, then changes a few
 * fields at a time to reach the fallbacks. The notes come either from allNotes(), where a note's
 * index is its kind minus one, or from the single-note methods. A note's detail is one string with
 * line feeds, which linesOf splits so that the tests can count and compare lines. The wording also
 * depends on the message language and the text provider, which are set through free functions and
 * outlive a HelpNotes object, so the fixture puts them back after each test.
 */
#include "core/messages/HelpNotes.h"

#include "core/messages/CoreTexts.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageLanguage.h"
#include "core/messages/MessageTexts.h"
#include "support/MasterMessageSamples.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vantrel::session;
using samples::stored;
using samples::storedAll;

namespace
{
// No-break space, used between a number and its unit; a plain space in an expected string would
// not compare equal.
const std::string nb = "\xC2\xA0";
const std::string dash = "\xE2\x80\x94";
const std::string dot = " \xC2\xB7 ";
// Stands for a reading that was stored but is not finite; the tests expect it to be treated like
// an absent one, apart from the rule4 limiter amount, which becomes 0.0.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Status 0 with the measured flag set; the value is the one the note rounds and prints.
NoteReading valid (double v)
{
    return { 0, v, true };
}

// The status selects the sentence from reasonText, so tests compare against reasonText with the
// same number instead of repeating its wording.
NoteReading missing (std::uint8_t status)
{
    return { status, 0.0, false };
}

std::vector<std::string> linesOf (const HelpNote& note)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    // An empty detail means no lines at all. Without this return the loop would yield one empty
    // string, and a size check could not tell "no detail" from "one blank line".
    if (note.detail.empty())
        return lines;
    for (;;)
    {
        const std::size_t at = note.detail.find ('\n', from);
        // On the last line at is npos, and npos - from is still at least as long as the rest, so
        // substr stops at the end of the text.
        lines.push_back (note.detail.substr (from, at - from));
        if (at == std::string::npos)
            return lines;
        from = at + 1;
    }
}

// A measured master of a plain max-mode target, with every reading present.
HelpNotes measuredMaster()
{
    HelpNotes n;
    n.targetName = "Spotify";
    n.targetCeiling = -1.0;
    n.coreVersion = "v0.25.0";
    n.sampleRate = 44100.0;
    n.bitDepth = 16;
    n.channels = 2;
    n.elapsed = 12.34;
    MasterResults& m = n.master;
    m.passDataPresent = true;
    m.passCount = 12;
    // Filled by position, so a change in the member order changes what the tests feed in. The
    // values come back in the notes: 6.2 as the LRA, 3.25 as the applied gain and the closing 1 as
    // the "+ 1" in "Passes: 12 + 1".
    m.block = { -14.0, -1.0, -14.04, -1.06, 6.2, 12.96, 3.25, 0, 0, 1 };
    m.costsMeasured = true;
    // The order is low, low-mid, high-mid, high, as the band line of the impact note shows.
    m.costs.bands = { valid (0.3), valid (0.2), valid (0.1), valid (0.4) };
    m.costs.impact = valid (0.32);
    m.costs.shape = valid (0.8);
    m.costs.pumping = valid (0.5);
    m.costs.limiterMedian = valid (1.2);
    m.costs.limiterP95 = valid (2.46);
    m.costs.limiterActive = valid (0.25);
    m.costs.activeShare = valid (0.9);
    // A zero-based index into sections, so the largest shift is the second entry below.
    m.costs.worstSection = 1;
    m.costs.worstNamed = true;
    m.costs.outputRate = 44100;
    // Start and end are sample positions at outputRate: 441000 / 44100 is 10 s and 5512500 / 44100
    // is 125 s, which the shape note prints as 0:10 to 2:05. The last member marks a compared
    // section; two of the three have it, hence "Sections compared: 2".
    m.costs.sections = { { 0, 441000, 0.2, 1 }, { 441000, 5512500, 1.26, 1 }, { 5512500, 6000000, 0.1, 0 } };
    // A known crest at 44100 with the flag off leads to the "delivered master" wording in the
    // impact note.
    m.crest = { CrestState::known, 44100, false };
    n.groups = groupMessages (storedAll ({ messageId::masterLandingSolved, messageId::masterHintPeaks,
                                           messageId::masterCostShape, messageId::masterCostCrest,
                                           messageId::masterCostPumping, messageId::masterCostK2Deferred,
                                           messageId::masterLraChange }));
    n.chain.used = 2;
    n.chain.lines = { "HPF: off", "EQ: on", "Mono bass: off", "Glue: off", "Saturation: off",
                      "Limiter: ceiling \xE2\x88\x92" "1.0" + nb + "dBTP", "Dither: off" };
    return n;
}

// Gives the text of one message in the language set at the time of the call. at(0) throws if no
// text comes back, where an index would read past the end.
std::string texts (std::uint16_t id)
{
    const StoredMessage s = stored (id);
    return messageTexts (std::span<const StoredMessage> (&s, 1)).at (0);
}

// TearDown also runs after a failed ASSERT, so a test that switched to German or installed a
// provider cannot change the wording that later tests expect.
class HelpNotesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        setTextProvider ({});
        setMessageLanguage ("en");
    }
};
} // namespace

TEST_F (HelpNotesTest, OutputFormat)
{
    EXPECT_EQ (outputFormatText (44100, 16, 2), "44.1" + nb + "kHz" + dot + "16-bit" + dot + "2 ch");
    // A depth of zero or below is left out together with its separator, whereas a rate that is not
    // a number keeps its place as a dash.
    EXPECT_EQ (outputFormatText (48000, 0, 1), "48" + nb + "kHz" + dot + "1 ch");
    EXPECT_EQ (outputFormatText (96000, -4, 6), "96" + nb + "kHz" + dot + "6 ch");
    EXPECT_EQ (outputFormatText (notANumber, 24, 2), dash + dot + "24-bit" + dot + "2 ch");
}

TEST_F (HelpNotesTest, TheTwelveReadingNotesInOrder)
{
    const std::vector<HelpNote> notes = measuredMaster().allNotes();
    ASSERT_EQ (notes.size(), 12u);
    const char* labels[] = { "Target", "Ceiling", "Devices", "Format", "Integrated", "True peak", "LRA", "PLR",
                             "Gain applied", "Shape", "Limiter", "Impact" };
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].kind, i + 1);
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].label, labels[i]);
        EXPECT_FALSE (notes[static_cast<std::size_t> (i)].value.empty()) << labels[i];
        // A brace left in a value or detail would mean that a placeholder such as {0} was never
        // filled in.
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].value.find ('{'), std::string::npos);
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].detail.find ('{'), std::string::npos);
    }
    EXPECT_EQ (notes[0].value, "Spotify");
    EXPECT_EQ (notes[0].detail, "") << "a target that is not a loudness mode has no mode note";
    EXPECT_EQ (notes[1].value, "\xE2\x88\x92" "1.0" + nb + "dBTP");
    EXPECT_EQ (notes[2].value, "2/7");
    EXPECT_EQ (linesOf (notes[2]), measuredMaster().chain.lines);
    // The ceiling has one decimal in its own note and two here, beside the true peak reading.
    EXPECT_EQ (linesOf (notes[5]), (std::vector<std::string> { "Ceiling: \xE2\x88\x92" "1.00" + nb + "dBTP" }));
    EXPECT_EQ (linesOf (notes[4]).back(), "Target: \xE2\x88\x92" "14.0" + nb + "LUFS");
    EXPECT_EQ (linesOf (notes[4]).size(), 3u);
    EXPECT_EQ (notes[6].value, "6.2" + nb + "LU");
    EXPECT_EQ (linesOf (notes[6]).size(), 1u);
    EXPECT_EQ (notes[7].detail, "");
}

TEST_F (HelpNotesTest, PassesNoteWithTheCoreVersion)
{
    HelpNotes n = measuredMaster();
    const HelpNote note = n.passesNote();
    EXPECT_EQ (note.value, "+3.25" + nb + "dB");
    // The leading "v" of coreVersion is dropped, 12.34 s is rounded to 12.3, and the two pass
    // counts are printed side by side, not summed.
    EXPECT_EQ (linesOf (note), (std::vector<std::string> { "Passes: 12 + 1",
                                                          "vantrel-mastering-core 0.25.0" + dot + "12.3" + nb + "s" }));
    // Without pass data the count becomes a dash, but the gain is still read from the block. Once
    // checkPasses is 0 as well, the "+ 1" part goes too.
    n.master.passDataPresent = false;
    n.master.block.gainApplied = 1.5;
    EXPECT_EQ (linesOf (n.passesNote())[0], "Passes: " + dash + " + 1");
    EXPECT_EQ (n.passesNote().value, "+1.50" + nb + "dB");
    n.master.block.checkPasses = 0;
    EXPECT_EQ (linesOf (n.passesNote())[0], "Passes: " + dash);
    EXPECT_EQ (coreVersionText ("0.25.0"), "vantrel-mastering-core 0.25.0");
}

TEST_F (HelpNotesTest, ShapeNote)
{
    HelpNotes n = measuredMaster();
    // The temporary EngineMessage that the message is unpacked into lives until the end of the
    // full expression, so it is still there when translateEnglish reads it.
    EXPECT_EQ (linesOf (n.shiftNotes()), (std::vector<std::string> {
        translateEnglish (unpackEventMessage (stored (messageId::masterCostShape), *std::make_unique<EngineMessage>())),
        "Largest section shift: 1.3" + nb + "LU at 0:10\xE2\x80\x93" "2:05", "Sections compared: 2" }));
    EXPECT_EQ (n.shiftNotes().value, "0.8" + nb + "LU");

    // The largest shift needs a named, in-range section with a finite value and a rate.
    for (int variant = 0; variant < 4; ++variant)
    {
        HelpNotes v = measuredMaster();
        if (variant == 0)
            v.master.costs.worstNamed = false;
        // The sample has sections 0 to 2, so 3 is the first index past the end.
        if (variant == 1)
            v.master.costs.worstSection = 3;
        if (variant == 2)
            v.master.costs.outputRate = 0;
        if (variant == 3)
            v.master.costs.sections[1].value = notANumber;
        // Each variant breaks one condition and loses just the "Largest section shift" line; the
        // message and the section count stay.
        EXPECT_EQ (linesOf (v.shiftNotes()).size(), 2u) << variant;
    }

    // A missing reading replaces the message line with its reason and the value with a dash, while
    // the count line is kept even at zero.
    n.master.costs.shape = missing (3);
    n.master.costs.sections.clear();
    EXPECT_EQ (linesOf (n.shiftNotes()), (std::vector<std::string> { reasonText (3), "Sections compared: 0" }));
    EXPECT_EQ (n.shiftNotes().value, dash);
}

TEST_F (HelpNotesTest, UnmeasuredCostsSayMessage28)
{
    HelpNotes n = measuredMaster();
    n.master.costsMeasured = false;
    const std::string unmeasured = "These readings were not measured for this master.";
    const std::vector<HelpNote> notes = n.allNotes();
    // Indices 9 and 10 are Shape and Limiter. Impact, index 11, is checked apart because its first
    // line comes from the crest state, which does not depend on costsMeasured.
    for (int i : { 9, 10 })
    {
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].detail, unmeasured);
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].value, dash);
    }
    EXPECT_EQ (notes[11].detail, "Impact measured on the delivered master at 44,100" + nb + "Hz.\n" + unmeasured);
    EXPECT_EQ (notes[11].value, dash);

    n.master.rule4 = true;
    n.master.rule4LimiterAmount = notANumber;
    // Stored in the reverse of the expected order, which shows that the note arranges these
    // messages itself and does not follow the order received.
    n.groups = groupMessages (storedAll ({ messageId::rule4AsIs, messageId::rule4QuietHeld, messageId::rule4Quiet }));
    // Under rule4 the value comes from rule4LimiterAmount even though the costs are unmeasured,
    // and an amount that is not a number is shown as 0.0, not as a dash.
    EXPECT_EQ (n.limiterNotes().value, "0.0" + nb + "dB");
    EXPECT_EQ (linesOf (n.limiterNotes()), (std::vector<std::string> { texts (messageId::rule4Quiet),
                                                                       texts (messageId::rule4QuietHeld),
                                                                       texts (messageId::rule4AsIs) }));
    n.master.rule4LimiterAmount = 1.26;
    EXPECT_EQ (n.limiterNotes().value, "1.3" + nb + "dB");
}

TEST_F (HelpNotesTest, LimiterAndImpactNotes)
{
    HelpNotes n = measuredMaster();
    const std::vector<std::string> limiter = linesOf (n.limiterNotes());
    ASSERT_EQ (limiter.size(), 3u);
    EXPECT_EQ (limiter[0], "Limiter reduction over active windows: median 1.2" + nb + "dB, p95 2.5" + nb + "dB");
    EXPECT_EQ (limiter[1], "Limiter active in 25% of the windows; 90% of the windows are active");
    // The value of the note is the p95 reading, 2.46 rounded to 2.5, not the median.
    EXPECT_EQ (n.limiterNotes().value, "2.5" + nb + "dB");

    n.master.costs.limiterMedian = missing (3);
    n.master.costs.limiterP95 = missing (3);
    n.master.costs.pumping = missing (4);
    const std::vector<std::string> missingLines = linesOf (n.limiterNotes());
    EXPECT_EQ (missingLines[0], "Limiter reduction over active windows: median " + dash + ", p95 " + dash);
    // Median and p95 share status 3, so its reason appears once, followed by the one for the
    // pumping reading.
    EXPECT_EQ (std::vector<std::string> (missingLines.end() - 2, missingLines.end()),
               (std::vector<std::string> { reasonText (3), reasonText (4) }));

    const std::vector<std::string> impact = linesOf (n.bandImpactNote());
    ASSERT_EQ (impact.size(), 4u);
    EXPECT_EQ (impact[0], "Impact measured on the delivered master at 44,100" + nb + "Hz.");
    EXPECT_EQ (impact[2], "Impact loss by band \xE2\x80\x94 low 0.3" + nb + "dB, low-mid 0.2" + nb + "dB, high-mid 0.1" + nb
                              + "dB, high 0.4" + nb + "dB");
    EXPECT_EQ (impact[3], messageText (messageId::masterCostK2Deferred));
    EXPECT_EQ (n.bandImpactNote().value, "0.3" + nb + "dB");

    // Only the state changes here; the waiting message takes the place of the "delivered master"
    // line at the top.
    n.master.crest.state = CrestState::pending;
    EXPECT_EQ (linesOf (n.bandImpactNote())[0], "Impact: waiting for the source measurement.");
}

TEST_F (HelpNotesTest, ReasonTextsOnceEach)
{
    // e is flagged as measured but holds no finite number, so it still gives the reason for its
    // status 4; c is finite and gives none.
    const NoteReading a = missing (3), b = missing (3), c = valid (1.0), d = missing (7), e = { 4, notANumber, true };
    EXPECT_EQ (reasonTexts ({ &a, &b, &b, &a, &b }), (std::vector<std::string> { reasonText (3) }));
    // Reasons stay in the order of their first appearance: d gives 7, c is skipped, a gives 3, e
    // gives 4, and the second d adds nothing.
    EXPECT_EQ (reasonTexts ({ &d, &c, &a, &e, &d }),
               (std::vector<std::string> { reasonText (7), reasonText (3), reasonText (4) }));
}

TEST_F (HelpNotesTest, LoudnessRangeAndPlrFallBacks)
{
    HelpNotes n = measuredMaster();
    n.master.block.lra.reset();
    n.master.block.lraStatus = 3;
    // ownLra stands in when the block has no loudness range: 5.54 is shown as 5.5. The status in
    // the block is explained only when this value is absent too.
    n.ownLra = 5.54;
    EXPECT_EQ (n.allNotes()[6].value, "5.5" + nb + "LU");
    EXPECT_EQ (linesOf (n.allNotes()[6]).size(), 1u) << "no status line when the job measured it";
    n.ownLra.reset();
    EXPECT_EQ (n.allNotes()[6].value, dash);
    EXPECT_EQ (linesOf (n.allNotes()[6])[0], reasonText (3));

    n.master.block.plr.reset();
    n.master.block.plrStatus = 7;
    EXPECT_EQ (n.allNotes()[7].detail, reasonText (7));
}

TEST_F (HelpNotesTest, TargetOfALoudnessMode)
{
    HelpNotes n = measuredMaster();
    n.master.loudnessMode = 2;
    // The mode note goes into the detail of Target unchanged, and the last line of Integrated
    // names the mode where a plain target shows its loudness.
    n.modeNote = coreText ("maxModeNote", { "\xE2\x88\x92" "9" });
    const std::vector<HelpNote> notes = n.allNotes();
    EXPECT_EQ (notes[0].detail, n.modeNote);
    EXPECT_EQ (linesOf (notes[4]).back(), "Loudness mode: Dense");
}

TEST_F (HelpNotesTest, DamageNote)
{
    const std::vector<StoredMessage> damage = storedAll ({ messageId::masterDamageInaudible });
    // The first member tells whether a grade exists (1 here, 2 in the ungraded case below), the
    // second is the grade that picks the words, and the third is the optional ODG, printed with
    // two decimals.
    const HelpNote graded = peaqLine ({ 1, 4, -0.456 }, damage);
    EXPECT_EQ (graded.kind, 13);
    EXPECT_EQ (graded.label, "Damage");
    EXPECT_EQ (graded.value, "perceptible but not annoying");
    EXPECT_EQ (linesOf (graded).back(), "PEAQ ODG \xE2\x88\x92" "0.46");
    EXPECT_EQ (linesOf (graded).size(), 2u);

    EXPECT_EQ (linesOf (peaqLine ({ 1, 4, std::nullopt }, damage)).size(), 1u);
    const HelpNote ungraded = peaqLine ({ 2, 4, -0.4 }, damage);
    EXPECT_EQ (ungraded.value, dash);
    EXPECT_EQ (linesOf (ungraded).size(), 1u);
    // Grade 9 has no words, so the value falls back to the dash although the first member is 1.
    EXPECT_EQ (peaqLine ({ 1, 9, -0.4 }, {}).value, dash);
}

TEST_F (HelpNotesTest, GermanMessagesProviderTextsAndEnglishLabels)
{
    HelpNotes n = measuredMaster();
    n.master.costsMeasured = false;
    const std::vector<HelpNote> english = n.allNotes();

    ASSERT_TRUE (setMessageLanguage ("de"));
    // Taken before a provider is installed, so that the fallback to English help texts shows.
    const std::vector<HelpNote> withoutProvider = n.allNotes();
    // Engine messages and numbers in German; help texts English without a provider; labels English.
    EXPECT_EQ (withoutProvider[9].detail, "Diese Messwerte wurden für dieses Master nicht erhoben.");
    EXPECT_EQ (withoutProvider[5].detail, "Ceiling: \xE2\x88\x92" "1.00" + nb + "dBTP");
    // A German number with a unit keeps the decimal point, so this string equals the English one.
    EXPECT_EQ (withoutProvider[8].value, "+3.25" + nb + "dB");
    EXPECT_EQ (linesOf (measuredMaster().limiterNotes())[1],
               "Limiter active in 25" + nb + "% of the windows; 90" + nb + "% of the windows are active")
        << "German numbers put a no-break space before the percent sign";

    // Answers for two keys in German only. The same HelpNotes object is asked again afterwards,
    // which shows that texts are looked up on each call and not kept from the earlier one.
    setTextProvider ([] (std::string_view language, std::string_view key) -> std::string {
        if (language == "de" && key == "helpCeiling")
            return "Obergrenze: {0}";
        if (language == "de" && key == "helpPasses")
            return "Durchgänge: {0}";
        return {};
    });
    const std::vector<HelpNote> german = n.allNotes();
    EXPECT_EQ (german[5].detail, "Obergrenze: \xE2\x88\x92" "1.00" + nb + "dBTP");
    EXPECT_EQ (linesOf (german[8])[0], "Durchgänge: 12 + 1");
    // The first 29 characters are exactly the core's name and version; the elapsed time behind
    // them is not compared.
    EXPECT_EQ (linesOf (german[8])[1].substr (0, 29), "vantrel-mastering-core 0.25.0");
    EXPECT_EQ (german[2].detail, english[2].detail) << "the chain lines stay English";
    for (std::size_t i = 0; i < german.size(); ++i)
        EXPECT_EQ (german[i].label, english[i].label);
    EXPECT_EQ (german[0].value, "Spotify");
}
