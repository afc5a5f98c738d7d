#include "WidgetProbe.h"

#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Drawing.h"
#include "dorvel/widgets/PillText.h"

#include <gtest/gtest.h>

#include <vector>

using tamblet::dorvel::brightened;

// The brightening law at the colours the shell brightens: a border at 0.3, the accent at 0.4.
TEST (Brightening, KnownColours)
{
    EXPECT_EQ (brightened (juce::Colour (0xff25174c), 0.3f).getARGB(), 0xff574c75u);
    EXPECT_EQ (brightened (tamblet::dorvel::accentColour, 0.4f).getARGB(), 0xffb49effu);
    EXPECT_EQ (brightened (juce::Colour (0x80123456), 0.0f).getARGB(), 0x80123456u);
    EXPECT_EQ (brightened (juce::Colour (0x40ffffff), 0.5f).getARGB(), 0x40ffffffu);
}

// Every channel value at every amount the shell uses, against the law computed here in whole
// numbers: with the amount p/100, a channel c becomes 255 − ceil ((255 − c) × 100 / (100 + p)).
// The alpha stays.
TEST (Brightening, EveryChannelFollowsTheLaw)
{
    for (const int percent : { 15, 20, 25, 30, 35, 40 })
        for (int c = 0; c <= 255; ++c)
        {
            const int law = 255 - ((255 - c) * 100 + (100 + percent) - 1) / (100 + percent);
            const auto channel = static_cast<juce::uint8> (c);
            const auto other = static_cast<juce::uint8> (255 - c);
            const juce::Colour lifted = brightened (juce::Colour (channel, other, channel, static_cast<juce::uint8> (0x7f)),
                                                    static_cast<float> (percent) / 100.0f);
            const int otherLaw = 255 - ((255 - (255 - c)) * 100 + (100 + percent) - 1) / (100 + percent);
            ASSERT_EQ (lifted.getRed(), law) << percent << "% of " << c;
            ASSERT_EQ (lifted.getGreen(), otherLaw) << percent << "% of " << 255 - c;
            ASSERT_EQ (lifted.getBlue(), law) << percent << "% of " << c;
            ASSERT_EQ (lifted.getAlpha(), 0x7f);
        }
}

// The hover plate is 0x18ffffff inset by 1 px on every side; an area of 2 px or less gets none.
TEST (HoverPlate, IsInsetByOnePixel)
{
    const juce::Image image = probe::drawn (30, 12, juce::Colours::black, 1.0f, [] (juce::Graphics& g) {
        tamblet::dorvel::fillHoverPlate (g, { 0.0f, 0.0f, 30.0f, 12.0f });
        tamblet::dorvel::fillHoverPlate (g, { 0.0f, 0.0f, 2.0f, 2.0f });
    });
    const juce::Colour plate = juce::Colours::black.overlaidWith (juce::Colour (0x18ffffff));
    for (const auto at : { juce::Point<int> (1, 6), juce::Point<int> (28, 6), juce::Point<int> (15, 1), juce::Point<int> (15, 10),
                           juce::Point<int> (15, 6) })
        EXPECT_EQ (image.getPixelAt (at.x, at.y), plate) << at.toString();
    for (const auto at : { juce::Point<int> (0, 6), juce::Point<int> (29, 6), juce::Point<int> (15, 0), juce::Point<int> (15, 11),
                           juce::Point<int> (0, 0), juce::Point<int> (1, 0) })
        EXPECT_EQ (image.getPixelAt (at.x, at.y), juce::Colours::black) << at.toString();
    // The rounded corner of radius 4 leaves the corner pixel only partly covered.
    EXPECT_LT (image.getPixelAt (1, 1).getRed(), plate.getRed());
}

namespace
{
// The runs of columns holding ink, left to right.
std::vector<std::pair<int, int>> inkColumns (const juce::Image& image)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        bool ink = false;
        for (int y = 0; y < image.getHeight() && ! ink; ++y)
            ink = image.getPixelAt (x, y).getAlpha() > 96;
        if (! ink)
            continue;
        if (! runs.empty() && runs.back().second == x)
            runs.back().second = x + 1;
        else
            runs.emplace_back (x, x + 1);
    }
    return runs;
}
} // namespace

// The caret follows the text and its blanks, from 0.0257 to 0.5166 of the font height past
// them; alone it starts at the area's left edge, or centred it is centred as wide as its width.
TEST (PillText, TheCaretFollowsTheTextAndItsBlanks)
{
    const juce::Font font = tamblet::dorvel::uiFont (14.5f, 0);
    const float fh = font.getHeight();
    const float caretWide = (font.getExtraKerningFactor() + 0.5423f) * fh;
    struct CaretCase
    {
        const char* name;
        juce::String text;
        int blanks;
        juce::Justification justification;
        float caretLeft; // where the caret's triangle starts, in image columns
    };
    const std::vector<CaretCase> cases {
        { "alone", "", 0, juce::Justification::centredLeft, 10.0f + 0.0257f * fh },
        { "after a text and two blanks", "Ab", 2, juce::Justification::centredLeft,
          10.0f + tamblet::dorvel::textWidthIn (font, "Ab  ") + 0.0257f * fh },
        { "alone, centred", "", 0, juce::Justification::centred, 10.0f + (100.0f - caretWide) / 2.0f + 0.0257f * fh },
        { "alone, right", "", 0, juce::Justification::centredRight, 110.0f - caretWide + 0.0257f * fh },
    };
    for (const auto& c : cases)
    {
        const juce::Image image = probe::drawn (130, 30, juce::Colours::transparentBlack, 1.0f, [&] (juce::Graphics& g) {
            g.setFont (font);
            g.setColour (juce::Colours::white);
            tamblet::dorvel::drawPillText (g, c.text, c.blanks, { 10.0f, 0.0f, 100.0f, 30.0f }, c.justification);
        });
        const auto runs = inkColumns (image);
        ASSERT_FALSE (runs.empty()) << c.name;
        const auto caretRun = runs.back();
        EXPECT_NEAR (caretRun.first, c.caretLeft, 1.0f) << c.name;
        EXPECT_NEAR (caretRun.second, c.caretLeft + (0.5166f - 0.0257f) * fh, 1.0f) << c.name;
        if (c.text.isNotEmpty())
        {
            EXPECT_GT (runs.size(), 1u) << c.name;
        }
    }
}

// A text too long for its area is fitted before the caret: it still leaves the caret its room.
TEST (PillText, ALongTextLeavesTheCaretRoom)
{
    const juce::Font font = tamblet::dorvel::uiFont (14.5f, 0);
    const juce::Image image = probe::drawn (90, 30, juce::Colours::transparentBlack, 1.0f, [&] (juce::Graphics& g) {
        g.setFont (font);
        g.setColour (juce::Colours::white);
        tamblet::dorvel::drawPillText (g, "A rather long chooser text", 2, { 0.0f, 0.0f, 80.0f, 30.0f },
                                       juce::Justification::centredLeft);
    });
    const auto ink = probe::inkBounds (image, 96);
    EXPECT_LE (ink.getRight(), 82);
    EXPECT_GT (ink.getRight(), 40);
}
