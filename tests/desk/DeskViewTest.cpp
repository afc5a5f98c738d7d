#include "DeskTestSupport.h"

#include "brimvale/desk/ViewDrag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using desktest::RecordingListener;
using tamblet::brimvale::Desk;
using tamblet::brimvale::Edition;
using tamblet::brimvale::ScrollMode;
using tamblet::brimvale::ViewDrag;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double tolerance = 1e-12;

/** A desk showing from..to, with a listener that has heard nothing yet. */
struct ViewedDesk
{
    Desk desk { Edition::zero };
    RecordingListener listener;

    ViewedDesk (double from, double to)
    {
        desk.setView (from, to);
        desk.addListener (&listener);
    }

    void expectView (double from, double to) const
    {
        EXPECT_NEAR (desk.viewFrom(), from, tolerance);
        EXPECT_NEAR (desk.viewTo(), to, tolerance);
    }
};

// A plot area from x 100 to 300.
const juce::Range<int> area { 100, 300 };

TEST (DeskView, SetViewKeepsTheSpanWithinTheNarrowestAndTheWholeTrackAndTheRangeInsideIt)
{
    struct Case
    {
        double from, to;
        double wantFrom, wantTo;
    };
    const Case cases[] = {
        { 0.5, 0.5, 0.5, 0.502 },     // widened to the narrowest span
        { 0.9, 1.4, 0.5, 1.0 },       // moved back inside the track
        { -0.2, 0.3, 0.0, 0.5 },      // moved forward inside it
        { 0.3, 0.2, 0.3, 0.302 },     // a reversed range is the narrowest
        { -3.0, 4.0, 0.0, 1.0 },      // wider than the track: the whole track
        { 0.999, 1.0, 0.998, 1.0 },   // the narrowest span at the very end
        { nan, 0.5, 0.25, 0.5 },      // not a number: the view stays
        { 0.1, std::numeric_limits<double>::infinity(), 0.25, 0.5 },
    };
    for (const Case& c : cases)
    {
        ViewedDesk viewed (0.25, 0.5);
        viewed.desk.setView (c.from, c.to);
        SCOPED_TRACE (testing::Message() << c.from << " .. " << c.to);
        viewed.expectView (c.wantFrom, c.wantTo);
        EXPECT_LE (viewed.desk.viewTo(), 1.0);
        EXPECT_EQ (viewed.listener.heard, (std::vector<std::string> { "look" }));
    }
}

TEST (DeskView, ZoomAboutIgnoresAFactorOfZeroOrLessAndKeepsTheAnchorWhereItWas)
{
    for (const double factor : { 0.0, -2.0, nan })
    {
        ViewedDesk viewed (0.2, 0.6);
        viewed.desk.zoomAbout (factor, 0.4, 0.5);
        viewed.expectView (0.2, 0.6);
        EXPECT_TRUE (viewed.listener.heard.empty());
    }

    // Twice as close about the point 0.3 of the track, which stays a quarter across the view.
    ViewedDesk viewed (0.2, 0.6);
    viewed.desk.zoomAbout (2.0, 0.3, 0.25);
    viewed.expectView (0.25, 0.45);
    EXPECT_EQ (viewed.listener.heard, (std::vector<std::string> { "look" }));
}

TEST (DeskView, ZoomAtNeverZoomsOutByAFactorBelowOneTwentieth)
{
    struct Case
    {
        float x;
        double factor;
        juce::Range<int> area;
        double wantFrom, wantTo;
    };
    // From 0.4 .. 0.41: out by 20 about the middle gives a span of 0.2 around 0.405, where a
    // factor of 0.001 would have shown the whole track.
    const Case cases[] = {
        { 200.0f, 0.001, area, 0.305, 0.505 },
        { 200.0f, 0.0, area, 0.305, 0.505 },
        { 200.0f, -1.0, area, 0.305, 0.505 },
        { 100.0f, 0.05, area, 0.4, 0.6 },                      // the left edge stays put
        { 900.0f, 0.05, area, 0.21, 0.41 },                    // right of the area: its right edge
        { 5.0f, 0.05, juce::Range<int> (40, 40), 0.305, 0.505 },    // no width: the middle
        { 250.0f, 2.0, area, 0.40375, 0.40875 },               // in by 2 three quarters across
    };
    for (const Case& c : cases)
    {
        ViewedDesk viewed (0.4, 0.41);
        SCOPED_TRACE (testing::Message() << "x " << c.x << ", factor " << c.factor);
        viewed.desk.zoomAt (c.x, c.factor, c.area);
        viewed.expectView (c.wantFrom, c.wantTo);
    }
}

