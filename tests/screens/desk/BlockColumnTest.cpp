/*
 * Checks the numbers, titles, layout and painting of a column that shows a target's loudness, true
 * peak, loudness range and damage. The text and geometry helpers are called directly with exact
 * expected results. Painting is checked by drawing into an image, counting pixels near an expected
 * colour and comparing the chip rectangle the paint call returns. One set of sample values feeds
 * both the text and the painting tests, so changing it shifts expectations in each. Tests that
 * depend on translated words or the UI fonts load them first.
 */
#include "brimvale/screens/desk/BlockColumn.h"

#include "brimvale/desk/DeskWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamblet::brimvale;

namespace
{
// Spelled as UTF-8 bytes and decoded explicitly, because a plain juce::String literal is taken as
// ASCII.
const juce::String minus = juce::String::fromUTF8 ("\xE2\x88\x92");
const juce::String dash = juce::String::fromUTF8 ("\xE2\x80\x94");

void loadWords()
{
    tamblet::dorvel::loadUiFonts();
    tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
}

// Values picked so that rounding shows: -14.04 reads as 14.0 and -1.06 as 1.1, each after a true
// minus. The drawing tests rely on the imperceptible grade for the green they look for.
ColumnValues graded()
{
    ColumnValues values;
    values.hasReadings = true;
    values.title = "Spotify";
    values.integrated = -14.04;
    values.truePeak = -1.06;
    values.lra = 6.2;
    values.grade = DamageGrade::imperceptible;
    values.score = DamageScore { -0.4, {} };
    return values;
}

// Paints at the fixed 116 by 120 size that the expected rectangles assume. `chip` is overwritten
// on each call, so a rectangle from an earlier drawing cannot linger.
juce::Image drawColumn (const ColumnValues& values, int mode, juce::Rectangle<float>& chip, const std::string& name)
{
    juce::Image image (juce::Image::ARGB, 116, 120, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff090613u));
    chip = paintColumn (g, { 0.0f, 0.0f, 116.0f, 120.0f }, values, mode, false);
    gallery::keep (image, name);
    return image;
}

/** Pixels in the rectangle close to the colour. */
int near (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Each channel must differ by less than 20, which lets in slightly blended glyph
            // edges; alpha is not compared.
            count += std::abs (c.getRed() - colour.getRed()) < 20 && std::abs (c.getGreen() - colour.getGreen()) < 20
                             && std::abs (c.getBlue() - colour.getBlue()) < 20
                         ? 1
                         : 0;
        }
    return count;
}

struct Readout
{
    std::optional<double> value;
    juce::String text;
};
} // namespace

TEST (BlockColumn, ReadoutsCarryATrueMinusOnlyWhenTheyPrintOne)
{
    const std::vector<Readout> cases { { -0.04, "0.0" },        { -0.06, minus + "0.1" }, { std::nullopt, dash },
                                       { -14.04, minus + "14.0" }, { 6.26, "6.3" },       { 0.0, "0.0" } };
    // 999 only stands in for a missing value in the failure message.
    for (const auto& c : cases)
        EXPECT_EQ (readoutText (c.value), c.text) << (c.value ? *c.value : 999.0);
}

TEST (BlockColumn, TitlesOfTargets)
{
    loadWords();
    EXPECT_EQ (targetTitle ("cd", "CD"), "CD");
    EXPECT_EQ (targetTitle ("cd", "CD Warm"), "CD Warm");
    EXPECT_EQ (targetTitle ("cdDynamic", "CD dynamic Warm"), "CD dynamic Warm") << "only the key cd";
    EXPECT_EQ (targetTitle ("spotify", "Spotify"), "Spotify");
}

