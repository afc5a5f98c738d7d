#include "brimvale/screens/desk/MasterPill.h"

#include "tests/appkit/ChromeFixtures.h"

#include "MessagePump.h"
#include "ToolbarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
const juce::Colour accent (0xff9778ff);
const juce::Colour muted (0xff9aa7b5);
const juce::Colour pillFill (0xff181130);

class MasterPillTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { toolbartest::loadWordsAndFonts(); }

    void SetUp() override
    {
        pill.clock = [this] { return nowMs; };
        pill.setText ("3 modes");
        pill.setSize (200, 34);
        pill.onModes = [this] { calls.push_back ("modes"); };
        pill.onGo = [this] { calls.push_back ("go"); };
        pill.onStop = [this] { calls.push_back ("stop"); };
    }

    void TearDown() override { messagepump::runPendingMessages(); }

    /** Moves the clock on and lets the timer tick once. */
    void advance (double seconds)
    {
        nowMs += seconds * 1000.0;
        pill.timerCallback();
    }

    juce::Point<float> goCentre() const { return { 200.0f - 32.0f, 17.0f }; }
    juce::Point<float> modesCentre() const { return { 60.0f, 17.0f }; }

    /** The GO part's fill, away from its text and the outline. */
    juce::Colour goFill()
    {
        return toolbartest::onBackground (pill, "master-pill-probe").getPixelAt (200 - 60, 9);
    }

    double nowMs = 1000.0;
    MasterPill pill;
    std::vector<std::string> calls;
};
} // namespace

TEST_F (MasterPillTest, ThePreferredWidthFitsTheTextWithinItsBoundsAndTheGoPart)
{
    pill.setText ({});
    EXPECT_EQ (pill.preferredWidth(), 76 + 64);
    pill.setText ("A very long name of a loudness mode that no pill could ever hold");
    EXPECT_EQ (pill.preferredWidth(), 140 + 64);
    pill.setText ("YouTube Music");
    EXPECT_GT (pill.preferredWidth(), 76 + 64);
    EXPECT_LT (pill.preferredWidth(), 140 + 64);
}

TEST_F (MasterPillTest, TheRightSixtyFourPixelsAreGo)
{
    EXPECT_EQ (pill.partAt ({ 135.9f, 10.0f }), MasterPill::modesPart);
    EXPECT_EQ (pill.partAt ({ 136.0f, 10.0f }), MasterPill::goPart);
    EXPECT_EQ (pill.partAt ({ 199.5f, 10.0f }), MasterPill::goPart);
    EXPECT_EQ (pill.partAt ({ 0.0f, 10.0f }), MasterPill::modesPart);
    EXPECT_EQ (pill.partAt ({ 200.0f, 10.0f }), MasterPill::noPart);
    EXPECT_EQ (pill.partAt ({ 50.0f, -1.0f }), MasterPill::noPart);
    pill.setSize (50, 34);
    EXPECT_EQ (pill.partAt ({ 0.0f, 10.0f }), MasterPill::goPart);
}

TEST_F (MasterPillTest, ClicksAskByPartAndState)
{
    struct Case
    {
        int state;
        bool onGo;
        std::string call;
    };
    const std::vector<Case> cases {
        { MasterPill::allMade, true, "modes" },   // nothing to make: GO offers more modes
        { MasterPill::toMake, true, "go" },
        { MasterPill::making, true, "stop" },
        { MasterPill::allMade, false, "modes" },
        { MasterPill::toMake, false, "modes" },
        { MasterPill::making, false, "modes" },
    };
    for (const auto& c : cases)
    {
        calls.clear();
        pill.setState (c.state, c.state == MasterPill::toMake ? 2 : 0);
        toolbartest::click (pill, c.onGo ? goCentre() : modesCentre());
        EXPECT_EQ (calls, std::vector<std::string> { c.call }) << c.state << " " << c.onGo;
    }
}

