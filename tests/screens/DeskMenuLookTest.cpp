#include "brimvale/screens/DeskMenuLook.h"

#include "dorvel/view/UiFont.h"

#include <gtest/gtest.h>

#include <array>

using tamblet::brimvale::DeskMenuLook;

// The five popup-menu colours come from the other look, in place of the desk look's own; its
// other colours stay.
TEST (DeskMenuLook, CopiesTheFiveMenuColoursAndNothingElse)
{
    const std::array<int, 5> ids { 0x1000700, 0x1000600, 0x1000601, 0x1000900, 0x1000800 };
    juce::LookAndFeel_V4 window;
    for (std::size_t i = 0; i < ids.size(); ++i)
        window.setColour (ids[i], juce::Colour (0xff102030u + juce::uint32 (i)));
    window.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
    window.setColour (juce::PopupMenu::textColourId - 1, juce::Colours::orange);

    DeskMenuLook look;
    const auto ownButton = look.findColour (juce::TextButton::buttonColourId);
    look.copyMenuColours (window);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (look.findColour (ids[i]).getARGB(), 0xff102030u + juce::uint32 (i)) << std::hex << ids[i];
    EXPECT_EQ (look.findColour (juce::TextButton::buttonColourId), ownButton);
    EXPECT_FALSE (look.isColourSpecified (juce::PopupMenu::textColourId - 1));
}

// Menu items are set in the 14.5 px UI font; a section header in the look's header colour sits
// on one line at the bottom left of the upper four fifths of its area, 12 px in.
TEST (DeskMenuLook, ItemsInTheUiFontAndHeadersBottomLeft)
{
    DeskMenuLook look;
    const auto font = look.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 14.5f);
    EXPECT_EQ (font.getTypefaceName(), tamblet::dorvel::uiFont (14.5f, 0).getTypefaceName());
    EXPECT_EQ (font.getExtraKerningFactor(), tamblet::dorvel::uiTracking.load());

    look.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xffff0000u));
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, "Targets and more");
    }
    int left = 200, right = -1, top = 30, bottom = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 100)
            {
                EXPECT_EQ (pixel.getGreen(), 0);
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    EXPECT_GE (left, 12);
    EXPECT_LE (left, 14);
    EXPECT_LT (right, 196);
    EXPECT_LT (bottom, 24);
    EXPECT_GE (bottom, 19);  // set on the bottom of the 24 px box, not centred
}
