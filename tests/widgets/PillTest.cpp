#include "WidgetProbe.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Drawing.h"
#include "dorvel/widgets/Pill.h"
#include "dorvel/widgets/PillText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using tamblet::dorvel::Pill;

namespace
{
// The pill font measured here, apart from the code: the interface font at 14.5 px, and the caret
// as wide as (kerning + 0.5423) × height.
juce::Font measuredFont()
{
    return tamblet::dorvel::uiFont (14.5f, 0);
}

float plainWidth (const juce::String& text)
{
    return tamblet::dorvel::textWidthIn (measuredFont(), text);
}

float caret()
{
    const juce::Font font = measuredFont();
    return (font.getExtraKerningFactor() + 0.5423f) * font.getHeight();
}

float chooserWidth (const juce::String& text)
{
    return plainWidth (text + "  ") + caret();
}

int up (float width)
{
    return static_cast<int> (std::ceil (width));
}

struct WidthCase
{
    std::string name;
    bool compact;
    bool chooser;
    int glyph;
    juce::String text;
    float glyphScale; // below 0: the style's own
    int height;
    std::function<int()> expected;
};
} // namespace

// The four width formulas: compact or normal, with or without a text, with the text measured
// here. A normal pill's glyph counts 0.55 of the height whatever its scale; an empty normal pill
// is as wide as it is high.
TEST (Pill, PreferredWidthFollowsTheFourFormulas)
{
    const std::vector<WidthCase> cases {
        { "normal text", false, false, 0, "Master", -1.0f, 30, [] { return up (plainWidth ("Master")) + 30; } },
        { "normal text and glyph", false, false, 7, "Master", -1.0f, 30,
          [] { return up (plainWidth ("Master") + 30 * 0.55f + 8) + 30; } },
        { "normal glyph at its own scale", false, false, 7, "Master", 0.9f, 30,
          [] { return up (plainWidth ("Master") + 30 * 0.55f + 8) + 30; } },
        { "normal chooser", false, true, 0, "Loudness", -1.0f, 28, [] { return up (chooserWidth ("Loudness")) + 30; } },
        { "normal chooser and glyph", false, true, 3, "Wide", -1.0f, 28,
          [] { return up (chooserWidth ("Wide") + 28 * 0.55f + 8) + 30; } },
        { "normal glyph alone", false, false, 9, "", -1.0f, 28, [] { return up (28 * 0.55f) + 28 - 15; } },
        { "normal nothing", false, false, 0, "", -1.0f, 28, [] { return 28; } },
        { "normal empty chooser", false, true, 0, "", -1.0f, 26, [] { return 26; } },
        { "compact text", true, false, 0, "Copy", -1.0f, 24, [] { return up (plainWidth ("Copy")) + 16; } },
        { "compact text and glyph", true, false, 8, "Copy", -1.0f, 24,
          [] { return up (plainWidth ("Copy") + 24 * 0.62f + 6) + 16; } },
        { "compact glyph at its own scale", true, false, 8, "Copy", 0.8f, 24,
          [] { return up (plainWidth ("Copy") + 24 * 0.8f + 6) + 16; } },
        { "compact chooser and glyph", true, true, 14, "Wave", -1.0f, 24,
          [] { return up (chooserWidth ("Wave") + 24 * 0.62f + 6) + 16; } },
        { "compact glyph alone", true, false, 5, "", -1.0f, 24, [] { return 24; } },
        { "compact caret alone", true, true, 5, "", -1.0f, 24, [] { return up (caret()) + 24; } },
        { "compact caret without glyph", true, true, 0, "", -1.0f, 22, [] { return up (caret()) + 22; } },
    };
    for (const auto& c : cases)
    {
        Pill pill (c.text, tamblet::dorvel::accentColour, c.glyph);
        pill.setCompact (c.compact);
        pill.setSecondStyle (c.chooser);
        if (c.glyphScale > 0.0f)
            pill.setGlyphScale (c.glyphScale);
        EXPECT_EQ (pill.preferredWidth (c.height), c.expected()) << c.name;
    }
}

// The caret's width counts for an empty text too, and follows the font's kerning.
TEST (Pill, TheCaretCountsForAnEmptyText)
{
    juce::Font spaced = measuredFont();
    spaced.setExtraKerningFactor (0.05f);
    EXPECT_FLOAT_EQ (tamblet::dorvel::caretWidth (spaced), (0.05f + 0.5423f) * 14.5f);
    EXPECT_FLOAT_EQ (tamblet::dorvel::textWidth (spaced, "", 0), (0.05f + 0.5423f) * 14.5f);
    EXPECT_FLOAT_EQ (tamblet::dorvel::textWidth (spaced, "", 2),
                     tamblet::dorvel::textWidthIn (spaced, "  ") + (0.05f + 0.5423f) * 14.5f);
    EXPECT_FLOAT_EQ (tamblet::dorvel::pillTextWidth ("", true), chooserWidth (""));
    EXPECT_FLOAT_EQ (tamblet::dorvel::pillTextWidth ("Mode", false), plainWidth ("Mode"));
    EXPECT_GT (chooserWidth (""), caret());
}

