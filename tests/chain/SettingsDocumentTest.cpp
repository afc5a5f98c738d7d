/*
 * Feeds settings documents as text to readSettingsDocument and checks what comes back: a status,
 * the place of the first problem, the settings, and one row for each machine value that differs
 * from today's. Each test builds a Session, whose tuning and current settings go into the reader
 * beside the text, and most texts come from two small builders with a fixed line layout. The tests
 * cover refusals and their positions, accepted values, the unchanged settings after a refusal,
 * damaged input, and the comparison with the machine values worked out for the session. Expected
 * lines and columns count from 1 and depend on the exact text the builders write.
 */
#include "core/chain/SettingsDocument.h"
#include "core/chain/MachineValues.h"
#include "core/chain/SettingsDocumentKnobs.h"

#include "SourceItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

using namespace vantrel::session;

namespace
{
// Nine bits, one per stage, with bit n standing for stage number n. Clearing bit 4, for example,
// withdraws tilt, and clearing bit 0 withdraws hpf.
constexpr std::uint32_t allStages = 0x1ff;

/** A session with a stereo 48 kHz source whose analyses did not run, every stage offered. */
struct Session
{
    // The tuning keeps a pointer to this object's items, so a Session has to stay alive and in
    // place while its tuning is read. A copied Session would still point at the items of the one
    // it was copied from.
    vantrel::session::testing::SourceItems source;
    SessionTuning tuning;
    SessionSettings settings;

    explicit Session (std::uint32_t channels = 2, std::uint32_t stageMask = allStages)
    {
        // Every item gets a state other than pending, because a pending measurement that today's
        // machine waits for turns an otherwise good document into rejectedPlanPending.
        for (std::size_t k = 0; k < analysisKindCount; ++k)
            source.set (static_cast<AnalysisKind> (k), ItemState::notRun, {});
        settings.targetIndex = engineTuning()->defaultRow;
        tuning = tuningForSettings (*engineTuning(), settings);
        // The mask is set after tuningForSettings, which replaces the whole tuning, and before
        // attach, which turns a mask of 0 into 0x1ff. A session with no stage at all therefore
        // can't be built this way.
        tuning.stageMask = stageMask;
        source.attach (tuning, channels, 48000);
    }

    // The session's settings go in as the starting point and are what a refused document hands
    // back.
    SettingsDocumentResult read (std::string_view text) const { return readSettingsDocument (text, tuning, settings); }
};

/** A document on the spotify row: `target` lines go inside [target], `rest` after it. */
std::string document (std::string_view target = "", std::string_view rest = "")
{
    std::string text = "defaults = \"2026-10\"\nmanual = false\n[target]\nname = \"spotify\"\n";
    text += target;
    text += "\n";
    text += rest;
    return text;
}

std::string header (std::string_view defaults, std::string_view manual = "manual = false\n")
{
    // `defaults` is inserted as written, so the caller supplies the quotes and can also pass a
    // bare number. `manual` is a whole line with its newline, so an empty string leaves the key
    // out.
    return "defaults = " + std::string (defaults) + "\n" + std::string (manual) + "[target]\nname = \"spotify\"\n";
}

// The knob reported when a problem belongs to no knob. Zero can't serve, since knob 0 exists, for
// instance needles on the limiter.
constexpr std::uint8_t unlocated = 255;
} // namespace

