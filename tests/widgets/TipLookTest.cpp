#include "WidgetProbe.h"

#include "dorvel/view/Theme.h"
#include "dorvel/widgets/TipLook.h"

#include <gtest/gtest.h>

#include <vector>

using tamblet::dorvel::TipLook;

TEST (TipLook, TakesTheThemeColours)
{
    TipLook look;
    EXPECT_EQ (look.findColour (juce::TooltipWindow::backgroundColourId), tamblet::dorvel::tipFillColour);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::textColourId), tamblet::dorvel::textColour);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::outlineColourId), tamblet::dorvel::borderColour);
}

// A tip goes below the mouse in the upper half and above it in the lower half, right of it in the
// left half and left of it in the right half.
TEST (TipLook, PlacesTheTipOnTheRoomierSide)
{
    TipLook look;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const juce::String tip = "Play from the start";
    const auto size = look.getTooltipBounds (tip, { 100, 100 }, parent);
    struct PlaceCase
    {
        juce::Point<int> mouse;
        int x, y;
    };
    const int w = size.getWidth(), h = size.getHeight();
    const std::vector<PlaceCase> cases {
        { { 100, 100 }, 124, 106 },
        { { 900, 100 }, 900 - w - 12, 106 },
        { { 100, 700 }, 124, 700 - h - 6 },
        { { 900, 700 }, 900 - w - 12, 700 - h - 6 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (look.getTooltipBounds (tip, c.mouse, parent), juce::Rectangle<int> (c.x, c.y, w, h)) << c.mouse.toString();
    EXPECT_GT (w, 18);
    EXPECT_GT (h, 12);
}

// A long tip wraps at 320 px of text; a tip is kept inside its parent area, clipped to its size.
TEST (TipLook, WrapsAndStaysInside)
{
    TipLook look;
    const juce::String longTip = "A tooltip long enough to need more than one line of text at the tooltip's widest, "
                                 "so that it wraps by words";
    const auto single = look.getTooltipBounds ("Stop", { 100, 100 }, { 0, 0, 1000, 800 });
    const auto wrapped = look.getTooltipBounds (longTip, { 100, 100 }, { 0, 0, 1000, 800 });
    EXPECT_LE (wrapped.getWidth(), 320 + 18);
    EXPECT_GT (wrapped.getHeight(), single.getHeight() + 10);

    const juce::Rectangle<int> small (50, 40, 200, 30);
    const auto kept = look.getTooltipBounds (longTip, { 240, 65 }, small);
    EXPECT_TRUE (small.contains (kept)) << kept.toString();
    EXPECT_EQ (kept.getWidth(), 200);
    EXPECT_EQ (kept.getHeight(), 30);
}

// The plate is the tip fill with a rounded corner of 5, outlined 1 px in the border colour.
TEST (TipLook, DrawsThePlateAndOutline)
{
    TipLook look;
    const juce::String tip = "Share";
    const auto bounds = look.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 1000, 800 });
    const int w = bounds.getWidth(), h = bounds.getHeight();
    const juce::Image image = probe::drawn (w, h, juce::Colours::transparentBlack, 1.0f,
                                            [&] (juce::Graphics& g) { look.drawTooltip (g, tip, w, h); });
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    const juce::Colour edge = image.getPixelAt (w / 2, 0);
    const juce::Colour outlined = tamblet::dorvel::tipFillColour.overlaidWith (tamblet::dorvel::borderColour);
    EXPECT_NEAR (edge.getRed(), outlined.getRed(), 3);
    EXPECT_NEAR (edge.getBlue(), outlined.getBlue(), 3);
    const juce::Colour inside = image.getPixelAt (3, h / 2);
    EXPECT_EQ (inside.getAlpha(), tamblet::dorvel::tipFillColour.getAlpha());
    EXPECT_FALSE (probe::inkBounds (image).isEmpty());
    // The text is drawn in the text colour inside the padding.
    bool text = false;
    for (int y = 6; y < h - 6; ++y)
        for (int x = 9; x < w - 9; ++x)
            text = text || probe::brightness (image.getPixelAt (x, y)) > 180;
    EXPECT_TRUE (text);
}
