/*
 * Feeds a desktop pill synthetic mouse events and counts its clicks, to show that movement, not
 * holding time, turns a press into a drag. One window serves every case: each press clears the
 * count, while the event clock runs on from case to case.
 */
#include "dorvel/view/Theme.h"
#include "dorvel/widgets/MouseClick.h"
#include "dorvel/widgets/Pill.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tamblet::dorvel;

namespace
{
/** A pill in a window of its own, fed mouse events through its window at chosen times, so that
    JUCE's own mouse source decides what was a drag. */
struct WindowedPill
{
    Pill pill { "Go", accentColour, 0 };
    int clicks = 0;
    // Event time in milliseconds, advanced only by send, so a two-second hold needs no real
    // waiting.
    juce::int64 time = 1000000;

    WindowedPill()
    {
        pill.onClick = [this] { ++clicks; };
        pill.setBounds (40, 40, 120, 30);
        pill.setVisible (true);
        // Creates the peer that send feeds; without it getPeer() would return null.
        pill.addToDesktop (0);
    }

    ~WindowedPill() { pill.removeFromDesktop(); }

    void send (juce::Point<float> at, bool down, int afterMs)
    {
        time += afterMs;
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (pill.localPointToGlobal (at));
        // The pill is itself the window, so its local point also serves as the peer's position.
        pill.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                          juce::ModifierKeys (down ? juce::ModifierKeys::leftButtonModifier : 0),
                                          juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, time);
    }

    /** Presses at one place, waits, and lets go at another. */
    int press (juce::Point<float> from, juce::Point<float> to, int heldMs)
    {
        clicks = 0;
        send (from, false, 50);
        send (from, true, 50);
        // Moves with the button still down: for 800 ms, this comes 400 ms after the press and the
        // release another 400 ms later.
        send (to, true, heldMs / 2);
        send (to, false, heldMs / 2);
        messagepump::runPendingMessages();
        return clicks;
    }
};

TEST (MouseClick, ASlowSteadyClickClicksAndADragDoesNot)
{
    WindowedPill w;
    // Even 20 px to the right, x = 80 of 120, the release still lands on the pill, so only the
    // drag can prevent the click.
    const juce::Point<float> middle { 60.0f, 15.0f };
    struct Case
    {
        const char* what;
        float moved;
        int heldMs;
        int clicks;
    };
    const Case cases[] {
        { "a quick click", 0.0f, 100, 1 },
        { "held for two seconds in place", 0.0f, 2000, 1 },
        { "held long with a tremble of 2 px", 2.0f, 800, 1 },
        { "dragged 20 px quickly", 20.0f, 100, 0 },
        { "dragged 20 px slowly", 20.0f, 800, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (w.press (middle, middle.translated (c.moved, 0.0f), c.heldMs), c.clicks) << c.what;
}
} // namespace