TEST (BlockColumn, CompactModesListTheHiddenReadings)
{
    const auto values = graded();
    // Mode 3 still has a row for the loudness, so only the other two are listed; mode 4 has none,
    // so all three are.
    EXPECT_EQ (readoutsLine (values, 3), "TP " + minus + "1.1" + juce::String::fromUTF8 (" \xC2\xB7 ") + "LRA 6.2");
    EXPECT_EQ (readoutsLine (values, 4), "LUFS " + minus + "14.0" + juce::String::fromUTF8 (" \xC2\xB7 ") + "TP " + minus
                                             + "1.1" + juce::String::fromUTF8 (" \xC2\xB7 ") + "LRA 6.2");
    EXPECT_EQ (readoutsLine (values, 0), "");
    // The numbers stay set here, so the flag alone must empty the line.
    auto none = values;
    none.hasReadings = false;
    EXPECT_EQ (readoutsLine (none, 4), "");

    const juce::Rectangle<float> column (0.0f, 0.0f, 116.0f, 120.0f);
    EXPECT_EQ (readoutArea (column, 0, 3), juce::Rectangle<float> (0.0f, 28.0f, 116.0f, 20.0f));
    EXPECT_TRUE (readoutArea (column, 0, 4).isEmpty());
    EXPECT_EQ (readoutArea (column, 2, 0), juce::Rectangle<float> (0.0f, 66.0f, 116.0f, 18.0f));
    // Mode 1 puts the range in the right half, 116 / 2 = 58, instead of on a third row at y 66.
    EXPECT_EQ (readoutArea (column, 2, 1), juce::Rectangle<float> (58.0f, 48.0f, 58.0f, 18.0f));
    EXPECT_TRUE (readoutArea (column, 1, 3).isEmpty());
    EXPECT_STREQ (readoutTipKey (1), "columnTruePeakTip");
    // An index beyond the three readings falls back to the range's key.
    EXPECT_STREQ (readoutTipKey (7), "columnLraTip");
}

// The tall column shows the three readings in their colours and the chip at y + 90; a compact
// one only the loudness and a dot of the grade's colour by the title.
TEST (BlockColumn, ModesLayTheReadingsAndTheDamageOut)
{
    loadWords();
    juce::Rectangle<float> chip;
    const auto tall = drawColumn (graded(), 0, chip, "column-mode-0");
    EXPECT_EQ (chip, juce::Rectangle<float> (4.0f, 90.0f, 108.0f, 18.0f));
    EXPECT_GT (near (tall, { 10, 48, 100, 18 }, juce::Colour (0xffffc28au)), 10) << "the true peak in peach";
    EXPECT_GT (near (tall, { 10, 66, 100, 18 }, juce::Colour (0xffc9b8ffu)), 10) << "the range in lavender";
    EXPECT_GT (near (tall, { 4, 91, 40, 16 }, juce::Colour (0xff7be29au)), 20) << "the chip's green fill";

    const auto compact = drawColumn (graded(), 3, chip, "column-mode-3");
    // The chip keeps the tall one's 4 px right margin: 94 + 18 = 112 of 116. Its centre is (103,
    // 16), the middle of the 8 by 8 patch sampled next.
    EXPECT_EQ (chip, juce::Rectangle<float> (94.0f, 7.0f, 18.0f, 18.0f));
    EXPECT_GT (near (compact, { 99, 12, 8, 8 }, juce::Colour (0xff7be29au)), 30) << "the grade's dot";
    EXPECT_EQ (near (compact, { 10, 48, 100, 18 }, juce::Colour (0xffffc28au)), 0) << "no true peak row";

    auto original = graded();
    original.grade = DamageGrade::none;
    original.score.reset();
    drawColumn (original, 0, chip, "column-original");
    EXPECT_TRUE (chip.isEmpty());
}

TEST (BlockColumn, ColumnColours)
{
    EXPECT_EQ (columnColour (std::nullopt, true), juce::Colour (0xff9aa7b5u).withAlpha (0.6f));
    // The two factors multiply: 0.6 * 0.7 leaves an alpha of about 0.42.
    EXPECT_EQ (columnColour (std::nullopt, false), juce::Colour (0xff9aa7b5u).withAlpha (0.6f).withMultipliedAlpha (0.7f));
    EXPECT_EQ (columnColour (juce::Colour (0xff7be29au), false).getAlpha(), juce::Colour (0xff7be29au).withMultipliedAlpha (0.7f).getAlpha());
}

// The kept take is quieter: its record, the kept take's loudness less the first's, is negative,
// and the pill says by how much it is quieter, with no minus sign.
TEST (BlockColumn, GentlerKeptPillSaysHowMuchQuieter)
{
    loadWords();
    Desk::Master master;
    master.damageGrade = 5;
    master.damage = DamageScore { -0.6, {} };
    // A grade and a score alone give no text; the kept record has to be there.
    EXPECT_EQ (gentlerKeptText (master), "");
    master.gentlerKept = Desk::GentlerKept { -0.8, 3, DamageScore { -1.2, {} } };
    EXPECT_EQ (gentlerKeptText (master), juce::String::fromUTF8 ("0.8 LU quieter \xC2\xB7 damage 1.20 \xE2\x86\x92 0.60"));
    master.gentlerKept->damageBefore.reset();
    master.damage.reset();
    // Each missing score becomes a dash by itself, while the loudness difference is still stated.
    EXPECT_EQ (gentlerKeptText (master), juce::String::fromUTF8 ("0.8 LU quieter \xC2\xB7 damage \xE2\x80\x94 \xE2\x86\x92 \xE2\x80\x94"));
}
