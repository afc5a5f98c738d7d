#include "tests/widgets/WidgetProbe.h"

#include "appkit/KitTypeface.h"
#include "appkit/TrackedText.h"

#include <gtest/gtest.h>


using vantrel::appkit::chrome::drawTrackedText;

namespace
{
const juce::Rectangle<float> area { 20.0f, 10.0f, 200.0f, 40.0f };

juce::Image tracked (const juce::String& text, float tracking, int flags)
{
    const juce::Font font = juce::Font (vantrel::appkit::chrome::kitTypeface()).withHeight (20.0f);
    return probe::drawn (240, 60, juce::Colours::transparentBlack, 1.0f, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        drawTrackedText (g, text, area, font, tracking, flags);
    });
}
} // namespace

// Each glyph after the first moves right by its place × the font height × the tracking: with
// three glyphs and 0.5 of 20 px the ink is 2 × 10 px wider; a negative tracking draws as none, and
// an empty text draws nothing.
TEST (TrackedText, SpacesGlyphsByTheTracking)
{
    const auto none = probe::inkBounds (tracked ("III", 0.0f, 1), 60);
    const auto half = probe::inkBounds (tracked ("III", 0.5f, 1), 60);
    EXPECT_EQ (half.getX(), none.getX());
    EXPECT_NEAR (half.getWidth() - none.getWidth(), 20, 1);
    EXPECT_EQ (probe::inkBounds (tracked ("III", -1.0f, 1), 60), none);
    EXPECT_TRUE (probe::inkBounds (tracked ("", 0.5f, 0), 0).isEmpty());
}

// Flag 1 puts the line at the area's left edge, 2 at its right, none centres it; its baseline
// (the foot of "H") lies at the centre plus half the ascent less the descent.
TEST (TrackedText, PlacesTheLineByItsFlags)
{
    const juce::Font font = juce::Font (vantrel::appkit::chrome::kitTypeface()).withHeight (20.0f);
    const float baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
    const auto centred = probe::inkBounds (tracked ("HH", 0.2f, 0), 60);
    const auto left = probe::inkBounds (tracked ("HH", 0.2f, 1), 60);
    const auto right = probe::inkBounds (tracked ("HH", 0.2f, 2), 60);
    EXPECT_NEAR (left.getX(), area.getX(), 3.0f);
    EXPECT_NEAR (right.getRight(), area.getRight(), 3.0f);
    EXPECT_NEAR (centred.toFloat().getCentreX(), area.getCentreX(), 1.5f);
    EXPECT_EQ (left.getWidth(), right.getWidth());
    for (const auto& ink : { centred, left, right })
        EXPECT_NEAR (static_cast<float> (ink.getBottom()), baseline, 1.0f);
}
