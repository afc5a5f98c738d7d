/*
 * Checks the texts zoomTexts makes for a view of a track, then the pill that shows them: its
 * layout at each width, its clicks, its dimming and its tips. A view is two fractions of the
 * track's length, and the texts made from it reach the pill through setSpan and setWidest. The
 * fixture wires the three callbacks to one list of words, so a test reads from that list which
 * part answered. Pointer positions and pixel areas come from partRect, so they follow the layout
 * the pill has at that moment.
 */
#include "brimvale/screens/desk/ToolbarTexts.h"
#include "brimvale/screens/desk/ZoomPill.h"

#include "ToolbarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
// The bytes are an en dash in UTF-8 and must go through fromUTF8, as juce::String takes a plain
// char pointer to be ASCII.
const juce::String dash = juce::String::fromUTF8 ("\xE2\x80\x93");

// The dash has an ordinary space on both sides. The texts are compared exactly, so a change of
// spacing in zoomTexts has to be made here too.
juce::String spanOf (const char* from, const char* to)
{
    return juce::String (from) + " " + dash + " " + to;
}

class ZoomPillTest : public ::testing::Test
{
protected:
    // Runs once for the suite, before the first pill is set up and measured.
    static void SetUpTestSuite() { toolbartest::loadWordsAndFonts(); }

    /** A pill showing a whole 3:45.5 track. */
    void SetUp() override
    {
        // 225.5 s is 3 min 45.5 s, and 0.0 to 1.0 is the whole of it. The pill is sized last
        // because preferredWidth follows the text given to setWidest.
        const ZoomTexts texts = zoomTexts (225.5, 0.0, 1.0);
        pill.setSpan (texts.span, texts.sizing);
        pill.setWidest (texts.twoDecimalSizing);
        pill.setSize (pill.preferredWidth(), 30);
        pill.onZoomOut = [this] { calls.push_back ("out"); };
        pill.onZoomIn = [this] { calls.push_back ("in"); };
        pill.onWholeTrack = [this] { calls.push_back ("whole"); };
    }

    // Reads the layout at the time of the call, so it stays right after a setSize.
    juce::Point<float> centreOf (int part) const { return pill.partRect (part).getCentre(); }

    ZoomPill pill;
    // One word per callback, in the order they fired. A test with several cases clears it before
    // each one.
    std::vector<std::string> calls;
};
} // namespace

TEST (ZoomTexts, ReadTheViewAtThePrecisionOfItsSpan)
{
    const double length = 225.5;
    struct Case
    {
        // Fractions of the track, not seconds; the cases divide seconds by the length to get them.
        double from, to;
        juce::String span;
        bool zoomed;
    };
    const std::vector<Case> cases {
        { 0.0, 1.0, spanOf ("0:00", "3:46"), false },                               // the end rounded to whole seconds
        { 100.0 / length, 110.0 / length, spanOf ("1:40.0", "1:50.0"), true },      // 10 s: one decimal
        { 100.0 / length, 104.0 / length, spanOf ("1:40.00", "1:44.00"), true },    // 4 s: two decimals
        { 0.0, 61.0 / length, spanOf ("0:00", "1:01"), true },                      // over a minute: whole seconds
        { 30.0 / length, 35.0 / length, spanOf ("0:30.0", "0:35.0"), true },        // 5 s: one decimal
        { 200.5 / length, 1.0, spanOf ("3:20.5", "3:46.0"), true },                 // to the end: rounded length
        { 0.0, 0.9995, spanOf ("0:00", "3:45"), false },                            // all but a sliver: not zoomed
    };
    // The end of the view is rounded in two ways. At exactly 1.0 it is the length rounded to 226
    // s, hence 3:46.0 even with a decimal. Just short of it, 0.9995 * 225.5 = 225.39 s, which
    // reads 3:45, and the sliver left out does not count as zoomed.
    for (const auto& c : cases)
    {
        const ZoomTexts texts = zoomTexts (length, c.from, c.to);
        EXPECT_EQ (texts.span, c.span) << c.from << " " << c.to;
        EXPECT_EQ (texts.zoomed, c.zoomed) << c.from << " " << c.to;
    }
}

