#pragma once

#include "appkit/ChromeTheme.h"
#include "appkit/ProductCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the app kit's tests share: the desktop program's card and theme, and a mouse that reaches
// a component through its window, as the system's own mouse does.
namespace chromefixtures
{
inline vantrel::appkit::ProductCard brimvaleCard()
{
    vantrel::appkit::ProductCard card;
    card.productName = "Brimvale";
    card.productSlug = "brimvale";
    card.productPage = "https://pellory.example/brimvale";
    return card;
}

/** The desktop program's chrome colours, without a typeface. */
inline vantrel::appkit::chrome::ChromeTheme desktopTheme()
{
    vantrel::appkit::chrome::ChromeTheme theme;
    theme.background = juce::Colour (0xff110b24);
    theme.line = juce::Colour (0xff25174c);
    theme.accent = juce::Colour (0xff9778ff);
    theme.attention = juce::Colour (0xffff8a3d);
    theme.text = juce::Colours::white;
    theme.dimText = juce::Colour (0xffa8a8b8);
    theme.brightText = juce::Colours::white;
    return theme;
}

/** Puts a component into a window of its own (under the tests' virtual X server) and sends it
    mouse events through the window, the system's pointer moved along, so that JUCE's mouse source
    knows the button is down, the component under the mouse and where the press began: what drags
    and a button's hover state rest on. */
class WindowMouse
{
public:
    explicit WindowMouse (juce::Component& shown) : component (shown)
    {
        component.setTopLeftPosition (40, 40);
        component.setVisible (true);
        component.addToDesktop (0);
    }

    ~WindowMouse() { component.removeFromDesktop(); }

    WindowMouse (const WindowMouse&) = delete;
    WindowMouse& operator= (const WindowMouse&) = delete;

    /** Moves the mouse to `at` (the component's own coordinates) with the buttons held now. */
    void moveTo (juce::Point<float> at) { send (at, held); }

    /** Moves there and presses the left button, or the right one. */
    void press (juce::Point<float> at, bool rightButton = false)
    {
        moveTo (at);
        held = juce::ModifierKeys (rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        send (at, held);
    }

    /** Moves there and lets the button go. */
    void release (juce::Point<float> at)
    {
        moveTo (at);
        held = juce::ModifierKeys();
        send (at, held);
    }

private:
    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        // JUCE asks the system for the pointer's place whenever it checks what the mouse is
        // over, so the pointer itself is moved there first.
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (component.localPointToGlobal (at));
        if (auto* peer = component.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 50);
    }

    juce::Component& component;
    juce::ModifierKeys held;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace chromefixtures