TEST (SettingsDocument, StatusesAndLocationsByCase)
{
    // Stage 0 is hpf, so a separate flag tells whether `stage` means anything. A knob with
    // stageLocated false belongs to [target]: tp is knob 1 and loudnessMode knob 2. The defaults
    // describe a result without location on a stereo source, so short entries also check that no
    // location is reported.
    struct Case
    {
        const char* name;
        std::string text;
        RefusalCode status;
        std::uint8_t knob = unlocated;
        bool stageLocated = false;
        std::uint8_t stage = 0;
        std::uint32_t channels = 2;
    };
    // Neighbouring cases pin down which refusal wins. A slope of 20 is a valid integer outside the
    // list and gives rejectedNotOneOf, 3000000000 gives rejectedOutOfDomain, and 24.0 has the
    // wrong type. Numbers in strings may have leading blanks but no plus sign, trailing blank or
    // bare point; "-1e3" is read as -1000 and then fails on its range. The saturation type atan is
    // accepted as a machine value but refused as a hand value. Where a text holds two problems,
    // the earlier one decides.
    const Case cases[] = {
        { "the target alone", document(), notRejected },
        { "syntax", "defaults = \"2026-10\"\nmanual = \n", rejectedProjectSyntax },
        { "month 13", header ("\"2026-13\""), rejectedUnknownDefaults },
        { "one-digit month", header ("\"2026-9\""), rejectedUnknownDefaults },
        { "two-digit year", header ("\"26-10\""), rejectedUnknownDefaults },
        { "a month older", header ("\"2026-09\""), rejectedUnknownDefaults },
        { "a month newer", header ("\"2026-11\""), rejectedNewerDefaults },
        { "a year newer", header ("\"2027-10\""), rejectedNewerDefaults },
        { "defaults as a number", header ("202610"), rejectedProjectType },
        { "no manual", header ("\"2026-10\"", ""), rejectedProjectMissing },
        { "manual as a string", header ("\"2026-10\"", "manual = \"no\"\n"), rejectedProjectType },
        { "no target", "defaults = \"2026-10\"\nmanual = false\n", rejectedProjectMissing },
        { "no target name", "defaults = \"2026-10\"\nmanual = false\n[target]\n", rejectedProjectMissing },
        { "unknown target", "defaults = \"2026-10\"\nmanual = false\n[target]\nname = \"nowhere\"\n", rejectedUnknownTarget },
        { "a problem before the unknown target", "defaults = \"2026-10\"\nmanual = 1\n[target]\nname = \"nowhere\"\n", rejectedProjectType },
        { "unknown top-level key", "extra = 1\n" + document(), rejectedProjectUnknownKey },
        { "unknown stage key", document ("", "[glue]\nextra = { hand = 1 }\n"), rejectedProjectUnknownKey },
        { "bare-number knob", document ("", "[glue]\nratio = 2\n"), rejectedProjectType },
        { "stage not a table", "glue = 2\n" + document(), rejectedProjectType },
        { "a stage written with dotted keys", document ("", "glue.ratio.hand = 2\n"), rejectedProjectUnknownKey },
        { "a stage as a dotted table", "glue.ratio.hand = 2\n" + document(), notRejected },
        { "unknown entry in bands.air", document ("", "[bands]\nair = { hand = 1.0, extra = 1 }\n"), rejectedProjectUnknownKey, 4, true, 8 },
        { "target.lufs with machine", document ("lufs = { machine = -14 }"), rejectedProjectUnknownKey },
        { "target.lufs bare", document ("lufs = -14"), rejectedProjectType },
        { "target.lufs hand", document ("lufs = { hand = -9.5 }"), notRejected },
        { "target.tp outside", document ("tp = { hand = 0 }"), rejectedOutOfDomain, 1 },
        { "empty loudnessMode", document ("loudnessMode = {}"), rejectedProjectMissing, 2 },
        { "MaxClean", document ("loudnessMode = { hand = \"MaxClean\" }"), rejectedNotOneOf, 2 },
        { "maxClean", document ("loudnessMode = { hand = \"maxClean\" }"), notRejected },
        { "manual mode", document ("loudnessMode = { hand = \"manual\" }"), notRejected },
        { "hpf slope 20", document ("", "[hpf]\nslope = { hand = 20 }\n"), rejectedNotOneOf, 2, true, 0 },
        { "hpf slope 102", document ("", "[hpf]\nslope = { hand = 102 }\n"), rejectedNotOneOf, 2, true, 0 },
        { "hpf slope 30", document ("", "[hpf]\nslope = { hand = 30 }\n"), notRejected },
        { "hpf slope 3000000000", document ("", "[hpf]\nslope = { hand = 3000000000 }\n"), rejectedOutOfDomain, 2, true, 0 },
        { "hpf slope 24.0", document ("", "[hpf]\nslope = { hand = 24.0 }\n"), rejectedProjectType, 2, true, 0 },
        { "hpf slope as a string", document ("", "[hpf]\nslope = { machine = \"24\" }\n"), rejectedProjectType, 2, true, 0 },
        { "oversampling 32", document ("", "[limiter]\noversampling = { hand = 32 }\n"), rejectedNotOneOf, 4, true, 5 },
        { "oversampling 6", document ("", "[limiter]\noversampling = { hand = 6 }\n"), rejectedNotOneOf, 4, true, 5 },
        { "oversampling 8", document ("", "[limiter]\noversampling = { hand = 8 }\n"), notRejected },
        { "hpf fq 30000 at 48 kHz", document ("", "[hpf]\nfq = { hand = 30000 }\n"), rejectedOutOfDomain, 1, true, 0 },
        { "hpf fq 0", document ("", "[hpf]\nfq = { machine = 0 }\n"), rejectedOutOfDomain, 1, true, 0 },
        { "hpf fq 40", document ("", "[hpf]\nfq = { hand = 40 }\n"), notRejected },
        { "huge integer", document ("", "[glue]\nratio = { hand = 900719925474100 }\n"), rejectedOutOfDomain, 4, true, 2 },
        { "ten fraction digits", document ("", "[glue]\nratio = { hand = 2.0000000001 }\n"), rejectedProjectSyntax },
        { "string +3", document ("", "[glue]\nthresholdDb = { hand = \"+3\" }\n"), rejectedProjectType, 3, true, 2 },
        { "string 1e999", document ("", "[glue]\nthresholdDb = { hand = \"1e999\" }\n"), rejectedProjectType, 3, true, 2 },
        { "string 3.", document ("", "[glue]\nthresholdDb = { hand = \"3.\" }\n"), rejectedProjectType, 3, true, 2 },
        { "string 3 and a blank", document ("", "[glue]\nthresholdDb = { hand = \"3 \" }\n"), rejectedProjectType, 3, true, 2 },
        { "string -1e3", document ("", "[glue]\nthresholdDb = { hand = \"-1e3\" }\n"), rejectedOutOfDomain, 3, true, 2 },
        { "string with blanks before -20", document ("", "[glue]\nthresholdDb = { hand = \"  -20\" }\n"), notRejected },
        { "a switch as a number", document ("", "[glue]\non = { hand = 1 }\n"), rejectedProjectType, 0, true, 2 },
        { "needles by name", document ("", "[limiter]\nneedles = { machine = \"auto\", hand = \"off\" }\n"), notRejected },
        { "needles unknown", document ("", "[limiter]\nneedles = { hand = \"none\" }\n"), rejectedNotOneOf, 0, true, 5 },
        { "needles as a number", document ("", "[limiter]\nneedles = { hand = 2 }\n"), rejectedProjectType, 0, true, 5 },
        { "a hand atan", document ("", "[saturation]\ntype = { hand = \"atan\" }\n"), rejectedNotOneOf, 4, true, 3 },
        { "a machine atan", document ("", "[saturation]\ntype = { machine = \"atan\" }\n"), notRejected },
        { "a curve in other case", document ("", "[saturation]\ntype = { hand = \"Tape\" }\n"), rejectedNotOneOf, 4, true, 3 },
        { "saturation knob 3 is no knob", document ("", "[saturation]\nbias = { hand = 0 }\n"), rejectedProjectUnknownKey },
        { "limiter has no on", document ("", "[limiter]\non = { hand = true }\n"), rejectedProjectUnknownKey },
        { "a mono-bass tick on a mono source", document ("", "[monoBass]\non = { hand = true }\n"), rejectedNotOffered, 0, true, 1, 1 },
        { "a mono-bass untick on a mono source", document ("", "[monoBass]\non = { hand = false }\n"), rejectedNotOffered, 0, true, 1, 1 },
        { "a mono-bass tick on a stereo source", document ("", "[monoBass]\non = { hand = true }\n"), notRejected },
        { "a dither tick where dither does not apply", document ("", "[dither]\non = { hand = true }\n"), notRejected },
        { "the first problem decides", document ("lufs = { machine = 1 }", "[hpf]\nslope = { hand = 20 }\n"), rejectedProjectUnknownKey },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built anew for each case because the channel count differs: the mono-bass ticks are
        // refused with 1 channel and accepted with 2.
        const Session session (c.channels);
        const SettingsDocumentResult r = session.read (c.text);
        EXPECT_EQ (r.status, c.status);
        EXPECT_EQ (r.knob, c.knob);
        EXPECT_EQ (r.stageLocated, c.stageLocated);
        EXPECT_EQ (r.stage, c.stage);
        EXPECT_EQ (r.line == 0, c.status == notRejected);
        EXPECT_LE (r.differenceCount, machineDifferenceCapacity);
    }
}