TEST_F (MasterPillTest, ADisabledPillIgnoresClicksAndDimsItsOutline)
{
    pill.setDots ({ juce::Colour (0xffff3030), juce::Colour (0xff3030ff) });
    pill.setState (MasterPill::toMake, 2);

    const auto enabled = toolbartest::onBackground (pill, "master-pill-two-dots");
    // The outline runs from the first dot's colour to the last's.
    const auto left = enabled.getPixelAt (20, 1), right = enabled.getPixelAt (120, 1);
    EXPECT_GT (left.getRed(), left.getBlue());
    EXPECT_GT (right.getBlue(), right.getRed());

    pill.setEnabled (false);
    const auto disabled = toolbartest::onBackground (pill, "master-pill-disabled");
    const auto dimLeft = disabled.getPixelAt (20, 1), dimRight = disabled.getPixelAt (120, 1);
    EXPECT_TRUE (toolbartest::near (dimLeft, dimRight, 2)) << dimLeft.toString() << " " << dimRight.toString();
    EXPECT_LT (dimLeft.getRed(), dimLeft.getBlue());   // the grey-blue of the dim text, not the red dot
    // Disabled, GO is a faint grey, not the accent.
    const auto go = disabled.getPixelAt (200 - 60, 9);
    EXPECT_LT (std::abs (go.getRed() - go.getGreen()), 20);

    calls.clear();
    toolbartest::click (pill, goCentre());
    toolbartest::click (pill, modesCentre());
    EXPECT_TRUE (calls.empty());
}

TEST_F (MasterPillTest, APulseStartsWhenGoNewlyHasModesAndFollowsTheCosine)
{
    chromefixtures::WindowMouse window (pill);
    window.moveTo ({ 100.0f, 300.0f });   // away from the pill

    pill.setState (MasterPill::toMake, 2);
    EXPECT_TRUE (pill.pulsing());
    EXPECT_TRUE (pill.ticking());
    EXPECT_NEAR (goFill().getRed(), accent.getRed(), 2);

    // A quarter of the way through a period the lift is half; half way it is whole.
    struct Case
    {
        double at;
        double level;
    };
    double t = 0.0;
    for (const Case c : { Case { 0.625, 0.5 }, Case { 1.25, 1.0 }, Case { 2.5, 0.0 }, Case { 3.75, 1.0 } })
    {
        advance (c.at - t);
        t = c.at;
        EXPECT_NEAR (pill.pulseTime(), c.at, 1e-9);
        EXPECT_NEAR (pill.pulseLevel(), c.level, 1e-9) << c.at;
    }
    // At full lift GO's accent is 30 % of the way to white.
    const auto lifted = accent.interpolatedWith (juce::Colours::white, 0.3f);
    EXPECT_TRUE (toolbartest::near (goFill(), lifted, 3)) << goFill().toString() << " " << lifted.toString();

    // Just short of 10 s it still runs; at 10 s it is over and the timer stops.
    advance (6.24);
    EXPECT_TRUE (pill.pulsing());
    advance (0.02);
    EXPECT_FALSE (pill.pulsing());
    EXPECT_FALSE (pill.ticking());
    EXPECT_EQ (pill.pulseTime(), 0.0);
    EXPECT_NEAR (goFill().getRed(), accent.getRed(), 2);
}

TEST_F (MasterPillTest, AThirdModeRestartsThePulseAndUntickingOneDoesNot)
{
    chromefixtures::WindowMouse window (pill);
    window.moveTo ({ 100.0f, 300.0f });

    pill.setState (MasterPill::toMake, 2);
    advance (4.0);
    pill.setState (MasterPill::toMake, 3);
    EXPECT_TRUE (pill.pulsing());
    EXPECT_EQ (pill.pulseTime(), 0.0);

    advance (4.0);
    pill.setState (MasterPill::toMake, 2);
    EXPECT_EQ (pill.count(), 2);
    EXPECT_NEAR (pill.pulseTime(), 4.0, 1e-9);

    // The same count again is no news either; only the remaining time runs out.
    pill.setState (MasterPill::toMake, 2);
    advance (6.5);
    EXPECT_FALSE (pill.pulsing());

    // Making, or all made, ends a pulse at once.
    pill.setState (MasterPill::toMake, 3);
    EXPECT_TRUE (pill.pulsing());
    pill.setState (MasterPill::making, 0);
    EXPECT_FALSE (pill.pulsing());
    EXPECT_FALSE (pill.ticking());
    EXPECT_EQ (pill.count(), 0);
}