// Setting the text it already shows asks for no repaint; another text and every other setter do.
TEST (Pill, SettingTheSameTextDoesNotRepaint)
{
    Pill pill ("Same", tamblet::dorvel::accentColour, 0);
    pill.setBounds (0, 0, 80, 28);
    pill.setVisible (true);
    auto* counter = new probe::RepaintCounter();
    pill.setCachedComponentImage (counter);
    counter->count = 0;

    pill.setText ("Same");
    EXPECT_EQ (counter->count, 0);
    pill.setText ("Other");
    EXPECT_EQ (counter->count, 1);
    pill.setText ("Other");
    EXPECT_EQ (counter->count, 1);
    pill.setOn (true);
    pill.setGlyph (3);
    EXPECT_EQ (counter->count, 3);
    pill.setCachedComponentImage (nullptr);
}

// A click is a release without a drag on an enabled pill with a callback; anything else is ignored.
TEST (Pill, OnlyAnUndraggedReleaseOnAnEnabledPillClicks)
{
    struct ClickCase
    {
        const char* name;
        bool enabled;
        bool dragged;
        bool withCallback;
        int clicks;
    };
    const std::vector<ClickCase> cases {
        { "click", true, false, true, 1 },
        { "drag ending on the pill", true, true, true, 0 },
        { "disabled", false, false, true, 0 },
        { "disabled drag", false, true, true, 0 },
        { "no callback", true, false, false, 0 },
    };
    for (const auto& c : cases)
    {
        Pill pill ("Go", tamblet::dorvel::accentColour, 0);
        pill.setBounds (0, 0, 60, 28);
        pill.setEnabled (c.enabled);
        int clicks = 0;
        if (c.withCallback)
            pill.onClick = [&clicks] { ++clicks; };
        const juce::Point<float> middle (30.0f, 14.0f);
        pill.mouseDown (probe::mouseAt (pill, middle));
        pill.mouseUp (probe::mouseAt (pill, middle, c.dragged));
        EXPECT_EQ (clicks, c.clicks) << c.name;
    }
}

// An empty pill shows only its body and outline: the middle of the body tells its state.
TEST (Pill, AnEmptyPillShowsItsStateInItsBody)
{
    using namespace tamblet::dorvel;
    const juce::Colour value (0xff7be29a);
    struct StateCase
    {
        const char* name;
        bool enabled, hovered, on;
        juce::Colour body;
        juce::Colour outline;
    };
    const std::vector<StateCase> cases {
        { "rest", true, false, false, pillFillColour, value.withAlpha (0.8f) },
        { "hovered", true, true, false, brightened (pillFillColour, 0.15f), value },
        { "lit", true, false, true, value.withAlpha (0.28f), value },
        { "lit and hovered", true, true, true, value.withAlpha (0.28f), value },
        { "disabled and hovered", false, true, false, pillFillColour, mutedColour.withAlpha (0.35f) },
    };
    for (const auto& c : cases)
    {
        Pill pill ({}, value, 0);
        pill.setBounds (0, 0, 40, 24);
        pill.setEnabled (c.enabled);
        pill.setOn (c.on);
        if (c.hovered)
            pill.mouseEnter (probe::mouseAt (pill, { 20.0f, 12.0f }));
        const juce::Image image = probe::snapshot (pill);
        const juce::Colour middle = image.getPixelAt (20, 12);
        EXPECT_EQ (middle.getAlpha(), c.body.getAlpha()) << c.name;
        EXPECT_NEAR (middle.getRed(), c.body.getRed(), 2) << c.name;
        EXPECT_NEAR (middle.getGreen(), c.body.getGreen(), 2) << c.name;
        EXPECT_NEAR (middle.getBlue(), c.body.getBlue(), 2) << c.name;
        // Only the body and its outline: the whole column through the middle is one colour
        // inside the outline.
        for (int y = 5; y < 19; ++y)
            EXPECT_EQ (image.getPixelAt (20, y), middle) << c.name << " row " << y;
        // The outline, 1.5 px wide, covers the body's top row over the flat of the capsule.
        const juce::Colour edge = image.getPixelAt (20, 1);
        const juce::Colour outlined = c.body.overlaidWith (c.outline);
        EXPECT_NEAR (edge.getRed(), outlined.getRed(), 3) << c.name;
        EXPECT_NEAR (edge.getGreen(), outlined.getGreen(), 3) << c.name;
        EXPECT_NEAR (edge.getBlue(), outlined.getBlue(), 3) << c.name;
    }
}

