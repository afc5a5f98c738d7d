#include "dorvel/widgets/EmbeddedFonts.h"

#include "dorvel/view/UiFont.h"

#include "Gallery.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace tamblet::dorvel;

namespace
{
/** The name of the typeface JUCE draws its default sans-serif fonts in, as its look and feel
    resolves it. */
juce::String defaultSansName()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (juce::Font (14.0f))->getName();
}

std::uint32_t bigEndian32 (const unsigned char* p)
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

/** Where the regular cut's last table ends, by its table directory (padding may follow). */
std::size_t endOfTables()
{
    const std::size_t tables = (std::size_t (interRegular[4]) << 8) | interRegular[5];
    std::size_t end = 0;
    for (std::size_t i = 0; i < tables; ++i)
    {
        const auto* record = interRegular + 12 + i * 16;
        end = std::max (end, std::size_t (bigEndian32 (record + 8)) + bigEndian32 (record + 12));
    }
    return end;
}

/** The regular cut's bytes with one table tag of its directory renamed. */
std::vector<unsigned char> withTableRenamed (const char* tag)
{
    std::vector<unsigned char> bytes (interRegular, interRegular + interRegularSize);
    const std::size_t tables = (std::size_t (bytes[4]) << 8) | bytes[5];
    for (std::size_t i = 0; i < tables; ++i)
        if (std::memcmp (bytes.data() + 12 + i * 16, tag, 4) == 0)
            bytes[12 + i * 16] = 'x';
    return bytes;
}
} // namespace

// Runs before any loading in its process (CTest gives every test a process of its own, and this
// file's order does the same in a whole run): a regular cut that is not a whole font file leaves
// JUCE's own default typeface, no tracking and uiFont as it was.
TEST (UiFonts, AFailedLoadLeavesJucesDefaultTypefaceAndNoTracking)
{
    if (uiTracking.load() != 0.0f)
        GTEST_SKIP() << "the UI fonts were loaded earlier in this process";

    const auto jucesOwn = juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f))->getName();
    ASSERT_NE (jucesOwn, "Inter");
    ASSERT_EQ (defaultSansName(), jucesOwn);

    const std::string garbage (4000, 'x');
    const auto noCmap = withTableRenamed ("cmap");
    const auto noHead = withTableRenamed ("head");
    struct Case
    {
        const char* name;
        const void* data;
        std::size_t size;
    };
    const std::vector<Case> cases {
        { "nothing", nullptr, 0 },
        { "an empty file", interRegular, 0 },
        { "less than a header", interRegular, 11 },
        { "not a font", garbage.data(), garbage.size() },
        { "cut after its table directory", interRegular, 4096 },
        { "cut one byte into its last table", interRegular, endOfTables() - 1 },
        { "without a character map", noCmap.data(), noCmap.size() },
        { "without a font header", noHead.data(), noHead.size() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (loadUiFontsFrom (c.data, c.size, interBold, interBoldSize));
        EXPECT_EQ (uiTracking.load(), 0.0f);
        EXPECT_EQ (defaultSansName(), jucesOwn);
        const auto font = uiFont (14.0f, 1);
        EXPECT_EQ (font.getTypefacePtr()->getName(), jucesOwn);
        EXPECT_EQ (font.getExtraKerningFactor(), 0.0f);
    }
}

