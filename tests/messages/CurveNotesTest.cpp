#include "core/messages/HelpNotes.h"

#include "core/messages/CoreTexts.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageLanguage.h"
#include "core/messages/MessageTexts.h"
#include "support/MasterMessageSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace vantrel::session;

namespace
{
const std::string nb = "\xC2\xA0";
const std::string dash = "\xE2\x80\x94";
const std::string arrow = " \xE2\x86\x92 ";

std::size_t lineCount (const HelpNote& note)
{
    return note.detail.empty() ? 0 : 1 + static_cast<std::size_t> (std::count (note.detail.begin(), note.detail.end(), '\n'));
}

HelpNotes curveMaster()
{
    HelpNotes n;
    n.master.loudnessMode = 6;
    CurvePlan& c = n.master.curve;
    c.present = true;
    c.baseMode = 2;
    c.limiterBudget = 3.5;
    c.rarePeaks = -2.25;
    c.limiter = { 3.0, 2.75, 0.5, 0 };
    c.peakCut = { 1.0, 0.5, 0.2, 1 };
    c.glue = { 1.5, 1.25, std::nullopt, 6 };
    c.saturation = { 0.5, std::nullopt, std::nullopt, 3 };
    c.ownClipper = 0.4;
    c.drive = 6.0;
    c.wholeRenders = 4;
    c.replayedRenders = 7;
    c.steeringStop = 5;
    return n;
}

class CurveNotesTest : public ::testing::Test
{
protected:
    void TearDown() override { setMessageLanguage ("en"); }
};
} // namespace

TEST_F (CurveNotesTest, LevelChange)
{
    EXPECT_EQ (levelChangeText ({ 3.0, 2.75, std::nullopt, 0 }), "3.00" + arrow + "2.75" + nb + "dB");
    EXPECT_EQ (levelChangeText ({}), dash + arrow + dash);
}

TEST_F (CurveNotesTest, StopWords)
{
    const char* words[] = { "on plan", "missed", "saturation at its ceiling", "saturation off", "no lever",
                            "renders spent", "no push", "fallback landing" };
    for (std::uint8_t stop = 0; stop < 8; ++stop)
        EXPECT_EQ (curveStopText (stop), words[stop]);
    EXPECT_EQ (curveStopText (8), "");
    EXPECT_EQ (curveEndedHelp ({ std::nullopt, std::nullopt, std::nullopt, 9 }), "Ended: ");
    EXPECT_EQ (curveEndedHelp ({ std::nullopt, std::nullopt, std::nullopt, 4 }), "Ended: no lever");
}