TEST (ZoomTexts, SizeByTheWidestTimeOfTheTrack)
{
    // Every digit becomes an 8, so the sizing text depends on the number of digits and not on the
    // time shown. Both ends take the form of the longest time.
    EXPECT_EQ (zoomTexts (225.5, 0.0, 1.0).sizing, spanOf ("8:88", "8:88"));
    // The two-decimal form is there even for a view that shows whole seconds, so the pill can
    // reserve room for it in advance.
    EXPECT_EQ (zoomTexts (225.5, 0.0, 1.0).twoDecimalSizing, spanOf ("8:88.88", "8:88.88"));
    EXPECT_EQ (zoomTexts (225.5, 0.0, 10.0 / 225.5).sizing, spanOf ("8:88.8", "8:88.8"));
    // From an hour the whole seconds carry the hours; with decimals the minutes run on.
    EXPECT_EQ (zoomTexts (3725.0, 0.0, 1.0).span, spanOf ("0:00", "1:02:05"));
    EXPECT_EQ (zoomTexts (3725.0, 0.0, 1.0).sizing, spanOf ("8:88:88", "8:88:88"));
    // Half of 3725 s is 1862.5 s, or 31 min 2.5 s, and the view ends 10 s later.
    EXPECT_EQ (zoomTexts (3725.0, 0.5, 0.5 + 10.0 / 3725.0).span, spanOf ("31:02.5", "31:12.5"));
    // Without a track there is nothing but zero.
    EXPECT_EQ (zoomTexts (0.0, 0.0, 1.0).span, spanOf ("0:00", "0:00"));
}

TEST_F (ZoomPillTest, ANarrowPillGivesUpTheSpanFirst)
{
    const int content = pill.preferredWidth();
    // The widths below hold only while the pill is narrower than its content. If this failed, the
    // 150 px case would have spare room and be centred instead.
    ASSERT_GT (content, 150);
    struct Case
    {
        int width;
        float out, span, in, whole;
    };
    // Below its content the pill is all content: 30 px whole track, 2 px apart, 24 px buttons.
    const std::vector<Case> cases {
        { 150, 24, 70, 24, 30 },
        { 100, 24, 20, 24, 30 },
        { 80, 24, 0, 24, 30 },
        { 60, 24, 0, 24, 30 },
        { 50, 18, 0, 18, 30 },
        { 30, 0, 0, 0, 30 },
        { 20, 0, 0, 0, 20 },
    };
    // The fixed parts take 30 + 2 + 24 + 24 = 80 px and the span gets the rest: 70 at 150, 20 at
    // 100 and nothing at 80. At 50 the buttons measure 50 - 32 = 18, and at 30 they are gone.
    for (const auto& c : cases)
    {
        pill.setSize (c.width, 30);
        EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::zoomOutPart).getWidth(), c.out) << c.width;
        EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::spanPart).getWidth(), c.span) << c.width;
        EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::zoomInPart).getWidth(), c.in) << c.width;
        EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::wholeTrackPart).getWidth(), c.whole) << c.width;
        // The outer parts stay pinned to the edges of the pill at each of these widths, and parts
        // keep its full height.
        EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::wholeTrackPart).getRight(), static_cast<float> (c.width)) << c.width;
        EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::zoomOutPart).getX(), 0.0f) << c.width;
        EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::zoomOutPart).getHeight(), 30.0f) << c.width;
    }

    // Wider than its content it centres the content, which is narrower without decimals than
    // the width it asks for.
    pill.setSize (content + 100, 30);
    const float left = pill.partRect (ZoomPill::zoomOutPart).getX();
    const float right = pill.partRect (ZoomPill::wholeTrackPart).getRight();
    // Sharing out the extra 100 px alone would give exactly 50 on each side. The margin is larger
    // because the whole-second text shown is narrower than the two-decimal text the width was
    // reserved for.
    EXPECT_GT (left, 50.0f);
    EXPECT_FLOAT_EQ (left, static_cast<float> (content + 100) - right);
    // The span starts right at the end of the 24 px zoom-out button, with no gap.
    EXPECT_FLOAT_EQ (pill.partRect (ZoomPill::spanPart).getX(), left + 24.0f);
}

TEST_F (ZoomPillTest, TheWidthFollowsTheWidestSpanNotTheShownOne)
{
    const int whole = pill.preferredWidth();
    // A view of 4 s shows two decimals, a longer text than the whole track's. The two-decimal
    // sizing text is the same for both views, as the length is, so the pill keeps its width while
    // the user zooms.
    const ZoomTexts zoomed = zoomTexts (225.5, 100.0 / 225.5, 104.0 / 225.5);
    pill.setSpan (zoomed.span, zoomed.sizing);
    pill.setWidest (zoomed.twoDecimalSizing);
    EXPECT_EQ (pill.preferredWidth(), whole);
}