namespace
{
// Whether some text ink (bright and opaque enough) lies in the columns [from, to) of the
// pill's middle rows.
bool inkBetween (const juce::Image& image, int from, int to)
{
    for (int y = image.getHeight() / 3; y < 2 * image.getHeight() / 3; ++y)
        for (int x = std::max (from, 0); x < std::min (to, image.getWidth()); ++x)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            if (probe::brightness (c) * c.getAlpha() / 255 > 110)
                return true;
        }
    return false;
}
} // namespace

// The gap between a glyph and the text: 8 px after the text before a trailing glyph of a normal
// pill, 6 px in every other case. Seen from outside as the narrowest pill that still shows its
// one-letter text: the letter needs its width at the smaller size, the glyph, the gap and the padding (30 normal, 16
// compact).
TEST (Pill, AGlyphLeavesItsGapBeforeTheText)
{
    struct GapCase
    {
        const char* name;
        bool compact;
        bool leading;
        float gap;
    };
    const std::vector<GapCase> cases {
        { "normal, trailing", false, false, 8.0f },
        { "normal, leading", false, true, 6.0f },
        { "compact, trailing", true, false, 6.0f },
        { "compact, leading", true, true, 6.0f },
    };
    const int height = 30;
    // A letter too wide for its pill is drawn at the smaller size first (the ellipsis a pill
    // narrower still shows is too faint for the ink test).
    const juce::Font smaller = tamblet::dorvel::uiFont (tamblet::dorvel::smallerTextHeight, 0);
    const float letter = tamblet::dorvel::textWidthIn (smaller, "W");
    for (const auto& c : cases)
    {
        const float glyphSide = c.compact ? 15.0f : 14.0f; // 0.5 of 30 or of the 28 px body
        const float padding = c.compact ? 16.0f : 30.0f;
        const int narrowest = up (letter + glyphSide + c.gap + padding);

        int found = -1;
        for (int width = 20; width < 120 && found < 0; ++width)
        {
            Pill pill ("W", juce::Colour (0xff403a50), 1);
            pill.setCompact (c.compact);
            pill.setGlyphScale (0.5f);
            pill.setGlyphLeading (c.leading);
            pill.setBounds (0, 0, width, height);
            const juce::Image image = probe::snapshot (pill);
            const int inner = c.compact ? 8 : 15; // where the padded content starts
            const bool shows = c.leading ? inkBetween (image, inner + static_cast<int> (glyphSide) + 1, width - 4)
                                         : inkBetween (image, 4, width - inner - static_cast<int> (glyphSide) - 1);
            if (shows)
                found = width;
        }
        EXPECT_EQ (found, narrowest) << c.name;
    }
}

// A hovered compact pill shows the hover plate, 0x18ffffff, inset by 1 px; at rest, lit or
// disabled it does not.
TEST (Pill, AHoveredCompactPillShowsTheHoverPlate)
{
    struct PlateCase
    {
        const char* name;
        bool enabled;
        bool hovered;
        bool plate;
    };
    const std::vector<PlateCase> cases {
        { "hovered", true, true, true },
        { "at rest", true, false, false },
        { "disabled and hovered", false, true, false },
    };
    for (const auto& c : cases)
    {
        Pill pill ("Row", tamblet::dorvel::accentColour, 0);
        pill.setCompact (true);
        pill.setBounds (0, 0, 90, 24);
        pill.setEnabled (c.enabled);
        if (c.hovered)
            pill.mouseEnter (probe::mouseAt (pill, { 40.0f, 12.0f }));
        const juce::Image image = probe::snapshot (pill);
        EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0) << c.name;
        EXPECT_EQ (image.getPixelAt (89, 12).getAlpha(), 0) << c.name;
        EXPECT_EQ (image.getPixelAt (45, 0).getAlpha(), 0) << c.name;
        const juce::Colour inside = image.getPixelAt (1, 12);
        if (c.plate)
        {
            EXPECT_EQ (inside.getAlpha(), 0x18) << c.name;
            EXPECT_EQ (image.getPixelAt (88, 12).getAlpha(), 0x18) << c.name;
            EXPECT_EQ (image.getPixelAt (45, 1).getAlpha(), 0x18) << c.name;
            EXPECT_GE (inside.getRed(), 0xf0) << c.name;
            EXPECT_LT (image.getPixelAt (1, 1).getAlpha(), 0x18) << c.name; // the rounded corner
        }
        else
            EXPECT_EQ (inside.getAlpha(), 0) << c.name;

        // Leaving takes the plate away again.
        pill.mouseExit (probe::mouseAt (pill, { 40.0f, 12.0f }));
        EXPECT_EQ (probe::snapshot (pill).getPixelAt (1, 12).getAlpha(), 0) << c.name;
    }
}