TEST (DeskView, TheWheelZoomsWithCtrlAndPansOnlyWhileZoomedIn)
{
    struct Case
    {
        const char* what;
        double from, to;
        Desk::Wheel wheel;
        bool handled;
        double wantFrom, wantTo;
    };
    // e^(3 × 0.2) = 1.8221188; e^(3 × 0.5) = 4.4816891.
    const Case cases[] = {
        { "whole track, horizontal", 0.0, 1.0, { 200.0f, 0.3f, 0.0f, false, false }, false, 0.0, 1.0 },
        { "whole track, vertical", 0.0, 1.0, { 200.0f, 0.0f, 0.3f, false, false }, false, 0.0, 1.0 },
        { "whole track, shift", 0.0, 1.0, { 200.0f, 0.0f, 0.3f, false, true }, false, 0.0, 1.0 },
        { "ctrl in", 0.0, 1.0, { 200.0f, 0.0f, 0.2f, true, false }, true, 0.5 - 0.5 / 1.8221188, 0.5 + 0.5 / 1.8221188 },
        { "ctrl in, clamped", 0.0, 1.0, { 100.0f, 0.0f, 2.0f, true, false }, true, 0.0, 1.0 / 4.4816891 },
        { "ctrl out, clamped", 0.4, 0.5, { 300.0f, 0.0f, -7.0f, true, false }, true, 0.5 - 0.1 * 4.4816891, 0.5 },
        { "zoomed in, horizontal", 0.4, 0.5, { 200.0f, 0.2f, 0.1f, false, false }, true, 0.39, 0.49 },
        { "zoomed in, shift", 0.4, 0.5, { 200.0f, 0.0f, -0.4f, false, true }, true, 0.42, 0.52 },
        { "zoomed in, vertical alone", 0.4, 0.5, { 200.0f, 0.0f, 0.4f, false, false }, false, 0.4, 0.5 },
        { "zoomed in, no turn", 0.4, 0.5, { 200.0f, 0.0f, 0.0f, false, true }, false, 0.4, 0.5 },
    };
    for (const Case& c : cases)
    {
        ViewedDesk viewed (c.from, c.to);
        SCOPED_TRACE (c.what);
        EXPECT_EQ (viewed.desk.wheelZoom (c.wheel, area), c.handled);
        EXPECT_NEAR (viewed.desk.viewFrom(), c.wantFrom, 1e-7);
        EXPECT_NEAR (viewed.desk.viewTo(), c.wantTo, 1e-7);
        EXPECT_EQ (viewed.listener.heard.empty(), ! c.handled);
    }
}

