#include "WidgetProbe.h"

#include "dorvel/widgets/GlyphButton.h"

#include <gtest/gtest.h>

#include <vector>

using tamblet::dorvel::GlyphButton;

TEST (GlyphButton, StartsWithItsColoursAndThePointingHand)
{
    GlyphButton button (3, "play");
    EXPECT_EQ (button.colour.getARGB(), 0xffa8a8b8u);
    EXPECT_EQ (button.hotColour, juce::Colours::white);
    EXPECT_EQ (button.speakerScale, 0.0f);
    EXPECT_EQ (button.getName(), "play");
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// The stop square tells the glyph's colour, the space above it the plate: none at rest, 0x18
// white hovered, 0x24 pressed; disabled, the glyph keeps 0.4 of its alpha.
TEST (GlyphButton, PaintsItsStates)
{
    struct StateCase
    {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled;
        juce::uint8 plateAlpha;
        juce::Colour glyph;
    };
    const std::vector<StateCase> cases {
        { "rest", juce::Button::buttonNormal, true, 0, juce::Colour (0xffa8a8b8) },
        { "hovered", juce::Button::buttonOver, true, 0x18, juce::Colour (0xff30e0a0) },
        { "pressed", juce::Button::buttonDown, true, 0x24, juce::Colour (0xff30e0a0) },
        { "disabled", juce::Button::buttonNormal, false, 0, juce::Colour (0xffa8a8b8).withAlpha (0.4f) },
    };
    for (const auto& c : cases)
    {
        GlyphButton button (2, "stop");
        button.hotColour = juce::Colour (0xff30e0a0);
        button.setBounds (0, 0, 40, 40);
        button.setEnabled (c.enabled);
        button.setState (c.state);
        const juce::Image image = probe::snapshot (button);
        EXPECT_EQ (image.getPixelAt (20, 4).getAlpha(), c.plateAlpha) << c.name;
        EXPECT_EQ (image.getPixelAt (0, 20).getAlpha(), 0) << c.name;
        const juce::Colour middle = image.getPixelAt (20, 20);
        const juce::Colour expected = c.plateAlpha == 0 ? c.glyph : juce::Colour (0x00ffffff).withAlpha (c.plateAlpha).overlaidWith (c.glyph);
        EXPECT_NEAR (middle.getAlpha(), expected.getAlpha(), 1) << c.name;
        EXPECT_NEAR (middle.getRed(), expected.getRed(), 2) << c.name;
        EXPECT_NEAR (middle.getGreen(), expected.getGreen(), 2) << c.name;
    }
}

// Each glyph box is centred: 0.42 of the side high (0.5 for open file, share and output) and as
// wide, or 1.35 times as wide for to start, back and forward.
TEST (GlyphButton, EachKindFillsItsCentredBox)
{
    struct BoxCase
    {
        int kind;
        float width, height;
    };
    const float small = 0.42f * 40.0f, large = 0.5f * 40.0f;
    const std::vector<BoxCase> cases {
        { 0, 1.35f * small, small }, { 1, 1.35f * small, small }, { 2, 0.84f * small, 0.84f * small },
        { 4, 0.84f * small, small }, { 5, 1.35f * small, small }, { 6, large, large },
    };
    for (const auto& c : cases)
    {
        GlyphButton button (c.kind, "glyph");
        button.setBounds (0, 0, 40, 40);
        const auto ink = probe::inkBounds (probe::snapshot (button), 128);
        EXPECT_NEAR (ink.getWidth(), c.width, 1.0f) << c.kind;
        EXPECT_NEAR (ink.getHeight(), c.height, 1.0f) << c.kind;
        EXPECT_NEAR (ink.toFloat().getCentreX(), 20.0f, 1.0f) << c.kind;
        EXPECT_NEAR (ink.toFloat().getCentreY(), 20.0f, 1.0f) << c.kind;
    }
    for (int kind = 0; kind <= 8; ++kind)
    {
        GlyphButton button (kind, "glyph");
        button.setBounds (0, 0, 40, 40);
        EXPECT_FALSE (probe::inkBounds (probe::snapshot (button)).isEmpty()) << kind;
    }
}

// The output button with a speaker scale draws the large outlined speaker instead; switching the
// kind repaints.
TEST (GlyphButton, TheLargeSpeakerAndTheKindSwitch)
{
    GlyphButton button (8, "output");
    button.setBounds (0, 0, 40, 40);
    const auto small = probe::inkBounds (probe::snapshot (button), 64);
    button.speakerScale = 0.8f;
    const juce::Image large = probe::snapshot (button);
    const auto big = probe::inkBounds (large, 64);
    EXPECT_GT (big.getHeight(), small.getHeight() + 8);
    EXPECT_EQ (large.getPixelAt (9, 20).getAlpha(), 0); // an outline: the speaker's body is hollow

    button.setVisible (true);
    auto* counter = new probe::RepaintCounter();
    button.setCachedComponentImage (counter);
    counter->count = 0;
    button.setKind (4);
    EXPECT_EQ (counter->count, 1);
    button.setCachedComponentImage (nullptr);
}
