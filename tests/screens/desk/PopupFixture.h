#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/DeskWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

// What the tests of the desk's popups share: the desk's words and fonts, masters put on a desk
// by hand, left-button clicks sent as mouse events and pixel counts of a snapshot.
namespace popupfixture
{
using namespace tamblet::brimvale;

inline const juce::String minus = juce::String::fromUTF8 ("\xE2\x88\x92");

class PopupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tamblet::dorvel::loadUiFonts();
        tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
    }

    /** A master put on the desk as the runner would leave it; its number. */
    static int put (Desk& desk, std::string key, std::string name, MasterState state)
    {
        Desk::Master m;
        m.number = desk.nextNumber();
        m.targetKey = std::move (key);
        m.targetName = std::move (name);
        m.state = state;
        return desk.adoptMaster (std::move (m)).number;
    }

    /** Gives the master its result; made and measured too when `measured`. */
    static void resultIn (Desk& desk, int number, double lufs, double peak, bool measured)
    {
        auto& m = *desk.find (number);
        m.result = MasterResult {};
        m.result->targetKey = m.targetKey;
        m.result->integratedLufs = lufs;
        m.result->truePeakDbtp = peak;
        if (measured)
        {
            m.state = MasterState::made;
            m.measured = tamblet::Measured {};
        }
        desk.notifyMaster (number);
    }

    static juce::MouseEvent event (juce::Component& on, juce::Point<float> at, juce::Point<float> down, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now, down, now, 1, dragged);
    }

    /** A press and release at the point. */
    static void click (juce::Component& on, juce::Point<int> at)
    {
        const auto p = at.toFloat();
        on.mouseDown (event (on, p, p, false));
        on.mouseUp (event (on, p, p, false));
    }

    /** A press at `from` dragged to `to` and released there. */
    static void drag (juce::Component& on, juce::Point<int> from, juce::Point<int> to)
    {
        on.mouseDown (event (on, from.toFloat(), from.toFloat(), false));
        on.mouseUp (event (on, to.toFloat(), from.toFloat(), true));
    }

    static juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), false); }

    /** Pixels of the area whose colour is within `tolerance` of the colour in every channel. */
    static int near (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += std::abs (c.getRed() - colour.getRed()) < tolerance && std::abs (c.getGreen() - colour.getGreen()) < tolerance
                                 && std::abs (c.getBlue() - colour.getBlue()) < tolerance
                             ? 1
                             : 0;
            }
        return count;
    }

    /** Pixels of the area that differ from the colour by more than 24 in some channel. */
    static int inked (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
    {
        const auto inside = area.getIntersection (image.getBounds());
        return inside.getWidth() * inside.getHeight() - near (image, inside, ground);
    }
};
} // namespace popupfixture