TEST_F (ZoomPillTest, NotZoomedOnlyZoomInAnswers)
{
    struct Case
    {
        bool zoomed;
        int part;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases {
        { false, ZoomPill::zoomOutPart, {} },
        { false, ZoomPill::wholeTrackPart, {} },
        { false, ZoomPill::zoomInPart, { "in" } },
        { false, ZoomPill::spanPart, {} },
        { true, ZoomPill::zoomOutPart, { "out" } },
        { true, ZoomPill::wholeTrackPart, { "whole" } },
        { true, ZoomPill::zoomInPart, { "in" } },
        { true, ZoomPill::spanPart, {} },
    };
    for (const auto& c : cases)
    {
        calls.clear();
        // The zoomed state is set on its own; the texts in the pill remain those of the whole
        // track.
        pill.setZoomed (c.zoomed);
        toolbartest::click (pill, centreOf (c.part));
        EXPECT_EQ (calls, c.calls) << c.zoomed << " part " << c.part;
    }

    // A drag across the button is no click.
    calls.clear();
    pill.setZoomed (true);
    // The pointer moves 16 px but stays inside the 24 px button, 12 px to either side of its
    // centre. Pressing and releasing on the same part is therefore not enough for a click.
    toolbartest::drag (pill, centreOf (ZoomPill::zoomInPart).translated (-8, 0), centreOf (ZoomPill::zoomInPart).translated (8, 0));
    EXPECT_TRUE (calls.empty());
}

TEST_F (ZoomPillTest, NotZoomedTheWideningGlyphsAreDimmedAndUnlit)
{
    // Rounded to whole pixels, since the snapshot is read by pixel.
    const auto glyphArea = [this] (int part) { return pill.partRect (part).toNearestInt(); };

    pill.setZoomed (false);
    // The pointer is placed before the snapshot, otherwise the missing hover plate would prove
    // nothing.
    toolbartest::hoverAt (pill, centreOf (ZoomPill::zoomOutPart));
    toolbartest::onBackground (pill, "zoom-pill-whole-track");
    const auto shot = toolbartest::snapshot (pill);
    // The limits for the dimmed glyphs, 0.45 and 0.55, lie well below the 0.7 and 0.9 asked for
    // once zoomed, so one look cannot pass both halves of the test.
    EXPECT_LT (toolbartest::mostAlpha (shot, glyphArea (ZoomPill::zoomOutPart)), 0.45f);
    EXPECT_LT (toolbartest::mostAlpha (shot, glyphArea (ZoomPill::wholeTrackPart)), 0.55f);
    EXPECT_GT (toolbartest::mostAlpha (shot, glyphArea (ZoomPill::zoomInPart)), 0.9f);
    EXPECT_GT (toolbartest::mostAlpha (shot, glyphArea (ZoomPill::spanPart)), 0.9f);
    // No hover plate behind a button that does nothing: its corner stays clear.
    const auto out = pill.partRect (ZoomPill::zoomOutPart);
    EXPECT_EQ (shot.getPixelAt (static_cast<int> (out.getX()) + 3, 4).getAlpha(), 0);

    pill.setZoomed (true);
    toolbartest::hoverAt (pill, centreOf (ZoomPill::zoomOutPart));
    const auto zoomedShot = toolbartest::snapshot (pill);
    toolbartest::onBackground (pill, "zoom-pill-zoomed-hover");
    // The minus is one antialiased stroke, so it never quite covers a pixel.
    EXPECT_GT (toolbartest::mostAlpha (zoomedShot, glyphArea (ZoomPill::zoomOutPart)), 0.7f);
    EXPECT_GT (toolbartest::mostAlpha (zoomedShot, glyphArea (ZoomPill::wholeTrackPart)), 0.9f);
    // The hover plate, 0x18 white, now lies behind the zoom-out button.
    EXPECT_NEAR (zoomedShot.getPixelAt (static_cast<int> (out.getX()) + 3, 4).getAlpha(), 0x18, 2);
}

TEST_F (ZoomPillTest, TipsFollowTheHoveredPart)
{
    const std::vector<std::pair<int, juce::String>> cases {
        { ZoomPill::zoomOutPart, "Zoom out  ( - )" },
        { ZoomPill::spanPart, "The part of the track in view" },
        { ZoomPill::zoomInPart, "Zoom in  ( + )" },
        { ZoomPill::wholeTrackPart, "The whole track" },
    };
    for (const auto& [part, tip] : cases)
    {
        toolbartest::hoverAt (pill, centreOf (part));
        EXPECT_EQ (pill.hoveredPart(), part);
        EXPECT_EQ (pill.getTooltip(), tip);
    }
    // The loop ends on the whole-track part, so there is still a tip for the exit to clear. The
    // point at x = -5 lies outside the pill.
    pill.mouseExit (toolbartest::mouseAt (pill, { -5.0f, 5.0f }, { -5.0f, 5.0f }));
    EXPECT_EQ (pill.getTooltip(), juce::String());
}
