#include "tests/widgets/WidgetProbe.h"

#include "appkit/IconButton.h"

#include <gtest/gtest.h>

#include <vector>

using vantrel::appkit::IconButton;

TEST (IconButton, IsNamedIconWithThePointingHand)
{
    IconButton button (8);
    EXPECT_EQ (button.getName(), "icon");
    EXPECT_EQ (button.getKind(), 8);
    EXPECT_EQ (button.getIconColour().getARGB(), 0xffc0c0c8u);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// On a 30 px button the 24-unit grid is fitted into the 18 px square 6 px in (0.75 px a unit).
// Full screen has its brackets on the square's corners (4, 4) .. (20, 20): at 9 and 21 px; leaving
// it turns them in to 8.5 and 15.5 units: at 12.375 and 17.625 px, so the corners stay empty.
TEST (IconButton, DrawsItsBracketsInOrOut)
{
    struct KindCase
    {
        int kind;
        std::vector<juce::Point<int>> ink, empty;
    };
    const std::vector<KindCase> cases {
        { 8, { { 9, 9 }, { 20, 9 }, { 9, 20 }, { 20, 20 }, { 11, 9 }, { 9, 11 } }, { { 15, 15 }, { 12, 12 } } },
        { 9, { { 12, 12 }, { 17, 12 }, { 12, 17 }, { 17, 17 }, { 12, 10 }, { 10, 12 } }, { { 9, 9 }, { 20, 20 }, { 15, 15 } } },
    };
    for (const auto& c : cases)
    {
        IconButton button (c.kind);
        button.setBounds (0, 0, 30, 30);
        const auto image = probe::snapshot (button);
        for (const auto& p : c.ink)
            EXPECT_GT (image.getPixelAt (p.x, p.y).getAlpha(), 120) << c.kind << " at " << p.x << "," << p.y;
        for (const auto& p : c.empty)
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << c.kind << " at " << p.x << "," << p.y;
        const auto ink = probe::inkBounds (image, 0);
        EXPECT_GE (ink.getX(), 7) << c.kind;
        EXPECT_LE (ink.getRight(), 23) << c.kind;
    }
}

// The plate, inset 1 px, shows only while the button is drawn highlighted (white at 0x1e) or
// down alone (0x14); the icon is at 0.82 of its colour at rest, whole highlighted and 0.35
// disabled. A pressed button is drawn both highlighted and down, as JUCE's buttons are.
TEST (IconButton, PaintsItsStates)
{
    struct StateCase
    {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled;
        juce::uint8 plate;
        float iconAlpha;
    };
    const std::vector<StateCase> cases {
        { "rest", juce::Button::buttonNormal, true, 0, 0.82f },
        { "hovered", juce::Button::buttonOver, true, 0x1e, 1.0f },
        { "pressed", juce::Button::buttonDown, true, 0x1e, 1.0f },
        { "disabled", juce::Button::buttonNormal, false, 0, 0.35f },
    };
    for (const auto& c : cases)
    {
        IconButton button (8);
        button.setIconColour (juce::Colour (0xff30e0a0));
        button.setBounds (0, 0, 30, 30);
        button.setEnabled (c.enabled);
        button.setState (c.state);
        const auto image = probe::snapshot (button);
        EXPECT_EQ (image.getPixelAt (15, 3).getAlpha(), c.plate) << c.name;
        EXPECT_EQ (image.getPixelAt (0, 15).getAlpha(), 0) << c.name;
        const auto corner = image.getPixelAt (9, 9);
        const auto icon = juce::Colour (0xff30e0a0).withAlpha (c.iconAlpha);
        const auto expected = c.plate == 0 ? icon : juce::Colours::white.withAlpha (c.plate).overlaidWith (icon);
        EXPECT_NEAR (corner.getAlpha(), expected.getAlpha(), 2) << c.name;
        EXPECT_NEAR (corner.getGreen(), expected.getGreen(), 3) << c.name;
    }
}
