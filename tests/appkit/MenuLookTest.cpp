#include "ChromeFixtures.h"
#include "tests/widgets/WidgetProbe.h"

#include "appkit/KitTypeface.h"
#include "appkit/MenuLook.h"

#include <gtest/gtest.h>

#include <cstdlib>

using vantrel::appkit::chrome::kitTypeface;
using vantrel::appkit::chrome::MenuLook;

// The menus' colours come from the theme: in the desktop program's, the background 0xff110b24
// brightened by 0.25 is 0xff403b4f (each channel 255 - (255 - c) / 1.25, truncated: 0x40, 0x3b,
// 0x4f), and the highlight is the accent at alpha 0.35 (89 of 255).
TEST (MenuLook, TakesItsColoursFromTheTheme)
{
    const MenuLook look (chromefixtures::desktopTheme());
    EXPECT_EQ (look.findColour (0x1000700).getARGB(), 0xff403b4fu);
    EXPECT_EQ (look.findColour (0x1000600).getARGB(), 0xffffffffu);
    EXPECT_EQ (look.findColour (0x1000601).getARGB(), 0xffa8a8b8u);
    EXPECT_EQ (look.findColour (0x1000900).getARGB(), 0x599778ffu);
    EXPECT_EQ (look.findColour (0x1000800).getARGB(), 0xffffffffu);
}

// With a typeface the menus' fonts are it, at 14 px for items and any height asked for, with the
// theme's tracking; without one, JUCE's own.
TEST (MenuLook, FontsFollowTheTypefaceAndTracking)
{
    auto theme = chromefixtures::desktopTheme();
    theme.typeface = kitTypeface();
    theme.tracking = 0.06f;
    MenuLook kit (theme);
    EXPECT_EQ (kit.getPopupMenuFont().getTypefaceName(), "Jura");
    EXPECT_FLOAT_EQ (kit.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (kit.getPopupMenuFont().getExtraKerningFactor(), 0.06f);
    EXPECT_FLOAT_EQ (kit.chromeMenuFont (13.0f).getHeight(), 13.0f);

    MenuLook plain (chromefixtures::desktopTheme());
    juce::LookAndFeel_V4 juceOwn;
    EXPECT_EQ (plain.getPopupMenuFont(), juceOwn.getPopupMenuFont());
    EXPECT_EQ (plain.chromeMenuFont (13.0f), juce::Font (13.0f));
}

// A section header with a typeface: the dim text colour, from 12 px in, ending in the upper four
// fifths of the row.
TEST (MenuLook, DrawsSectionHeadersInTheTypeface)
{
    auto theme = chromefixtures::desktopTheme();
    theme.typeface = kitTypeface();
    MenuLook look (theme);
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, "LOUDNESS");
    }
    const auto ink = probe::inkBounds (image, 60);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), 12);
    EXPECT_LE (ink.getX(), 14);
    EXPECT_LE (ink.getBottom(), 24);
    EXPECT_GE (ink.getBottom(), 18);
    bool dim = false;
    for (int x = ink.getX(); x < ink.getRight() && ! dim; ++x)
        for (int y = ink.getY(); y < ink.getBottom() && ! dim; ++y)
            dim = image.getPixelAt (x, y).getAlpha() > 160 && std::abs (image.getPixelAt (x, y).getRed() - 0xa8) <= 4
                  && std::abs (image.getPixelAt (x, y).getBlue() - 0xb8) <= 4;
    EXPECT_TRUE (dim);
}