TEST_F (CurveNotesTest, ACurveModeHasTheFivePlanNotes)
{
    HelpNotes n = curveMaster();
    const std::vector<HelpNote> notes = n.curveNotes();
    ASSERT_EQ (notes.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (notes[static_cast<std::size_t> (i)].kind, 16 + i);
    EXPECT_EQ (notes[0].label, "Limiter plan");
    EXPECT_EQ (notes[0].value, "3.00" + arrow + "2.75" + nb + "dB");
    EXPECT_EQ (notes[0].detail, "Planned from the limiter budget of Dense, 3.50" + nb
                                    + "dB. Taken: its P95 over the active windows, its own clipper inside it\n"
                                      "Its own clipper alone: 0.40" + nb + "dB\nEnded: on plan");
    EXPECT_EQ (notes[1].detail, "Planned from the source's rare peaks, \xE2\x88\x92" "2.25" + nb
                                    + "dB. Taken: the start clipper's cut under the peak it measured\nEnded: missed");
    EXPECT_EQ (notes[2].detail, "Planned as a share of the limiter budget of Dense. Taken: its P95 through its mix\nEnded: no push");
    EXPECT_EQ (notes[3].value, "0.50" + arrow + dash);
    EXPECT_EQ (lineCount (notes[3]), 3u);
    EXPECT_EQ (notes[4].label, "Steering");
    EXPECT_EQ (notes[4].value, "renders spent");
    EXPECT_EQ (notes[4].detail, "Whole renders: 4; replayed: 7");
    EXPECT_EQ (n.allNotes().size(), 17u);

    n.master.curve.ownClipper.reset();
    n.master.curve.drive.reset();
    EXPECT_EQ (lineCount (n.curveNotes()[0]), 2u);
    EXPECT_EQ (lineCount (n.curveNotes()[3]), 2u);
}

TEST_F (CurveNotesTest, ACurve4MasterHasThePumpingNote)
{
    HelpNotes n = curveMaster();
    n.master.loudnessMode = 14;
    n.master.curve.curve4 = true;
    PumpingPlan& p = n.master.curve.pumping;
    p = { 0.8, 0.4, 4, 3.5, 1.0, 0.9, 1.3, true };
    n.master.costsMeasured = true;
    n.master.costs.pumping = { 0, 0.84, true };
    const std::vector<HelpNote> notes = n.curveNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].kind, 21);
    EXPECT_EQ (notes[0].label, "Pumping");
    EXPECT_EQ (notes[0].value, "0.84" + nb + "dB \xC2\xB7 limiter cut to 3.5" + nb + "dB");
    EXPECT_EQ (notes[0].detail,
               "Measured: the RMS of the limiter's gain reduction in 1\xE2\x80\x93" "8 Hz, its swing heard as pumping\n"
               "Dense pushes the limiter 0.40" + nb + "dB; the pumping predicted at that push: 1.30" + nb + "dB; its cap: 1.00" + nb + "dB\n"
               "The push lowered to 3.5" + nb + "dB so that the predicted pumping, 0.90" + nb + "dB, stays under the cap\n"
               "Saturation: \xCE\xBB 0.80 LU per dB of push; character: Tube");

    p.capped = false;
    p.character = 8;
    EXPECT_EQ (n.curveNotes()[0].value, "0.84" + nb + "dB");
    EXPECT_TRUE (n.curveNotes()[0].detail.ends_with ("character: "));

    n.master.costsMeasured = false;
    EXPECT_EQ (n.curveNotes()[0].value, dash);
    p.capped = true;
    EXPECT_EQ (n.curveNotes()[0].value, dash + " \xC2\xB7 limiter cut to 3.5" + nb + "dB");
}

// A push lowered for the cap by an amount the master does not know tells no cut: neither the
// value's " · limiter cut to" nor the help's lowered push.
TEST_F (CurveNotesTest, ACapWithoutItsLoweredPushTellsNoCut)
{
    HelpNotes n = curveMaster();
    n.master.loudnessMode = 14;
    n.master.curve.curve4 = true;
    PumpingPlan& p = n.master.curve.pumping;
    p.push = 0.4;
    p.cap = 1.0;
    p.capped = true;
    n.master.costsMeasured = true;
    n.master.costs.pumping = { 0, 0.84, true };
    for (const std::optional<double> lowered : { std::optional<double> {}, std::optional<double> (std::nan ("")) })
    {
        p.loweredPush = lowered;
        const std::vector<HelpNote> notes = n.curveNotes();
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].value, "0.84" + nb + "dB");
        EXPECT_EQ (notes[0].detail.find ("lowered"), std::string::npos) << notes[0].detail;
    }
}

TEST_F (CurveNotesTest, ARule4LandingHasThePumpingNoteWithoutMeasurement)
{
    HelpNotes n;
    n.master.rule4 = true;
    n.groups = groupMessages (samples::storedAll ({ messageId::rule4AsIs }));
    const std::vector<HelpNote> notes = n.curveNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].kind, 21);
    EXPECT_EQ (notes[0].value, dash);
    EXPECT_EQ (lineCount (notes[0]), 3u);

    n.master.rule4 = false;
    EXPECT_TRUE (n.curveNotes().empty());
}
