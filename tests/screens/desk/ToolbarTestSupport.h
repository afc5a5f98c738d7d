#pragma once

#include "brimvale/desk/DeskWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>

// What the toolbar's tests share: the words and fonts, mouse events sent to a control, and
// pictures of a control on the desk's background.
namespace toolbartest
{
inline void loadWordsAndFonts()
{
    tamblet::dorvel::loadUiFonts();
    tamblet::i18n::Phrasebook::instance().load (tamblet::brimvale::deskWords, tamblet::brimvale::deskWordsSize);
}

/** A left-button event on the component at `where`, pressed at `down`. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> where, juce::Point<float> down,
                                 bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             down, now, 1, dragged);
}

/** A click there: pressed and released without moving. */
inline void click (juce::Component& component, juce::Point<float> where)
{
    component.mouseDown (mouseAt (component, where, where));
    component.mouseUp (mouseAt (component, where, where));
}

/** A press at `from` dragged to `to` and released there. */
inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to)
{
    component.mouseDown (mouseAt (component, from, from));
    component.mouseDrag (mouseAt (component, to, from, true));
    component.mouseUp (mouseAt (component, to, from, true));
}

inline void hoverAt (juce::Component& component, juce::Point<float> where)
{
    component.mouseEnter (mouseAt (component, where, where));
    component.mouseMove (mouseAt (component, where, where));
}

/** The component as `createComponentSnapshot` draws it (transparent where it paints nothing). */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false);
}

/** The snapshot laid on the window background, kept in the gallery under `name`; returned. */
inline juce::Image onBackground (juce::Component& component, const std::string& name)
{
    const juce::Image shot = snapshot (component);
    juce::Image image (juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff090613));
        g.drawImageAt (shot, 0, 0);
    }
    gallery::keep (image, name);
    return image;
}

/** The largest alpha of the snapshot within the area. */
inline float mostAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    float most = 0.0f;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = std::max (most, image.getPixelAt (x, y).getFloatAlpha());
    return most;
}

/** Whether two colours are within `tolerance` in every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace toolbartest