// The embedded Inter becomes JUCE's default sans-serif typeface, so JUCE's own widgets draw in it
// too, and uiFont draws its regular and bold cuts with a tracking of 0.015; a second call keeps
// the typefaces of the first.
TEST (UiFonts, LoadingMakesInterTheDefaultWithItsTracking)
{
    EXPECT_EQ (interRegular[0], 'O');  // OpenType with CFF outlines begins "OTTO"
    loadUiFonts();
    EXPECT_EQ (defaultSansName(), "Inter");
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), "Inter");
    EXPECT_FLOAT_EQ (uiTracking.load(), 0.015f);

    const auto regular = uiFont (14.0f, 0);
    const auto bold = uiFont (14.0f, 1);
    EXPECT_EQ (regular.getTypefacePtr()->getName(), "Inter");
    EXPECT_EQ (regular.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (bold.getTypefacePtr()->getName(), "Inter");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_FLOAT_EQ (regular.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.015f);
    EXPECT_GT (textWidthIn (bold, "Loudness"), textWidthIn (regular, "Loudness"));

    const auto* first = regular.getTypefacePtr().get();
    loadUiFonts();
    EXPECT_EQ (uiFont (14.0f, 0).getTypefacePtr().get(), first);

    juce::Image image (juce::Image::ARGB, 420, 96, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff090613u));
    g.setColour (juce::Colour (0xffe7edf5u));
    g.setFont (uiFont (14.0f, 0));
    g.drawText ("Inter Regular 14: Loudness -14.0 LUFS", 10, 8, 400, 20, juce::Justification::centredLeft);
    g.setFont (uiFont (14.0f, 1));
    g.drawText ("Inter Bold 14: Loudness -14.0 LUFS", 10, 36, 400, 20, juce::Justification::centredLeft);
    g.setFont (juce::Font (14.0f));
    g.drawText ("JUCE default sans 14: Loudness", 10, 64, 400, 20, juce::Justification::centredLeft);
    gallery::keep (image, "ui-fonts");
}

namespace
{
/** One line of `text` drawn white in `font` on black, its pen at (4, 30) of a 160 × 40 image. */
juce::Image inked (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 160, 40, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 4.0f, 30.0f);
    glyphs.draw (g);
    return image;
}

/** How many pixels of two images of one size differ by more than a quarter in brightness. */
int differing (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness()) > 0.25f ? 1 : 0;
    return count;
}

int lit (const juce::Image& image)
{
    return differing (image, juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true));
}
} // namespace

// The signs the masters' logs and readings write (the note names' sharp, the minus sign, the
// bounds, the dash of an absent value, the plus-minus) are drawn in both cuts, each unlike the
// box the typeface draws for a character no font has; the sharp, which Inter lacks, is DejaVu
// Sans's own, pixel for pixel.
TEST (UiFonts, TheLogsSignsAreDrawnNotAsMissingGlyphBoxes)
{
    loadUiFonts();
    struct Sign
    {
        const char* name;
        juce::juce_wchar character;
    };
    const std::vector<Sign> signs { { "sharp", 0x266f }, { "flat", 0x266d },    { "minus", 0x2212 }, { "at most", 0x2264 },
                                    { "at least", 0x2265 }, { "dash", 0x2014 }, { "plus-minus", 0x00b1 } };
    for (const int style : { 0, 1 })
    {
        const auto font = uiFont (24.0f, style);
        const auto box = inked (font, juce::String::charToString (juce::juce_wchar (0x10ffff)));
        ASSERT_GT (lit (box), 20) << "the typeface draws no box to compare with";
        for (const auto& sign : signs)
        {
            const auto drawn = inked (font, juce::String::charToString (sign.character));
            EXPECT_GT (lit (drawn), 10) << sign.name << ", style " << style;
            EXPECT_GT (differing (drawn, box), 20) << sign.name << " drawn as the box, style " << style;
        }
        const juce::Font dejaVu ("DejaVu Sans", style == 1 ? "Bold" : "Book", 24.0f);
        ASSERT_EQ (dejaVu.getTypefacePtr()->getName(), "DejaVu Sans");
        const juce::String sharp = juce::String::charToString (juce::juce_wchar (0x266f));
        EXPECT_EQ (differing (inked (font, sharp), inked (dejaVu, sharp)), 0) << "style " << style;
    }

    // The log's own line, kept to look at.
    juce::Image image (juce::Image::ARGB, 220, 40, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff090613u));
    g.setColour (juce::Colour (0xffe7edf5u));
    g.setFont (uiFont (16.0f, 0));
    g.drawText (juce::String::fromUTF8 ("D\xE2\x99\xAF" "1 \xE2\x88\x92" "3.2 dB \xE2\x89\xA4 \xE2\x99\xAD"), 8, 8, 200, 24,
                juce::Justification::centredLeft);
    gallery::keep (image, "ui-fonts-signs");
}