TEST (SettingsDocument, ProblemsCarryThePositionOfTheValueTheyConcern)
{
    struct Case
    {
        const char* name;
        std::string text;
        RefusalCode status;
        std::uint32_t line;
        std::uint32_t column;
    };
    // Columns can be counted off the text. In `slope = { machine = 24, hand = 20 }` the 24 starts
    // at column 21 and the refused 20 at column 32. In `air = { hand = 1, extra = 1 }` the key
    // extra starts at column 19. A missing key has no place of its own, so it is reported at the
    // start of the document, 1:1.
    const Case cases[] = {
        { "newer defaults at its value", header ("\"2026-11\""), rejectedNewerDefaults, 1, 12 },
        { "missing manual at the document", header ("\"2026-10\"", ""), rejectedProjectMissing, 1, 1 },
        { "unknown target at its name", "defaults = \"2026-10\"\nmanual = false\n[target]\nname = \"nowhere\"\n", rejectedUnknownTarget, 4, 8 },
        { "a refused hand value at the value", document ("", "[hpf]\nslope = { machine = 24, hand = 20 }\n"), rejectedNotOneOf, 7, 32 },
        { "an unknown entry at its key", document ("", "[bands]\nair = { hand = 1, extra = 1 }\n"), rejectedProjectUnknownKey, 7, 19 },
        { "a stage not offered at its hand value", document ("", "[tilt]\ndb = { hand = 1 }\n"), rejectedNotOffered, 7, 15 },
        { "syntax at the reader's place", "defaults = \"2026-10\"\nmanual = \n", rejectedProjectSyntax, 2, 10 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Bit 4 is tilt, withdrawn so that the tilt case has a stage that is not offered. The
        // other cases don't mention tilt and are refused for their own reasons.
        const Session session (2, allStages & ~(1u << 4));
        const SettingsDocumentResult r = session.read (c.text);
        EXPECT_EQ (r.status, c.status);
        EXPECT_EQ (r.line, c.line);
        EXPECT_EQ (r.column, c.column);
    }
}

TEST (SettingsDocument, AnAcceptedDocumentYieldsItsTargetHandValuesAndMachineValues)
{
    const Session session;
    // Some knobs carry both a machine and a hand value, some only one, so a value stored in the
    // wrong layer shows up below. Numbers appear bare and in strings, one with a leading blank,
    // and must arrive as the same kind of value.
    const auto r = session.read (
        "defaults = \"2026-10\"\nmanual = true\n"
        "[target]\nname = \"cd\"\nlufs = { hand = -9.5 }\ntp = { hand = \"-0.5\" }\nloudnessMode = { hand = \"curve3Dense\" }\n"
        "[hpf]\non = { machine = true, hand = false }\nslope = { machine = 18 }\nfq = { hand = \" 41.25\" }\n"
        "[glue]\nthresholdDb = { machine = -18.5, hand = -20 }\nupToDb = { hand = \"-0\" }\nshare = { hand = 0 }\n"
        "[saturation]\ntype = { machine = \"atan\", hand = \"tube\" }\n"
        "[limiter]\nneedles = { machine = \"auto\", hand = \"off\" }\noversampling = { hand = 16 }\n"
        "[bands]\nair = { hand = -6 }\non = { machine = false }\n");
    ASSERT_EQ (r.status, notRejected);
    const SessionSettings& s = r.settings;
    EXPECT_EQ (s.targetIndex, *engineTuning()->targetIndexOf ("cd"));
    // `manual = true` arrives as 1; the documents with `manual = false` yield 0.
    EXPECT_EQ (s.sessionFlag, 1);
    EXPECT_TRUE (s.lufsOverride.present);
    EXPECT_EQ (s.lufsOverride.value, -9.5);
    EXPECT_TRUE (s.tpOverride.present);
    EXPECT_EQ (s.tpOverride.value, -0.5);
    EXPECT_TRUE (s.modeOverride.present);
    // Modes are stored as numbers, and curve3Dense is number 10.
    EXPECT_EQ (s.modeOverride.value, 10);

    const StageLayers& st = s.stages;
    EXPECT_EQ (st.hpf.machine.on, 1);
    EXPECT_TRUE (st.hpf.hand.on.present);
    EXPECT_EQ (st.hpf.hand.on.value, 0);
    EXPECT_EQ (st.hpf.machine.slope, 18);
    // Only a machine value was written for slope, so the hand layer has to stay absent instead of
    // copying the 18.
    EXPECT_FALSE (st.hpf.hand.slope.present);
    EXPECT_TRUE (st.hpf.hand.fq.present);
    EXPECT_EQ (st.hpf.hand.fq.value, 41.25);
    EXPECT_EQ (st.glue.machine.thresholdDb, -18.5);
    EXPECT_EQ (st.glue.hand.thresholdDb.value, -20.0);
    // "-0" is stored as zero of plus sign.
    EXPECT_TRUE (st.glue.hand.upToDb.present);
    EXPECT_EQ (st.glue.hand.upToDb.value, 0.0);
    // The comparison above can't tell the two zeros apart, since -0.0 == 0.0 holds, so the sign
    // bit is checked on its own.
    EXPECT_FALSE (std::signbit (st.glue.hand.upToDb.value));
    // A hand value of 0 is still a hand value: only the present flag separates it from a knob
    // nobody set.
    EXPECT_TRUE (st.glue.hand.share.present);
    // Names turn into numbers in both layers: atan is 1 and tube is 4 here, and for the needles
    // auto is 0 and off is 2.
    EXPECT_EQ (st.saturation.machine.type, 1);
    EXPECT_EQ (st.saturation.hand.type.value, 4);
    EXPECT_EQ (st.limiter.machine.needles, 0);
    EXPECT_EQ (st.limiter.hand.needles.value, 2);
    EXPECT_EQ (st.limiter.hand.oversampling.value, 16);
    EXPECT_EQ (st.bands.hand.air.value, -6.0);
    EXPECT_EQ (st.bands.machine.on, 0);
    // Two ways to leave a hand value out: tilt has no table in the document at all, while glue has
    // a table without the key `on`. Both end up absent.
    EXPECT_FALSE (st.tilt.hand.on.present);
    EXPECT_FALSE (st.glue.hand.on.present);
}

TEST (SettingsDocument, ARefusedDocumentYieldsTheSettingsItWasGivenAndNoRows)
{
    Session session;
    // Each seeded value differs from what the document would write or from the spotify row, so any
    // value taken over before the refusal would be noticed.
    session.settings.targetIndex = 3;
    session.settings.lufsOverride = { -11.0, true };
    session.settings.stages.glue.hand.ratio = { 4.0, true };
    session.settings.stages.hpf.machine.fq = 33.0;
    // The lufs value and the machine ratio of 3 are read before the hand ratio of 20 is refused.
    // The checks that follow show that neither reaches the settings: lufs stays -11 and the
    // machine ratio stays the session's own.
    const auto r = session.read (document ("lufs = { hand = -9 }", "[glue]\nratio = { machine = 3, hand = 20 }\n"));
    EXPECT_EQ (r.status, rejectedOutOfDomain);
    EXPECT_EQ (r.settings.targetIndex, 3);
    EXPECT_EQ (r.settings.lufsOverride.value, -11.0);
    EXPECT_EQ (r.settings.stages.glue.hand.ratio.value, 4.0);
    EXPECT_EQ (r.settings.stages.glue.machine.ratio, session.settings.stages.glue.machine.ratio);
    EXPECT_EQ (r.settings.stages.hpf.machine.fq, 33.0);
    EXPECT_EQ (r.differenceCount, 0u);
}

TEST (SettingsDocument, AHandValueOnAStageNotOfferedIsRefusedAndADitherTickIsNot)
{
    for (const DocumentKnob& knob : documentKnobs)
    {
        // Knob indices restart at 0 in each stage, so this keeps at most one knob per stage,
        // enough to test the stage's bit in the mask.
        if (knob.index != 0)
            continue;
        SCOPED_TRACE (stageDocumentKey (knob.stage));
        const auto stage = static_cast<std::uint8_t> (knob.stage);
        // The value has to suit the knob's form, or the document would be refused for its type
        // before the mask mattered. Knob 0 is not a switch on every stage: the limiter's is
        // needles, which takes a name and refuses a bare number.
        const char* value = knob.form == DocumentKnobForm::needles ? "\"off\"" : knob.form == DocumentKnobForm::boolean ? "true" : "1";
        const std::string text = document ("", "[" + std::string (stageDocumentKey (knob.stage)) + "]\n" + std::string (knob.key) + " = { hand = " + value + " }\n");
        // The same text passes with all stages offered, so the refusal that follows can only come
        // from the cleared bit. For the limiter, stage 5, the mask goes from 0x1ff to 0x1df. The
        // temporary Session lives until the end of the full expression, so its items outlast the
        // read.
        EXPECT_EQ (Session (2, allStages).read (text).status, notRejected);
        const auto refused = Session (2, allStages & ~(1u << stage)).read (text);
        EXPECT_EQ (refused.status, rejectedNotOffered);
        EXPECT_TRUE (refused.stageLocated);
        EXPECT_EQ (refused.stage, stage);
    }
}

TEST (SettingsDocument, TruncatedAndDamagedDocumentsAreAnsweredWithoutHarm)
{
    const Session session;
    const std::string whole = document ("lufs = { hand = -9.5 }\nloudnessMode = { hand = \"maxDense\" }",
                                        "[hpf]\nfq = { machine = 40, hand = \"41\" }\n[limiter]\nneedles = { hand = \"off\" }\n"
                                        "[bands]\nair = { hand = 1.5 }\n");
    // The intact text has to be accepted first; otherwise the cuts and changes below would test a
    // document that was already refused.
    ASSERT_EQ (session.read (whole).status, notRejected);
    for (std::size_t n = 0; n < whole.size(); ++n)
    {
        // The view shares the buffer of `whole`, so the bytes after the cut are still there and
        // the reader has to go by the length, not by a terminator. The status is not checked,
        // because a prefix that ends between two entries can be a complete document. At n = 0 the
        // text is empty.
        const auto cut = session.read (std::string_view (whole).substr (0, n));
        EXPECT_LE (cut.differenceCount, machineDifferenceCapacity);
        std::string damaged = whole;
        // XOR with a nonzero constant changes the byte every time. A quote (0x22) becomes x, a
        // newline (0x0a) becomes P and a space becomes z, so the loop breaks strings, lines and
        // tokens in turn.
        damaged[n] = static_cast<char> (damaged[n] ^ 0x5a);
        const auto r = session.read (damaged);
        // One changed byte may still leave a valid document, so acceptance is allowed. The range
        // test relies on the document refusals lying between these two codes in RefusalCode.
        EXPECT_TRUE (r.status == notRejected || (r.status >= rejectedUnknownTarget && r.status <= rejectedPlanPending)) << n;
    }
}

TEST (SettingsDocument, EveryMachineValueThatDiffersFromTodaysIsOneRowInKnobOrder)
{
    const Session session;
    // Read without any saved machine value, so its settings hold the target's defaults and its
    // rows show where today's machine departs from them.
    const auto plain = session.read (document());
    ASSERT_EQ (plain.status, notRejected);

    // Today's machine value of each knob: the row's when the target's default differs from it.
    auto today = [&plain] (std::size_t k) {
        const DocumentKnob& knob = documentKnobs[k];
        // Stage and index have to match together, since the index alone repeats from stage to
        // stage.
        for (const auto& row : plain.machineDifferences())
            if (row.stage == static_cast<std::uint8_t> (knob.stage) && row.knob == knob.index)
                return row.todayValue;
        // No row means that the default and today's value agree, so the settings already hold
        // today's.
        return machineKnobValue (plain.settings.stages, knob);
    };

    // Two values each knob accepts; the document saves whichever today's machine does not pick.
    struct Pair { const char* first; const char* second; double firstValue; double secondValue; };
    // Runs parallel to documentKnobs, so a knob added or moved there needs its pair at the same
    // position here; a list that is too short still compiles and leaves null texts at the end. The
    // two values of a pair must differ, and each number must be what its text is stored as, for
    // example 2 for "cubic" and 4 for "tube".
    const Pair pairs[documentKnobCount] = {
        { "true", "false", 1, 0 }, { "40", "60", 40, 60 }, { "12", "36", 12, 36 },                         // hpf
        { "true", "false", 1, 0 }, { "100", "200", 100, 200 }, { "0.25", "0.75", 0.25, 0.75 },             // monoBass
        { "true", "false", 1, 0 }, { "1", "2", 1, 2 }, { "0.25", "0.75", 0.25, 0.75 }, { "-10", "-20", -10, -20 },
        { "3", "4", 3, 4 }, { "3", "4", 3, 4 }, { "5", "20", 5, 20 }, { "50", "200", 50, 200 },
        { "0.25", "0.75", 0.25, 0.75 },                                                                   // glue
        { "true", "false", 1, 0 }, { "1", "2", 1, 2 }, { "0.25", "0.75", 0.25, 0.75 },
        { "\"cubic\"", "\"tube\"", 2, 4 }, { "0.25", "0.75", 0.25, 0.75 },                                 // saturation
        { "true", "false", 1, 0 }, { "1", "2", 1, 2 },                                                    // tilt
        { "\"manual\"", "\"off\"", 1, 2 }, { "2", "3", 2, 3 }, { "20", "80", 20, 80 }, { "2", "3", 2, 3 },
        { "2", "8", 2, 8 }, { "0.25", "0.75", 0.25, 0.75 },                                               // limiter
        { "true", "false", 1, 0 },                                                                        // dither
        { "true", "false", 1, 0 }, { "1", "2", 1, 2 },                                                    // low
        { "1", "2", 1, 2 }, { "-1", "-2", -1, -2 }, { "1", "2", 1, 2 }, { "1", "2", 1, 2 }, { "1", "2", 1, 2 },
        { "true", "false", 1, 0 },                                                                        // bands
    };

    std::string rest;
    // No stage has number 255, so the first knob opens its table. A header is written whenever the
    // stage changes, which gives one header per stage as long as documentKnobs keeps the knobs of
    // a stage together.
    std::uint8_t openStage = 255;
    double saved[documentKnobCount] {};
    for (std::size_t k = 0; k < documentKnobCount; ++k)
    {
        const DocumentKnob& knob = documentKnobs[k];
        if (static_cast<std::uint8_t> (knob.stage) != openStage)
        {
            openStage = static_cast<std::uint8_t> (knob.stage);
            rest += "[" + std::string (stageDocumentKey (knob.stage)) + "]\n";
        }
        // Takes the first value unless today's machine already picks it. For hpf fq, 40 is saved
        // unless today's value is 40, in which case 60 is. Either way the saved value differs from
        // today's and has to produce a row.
        const bool first = pairs[k].firstValue != today (k);
        saved[k] = first ? pairs[k].firstValue : pairs[k].secondValue;
        rest += std::string (knob.key) + " = { machine = " + (first ? pairs[k].first : pairs[k].second) + " }\n";
    }
    const auto r = session.read (document ("", rest));
    ASSERT_EQ (r.status, notRejected);
    // Asserted rather than expected, because the loop below reads differences[k] for each knob and
    // needs all of those rows to exist.
    ASSERT_EQ (r.differenceCount, documentKnobCount);
    for (std::size_t k = 0; k < documentKnobCount; ++k)
    {
        SCOPED_TRACE (k);
        const auto& row = r.differences[k];
        EXPECT_EQ (row.stage, static_cast<std::uint8_t> (documentKnobs[k].stage));
        EXPECT_EQ (row.knob, documentKnobs[k].index);
        EXPECT_EQ (row.documentValue, saved[k]);
        // today(k) comes from the document without machine values, so this also shows that today's
        // value does not depend on what the document saved.
        EXPECT_EQ (row.todayValue, today (k));
        // A difference is only reported: the settings keep the document's value, not today's.
        EXPECT_EQ (machineKnobValue (r.settings.stages, documentKnobs[k]), saved[k]);
    }
}

TEST (SettingsDocument, TheTargetAloneYieldsItsMachineDefaultsAndTodaysDifferences)
{
    // cd's glue waits on a short-term level this source does not have, so today's machine
    // switches it off where the row's default has it on.
    const struct { const char* target; bool anyRow; } cases[] = { { "spotify", false }, { "cd", true }, { "lp", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        const Session session;
        std::string text = document();
        // Swaps the seven letters of spotify for the target under test and leaves the quotes in
        // place.
        text.replace (text.find ("spotify"), 7, c.target);
        const auto r = session.read (text);
        ASSERT_EQ (r.status, notRejected);
        const TargetRowIndex row = *engineTuning()->targetIndexOf (c.target);
        EXPECT_EQ (r.settings.targetIndex, row);
        EXPECT_EQ (r.settings.sessionFlag, 0);
        EXPECT_FALSE (r.settings.lufsOverride.present || r.settings.tpOverride.present || r.settings.modeOverride.present);

        StageLayers defaults;
        stageDefaults (*engineTuning(), row, 2, defaults);
        // Works on a copy, since the session is const and its tuning may name another target. The
        // copied item pointer still leads to the session's source, so the expected values rest on
        // the same measurements the reader used.
        SessionTuning now = session.tuning;
        now.targetIndex = row;
        StageLayers today;
        StageDecisions decisions {};
        MachineDetail detail;
        machineStageValues (now, today, decisions, detail);

        std::size_t rows = 0;
        for (const DocumentKnob& knob : documentKnobs)
        {
            SCOPED_TRACE (std::string (stageDocumentKey (knob.stage)) + "." + std::string (knob.key));
            // With nothing saved, the settings take the target's defaults even where today's
            // machine would choose otherwise.
            EXPECT_EQ (machineKnobValue (r.settings.stages, knob), machineKnobValue (defaults, knob));
            EXPECT_FALSE (handKnobSet (r.settings.stages, knob));
            const double before = machineKnobValue (defaults, knob);
            const double after = machineKnobValue (today, knob);
            if (before != after)
            {
                // `rows` is both the number of differences found so far and the index of the next
                // expected row, so the reader's rows have to come in documentKnobs order. The
                // assertion stops the test before it indexes past the reported rows.
                ASSERT_LT (rows, r.differenceCount);
                EXPECT_EQ (r.differences[rows].stage, static_cast<std::uint8_t> (knob.stage));
                EXPECT_EQ (r.differences[rows].knob, knob.index);
                EXPECT_EQ (r.differences[rows].documentValue, before);
                EXPECT_EQ (r.differences[rows].todayValue, after);
                ++rows;
            }
        }
        // The loop only finds missing or wrong rows; the equal count rules out extra ones at the
        // end.
        EXPECT_EQ (r.differenceCount, rows);
        // Keeps the comparison from passing with nothing to compare: cd has to show at least one
        // row, spotify and lp none.
        EXPECT_EQ (rows > 0, c.anyRow);
    }
}

TEST (SettingsDocument, AMeasurementTodaysMachineWaitsForRefusesTheDocumentAtTheTargetName)
{
    Session session;
    // Changes the item in the array the tuning already points at, so the source needs no second
    // attach.
    session.source.set (AnalysisKind::lowEnd120, ItemState::pending, {});
    const auto r = session.read (document());
    EXPECT_EQ (r.status, rejectedPlanPending);
    EXPECT_EQ (r.line, 4u);
    EXPECT_EQ (r.column, 8u);
    EXPECT_EQ (r.knob, unlocated);
    // Problems come first.
    EXPECT_EQ (session.read (document ("tp = { hand = 1 }")).status, rejectedOutOfDomain);
}

TEST (SettingsDocument, ASavedMachineValueOnAStageNotOfferedMustBeTodays)
{
    // Today's machine switches a stage that is not offered off; the target's default has it on.
    const Session noHpf (2, allStages & ~1u);
    const auto absent = noHpf.read (document());
    EXPECT_EQ (absent.status, rejectedNotOffered);
    EXPECT_TRUE (absent.stageLocated);
    EXPECT_EQ (absent.stage, 0);
    EXPECT_EQ (absent.knob, 0);
    // Nothing in the text mentions hpf, so the position falls back to the start of the document.
    EXPECT_EQ (absent.line, 1u);
    EXPECT_EQ (absent.column, 1u);

    const auto atTable = noHpf.read (document ("", "[hpf]\nslope = { machine = 24 }\n"));
    EXPECT_EQ (atTable.status, rejectedNotOffered);
    EXPECT_EQ (atTable.line, 6u);
    // The key is there without a machine entry, so column 1, the key itself, is reported and not
    // the hand value at column 15.
    const auto atKey = noHpf.read (document ("", "[hpf]\non = { hand = false }\n"));
    EXPECT_EQ (atKey.status, rejectedNotOffered);
    EXPECT_EQ (atKey.line, 7u);
    EXPECT_EQ (atKey.column, 1u);
    const auto atValue = noHpf.read (document ("", "[hpf]\non = { machine = true }\n"));
    EXPECT_EQ (atValue.status, rejectedNotOffered);
    EXPECT_EQ (atValue.column, 18u);

    // Saving the stage as off agrees with today's machine, so the document is accepted although
    // hpf is not offered.
    const auto saved = noHpf.read (document ("", "[hpf]\non = { machine = false }\n"));
    EXPECT_EQ (saved.status, notRejected);
}