TEST (DeskView, SmoothScrollCentresThePlayPositionOnWholeColumnsAndTellsOnlyThatTheViewMoved)
{
    struct Case
    {
        double position;
        int columns;
        double wantFrom, wantTo;
    };
    // From 0.3 .. 0.4: a span of 0.1, ten columns of 0.01.
    const Case cases[] = {
        { 0.5234, 10, 0.47, 0.57 },      // 0.4734 snaps to 0.47
        { 0.5254, 10, 0.48, 0.58 },      // 0.4754 snaps to 0.48
        { 0.5250, 4, 0.475, 0.575 },     // columns of 0.025: 0.475 is whole already
        { 0.5234, 0, 0.4734, 0.5734 },   // no blocks: centred exactly
        { 0.99, 10, 0.9, 1.0 },          // kept inside the track
        { 0.01, 10, 0.0, 0.1 },
    };
    for (const Case& c : cases)
    {
        ViewedDesk viewed (0.3, 0.4);
        SCOPED_TRACE (testing::Message() << c.position << " over " << c.columns);
        viewed.desk.followCue (c.position, c.columns);
        viewed.expectView (c.wantFrom, c.wantTo);
        EXPECT_EQ (viewed.listener.heard, (std::vector<std::string> { "moved" }));
    }

    ViewedDesk centred (0.3, 0.4);
    centred.desk.followCue (0.35, 10);
    centred.desk.followCue (nan, 10);
    centred.expectView (0.3, 0.4);
    EXPECT_TRUE (centred.listener.heard.empty());
}

TEST (DeskView, PagesScrollTurnsAPageOnlyWhenThePlayPositionLeavesTheView)
{
    ViewedDesk viewed (0.2, 0.3);
    viewed.desk.setScroll (ScrollMode::pages);
    viewed.listener.heard.clear();

    for (const double inside : { 0.2, 0.25, 0.3 })
        viewed.desk.followCue (inside, 10);
    viewed.expectView (0.2, 0.3);
    EXPECT_TRUE (viewed.listener.heard.empty());

    viewed.desk.followCue (0.35, 10);
    viewed.expectView (0.348, 0.448);
    viewed.desk.followCue (0.1, 10);
    viewed.expectView (0.098, 0.198);
    EXPECT_EQ (viewed.listener.heard, (std::vector<std::string> { "look", "look" }));
}

TEST (DeskView, TheCueIsNeverNegative)
{
    struct Case
    {
        double seconds;
        bool dragging;
        double want;
    };
    const Case cases[] = {
        { -3.0, false, 0.0 }, { 0.0, false, 0.0 }, { nan, true, 0.0 },
        { std::numeric_limits<double>::infinity(), false, 0.0 }, { 12.5, true, 12.5 },
    };
    for (const Case& c : cases)
    {
        ViewedDesk viewed (0.0, 1.0);
        viewed.desk.setCue (c.seconds, c.dragging);
        EXPECT_EQ (viewed.desk.cueSeconds(), c.want) << c.seconds;
        EXPECT_EQ (viewed.desk.cueDragging(), c.dragging);
        EXPECT_EQ (viewed.listener.heard, (std::vector<std::string> { "look" }));
    }
}

TEST (DeskView, ADragPansOnceThePointerHasMovedFivePixelsAndOnlyWhileZoomedIn)
{
    ViewedDesk whole (0.0, 1.0);
    ViewDrag still;
    still.start (whole.desk, 100.0f);
    EXPECT_FALSE (still.drag (whole.desk, 160.0f, 200.0f));
    whole.expectView (0.0, 1.0);

    ViewedDesk zoomed (0.4, 0.5);
    ViewDrag drag;
    drag.start (zoomed.desk, 100.0f);
    EXPECT_FALSE (drag.drag (zoomed.desk, 104.0f, 200.0f));
    EXPECT_FALSE (drag.drag (zoomed.desk, 140.0f, 0.0f));
    zoomed.expectView (0.4, 0.5);
    EXPECT_TRUE (zoomed.listener.heard.empty());

    // 20 px of 200 is a tenth of the view's width, against the pointer.
    EXPECT_TRUE (drag.drag (zoomed.desk, 120.0f, 200.0f));
    zoomed.expectView (0.39, 0.49);
    // Once started it follows every move, also back within 5 px of the start.
    EXPECT_TRUE (drag.drag (zoomed.desk, 98.0f, 200.0f));
    zoomed.expectView (0.401, 0.501);
    EXPECT_TRUE (drag.started());

    drag.start (zoomed.desk, 50.0f);
    EXPECT_FALSE (drag.started());
}
} // namespace