TEST_F (MasterPillTest, AHoverEndsThePulseAndANewCountUnderTheMouseStartsNone)
{
    chromefixtures::WindowMouse window (pill);
    window.moveTo ({ 100.0f, 300.0f });
    pill.setState (MasterPill::toMake, 1);
    advance (1.0);
    ASSERT_TRUE (pill.pulsing());

    window.moveTo (modesCentre());
    EXPECT_EQ (pill.hoveredPart(), MasterPill::modesPart);
    EXPECT_FALSE (pill.pulsing());
    EXPECT_FALSE (pill.ticking());
    EXPECT_EQ (pill.pulseTime(), 0.0);

    pill.setState (MasterPill::toMake, 2);
    EXPECT_FALSE (pill.pulsing());

    // Away again, the next increase pulses.
    window.moveTo ({ 100.0f, 300.0f });
    EXPECT_EQ (pill.hoveredPart(), MasterPill::noPart);
    pill.setState (MasterPill::toMake, 3);
    EXPECT_TRUE (pill.pulsing());
}

TEST_F (MasterPillTest, APulseWaitsForThePillToShow)
{
    pill.setState (MasterPill::toMake, 2);
    EXPECT_TRUE (pill.pulsing());
    EXPECT_FALSE (pill.ticking());   // not on screen: no timer

    chromefixtures::WindowMouse window (pill);
    window.moveTo ({ 100.0f, 300.0f });
    toolbartest::snapshot (pill);    // its first paint starts the pulse
    EXPECT_TRUE (pill.ticking());

    pill.removeFromDesktop();
    pill.setVisible (false);
    advance (0.5);
    EXPECT_FALSE (pill.ticking());
}

TEST_F (MasterPillTest, MakingShowsAStopSquareOverTheProgress)
{
    pill.setState (MasterPill::making, 0);
    pill.setProgress (0.5);
    const auto image = toolbartest::onBackground (pill, "master-pill-making");
    const int goLeft = 200 - 64;
    // The bar covers the left half of GO at 0.85, the rest shows the part at 0.22.
    const auto bar = image.getPixelAt (goLeft + 6, 9), rest = image.getPixelAt (200 - 10, 17);
    EXPECT_GT (bar.getBrightness(), rest.getBrightness() + 0.2f);
    EXPECT_TRUE (toolbartest::near (bar, pillFill.interpolatedWith (accent, 0.22f).interpolatedWith (accent, 0.85f), 4))
        << bar.toString();
    // The stop square sits 1 px left of GO's centre, white.
    const auto square = image.getPixelAt (goLeft + 32 - 1, 17);
    EXPECT_GT (square.getBrightness(), 0.95f);

    pill.setProgress (3.0);
    EXPECT_EQ (pill.progress(), 1.0);
    pill.setProgress (-1.0);
    EXPECT_EQ (pill.progress(), 0.0);
}

TEST_F (MasterPillTest, TipsNameWhatAClickDoes)
{
    EXPECT_EQ (pill.tipFor (MasterPill::modesPart), "The modes GO makes: tick them here");
    pill.setState (MasterPill::allMade, 0);
    EXPECT_EQ (pill.tipFor (MasterPill::goPart), "Every ticked mode is made; a click picks more");
    pill.setState (MasterPill::toMake, 1);
    EXPECT_EQ (pill.tipFor (MasterPill::goPart), "Make a master in every ticked mode that has none");
    pill.setState (MasterPill::making, 0);
    EXPECT_EQ (pill.tipFor (MasterPill::goPart), "Stop making the masters");
    EXPECT_EQ (pill.tipFor (MasterPill::noPart), juce::String());
}
