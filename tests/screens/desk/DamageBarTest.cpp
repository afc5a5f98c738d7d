#include "brimvale/screens/desk/DamageBar.h"

#include "brimvale/desk/DeskWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/EmbeddedFonts.h"

#include "Gallery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tamblet::brimvale;

namespace
{
constexpr int barWidth = 200;
constexpr int barHeight = 18;

void loadWords()
{
    tamblet::dorvel::loadUiFonts();
    tamblet::i18n::Phrasebook::instance().load (deskWords, deskWordsSize);
}

/** A chip-sized bar drawn on the block's background, with the fill it returned. */
struct Drawn
{
    juce::Image image { juce::Image::ARGB, barWidth, barHeight, true };
    juce::Rectangle<float> fill;
};

Drawn drawBar (DamageGrade grade, std::optional<DamageScore> score, const std::string& name)
{
    Drawn drawn;
    juce::Graphics g (drawn.image);
    g.fillAll (juce::Colour (0xff090613u));
    const auto font = tamblet::dorvel::uiFont (11.0f, 0);
    drawn.fill = DamageBar::paint (g, { 0.0f, 0.0f, static_cast<float> (barWidth), static_cast<float> (barHeight) }, grade,
                                   score, chipWords (grade), { font, font, 6.0f, 4.0f, true, false });
    gallery::keep (drawn.image, name);
    return drawn;
}

/** Light text: its blue is far above any colour of the gradient (at most 0x9a) or the track. */
bool isLightText (juce::Colour c) { return c.getBlue() > 0xc0; }

/** Dark text over the fill, where the gradient itself is bright. */
bool isDark (juce::Colour c) { return c.getBrightness() < 0.45f; }

int countIn (const juce::Image& image, int x0, int x1, bool (*test) (juce::Colour))
{
    int count = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = 2; y < image.getHeight() - 2; ++y)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}
} // namespace

// An ODG of -0.40 fills 40 % of the bar from its green end; the number 0.40 sits at the right
// and the chip word in the light colour over the unfilled track.
TEST (DamageBar, SmallDamageFillsItsShareInGreen)
{
    loadWords();
    const auto drawn = drawBar (DamageGrade::imperceptible, DamageScore { -0.40, 0.1 }, "damage-bar-0.40");
    EXPECT_FLOAT_EQ (drawn.fill.getWidth(), 0.4f * barWidth);
    EXPECT_EQ (odgText (DamageGrade::imperceptible, DamageScore { -0.40, {} }), "0.40");
    EXPECT_EQ (chipWords (DamageGrade::imperceptible), "imperceptible");

    // Along the top edge, clear of the texts: the fill's start is green, its end between green
    // and yellow, and past it the dark track.
    const auto start = drawn.image.getPixelAt (12, 2);
    EXPECT_NEAR (start.getRed(), 0x7b, 24);
    EXPECT_NEAR (start.getGreen(), 0xe2, 10);
    const auto end = drawn.image.getPixelAt (76, 2);
    EXPECT_GT (end.getRed(), 0xb0);
    EXPECT_GT (end.getGreen(), 0xd5);
    EXPECT_LT (end.getBlue(), 0x90);
    const auto track = drawn.image.getPixelAt (120, 2);
    EXPECT_LT (track.getRed(), 0x30);

    EXPECT_GT (countIn (drawn.image, 170, 194, isLightText), 6) << "the number at the right";
    EXPECT_GT (countIn (drawn.image, 82, 140, isLightText), 10) << "the word over the track";
}

// From an ODG of -1 down the bar is full, the number reads 2.60, and the word is dark over the fill.
TEST (DamageBar, LargeDamageFillsTheWholeBarWithDarkText)
{
    loadWords();
    const auto drawn = drawBar (DamageGrade::annoying, DamageScore { -2.60, {} }, "damage-bar-2.60");
    EXPECT_FLOAT_EQ (drawn.fill.getWidth(), static_cast<float> (barWidth));
    EXPECT_EQ (odgText (DamageGrade::annoying, DamageScore { -2.60, {} }), "2.60");
    EXPECT_EQ (countIn (drawn.image, 6, 194, isLightText), 0);
    EXPECT_GT (countIn (drawn.image, 60, 140, isDark), 10);
    const auto red = drawn.image.getPixelAt (barWidth - 12, 2);
    EXPECT_GT (red.getRed(), 0xd0);
    EXPECT_LT (red.getGreen(), 0x80);
}

// A grade without a score: an empty bar, the word in the light colour and no number.
TEST (DamageBar, GradeWithoutScoreDrawsAnEmptyBarWithoutNumber)
{
    loadWords();
    for (const auto& score : { std::optional<DamageScore>(), std::optional<DamageScore> (DamageScore { std::nan (""), {} }) })
    {
        const auto drawn = drawBar (DamageGrade::slightlyAnnoying, score, "damage-bar-no-score");
        EXPECT_FLOAT_EQ (drawn.fill.getWidth(), 0.0f);
        EXPECT_TRUE (odgText (DamageGrade::slightlyAnnoying, score).isEmpty());
        EXPECT_GT (countIn (drawn.image, 80, 120, isLightText), 10);
        EXPECT_EQ (countIn (drawn.image, 165, 194, isLightText), 0) << "no number";
        EXPECT_EQ (damageWords (DamageGrade::slightlyAnnoying, score), "slightly annoying");
    }
    Drawn none = drawBar (DamageGrade::none, DamageScore { -2.0, {} }, "damage-bar-none");
    EXPECT_TRUE (none.fill.isEmpty());
}

TEST (DamageWords, WordsNumbersAndTips)
{
    loadWords();
    const DamageScore score { -1.234, 0.126 };
    EXPECT_EQ (odgText (DamageGrade::annoying, score), "1.23");
    EXPECT_EQ (odgText (DamageGrade::annoying, DamageScore { -7.0, {} }), "4.00");
    EXPECT_EQ (odgText (DamageGrade::annoying, DamageScore { 0.0, {} }), "0.00");
    EXPECT_EQ (odgText (DamageGrade::annoying, DamageScore { std::numeric_limits<double>::infinity(), {} }), "");
    EXPECT_EQ (odgText (DamageGrade::none, score), "");
    EXPECT_EQ (damageGradeWords (DamageGrade::perceptible), "perceptible, not annoying");
    EXPECT_EQ (chipWords (DamageGrade::perceptible), "perceptible");
    EXPECT_EQ (damageWords (DamageGrade::annoying, score), juce::String::fromUTF8 ("Damage: 1.23 \xE2\x80\x94 annoying"));
    EXPECT_EQ (damageTip (DamageGrade::annoying, score),
               juce::String::fromUTF8 ("Damage: 1.23 \xE2\x80\x94 annoying\nODG \xE2\x88\x92" "1.2 \xC2\xB7 audible in 13 % of the track"));
    EXPECT_EQ (damageTip (DamageGrade::none, score), "");
    EXPECT_EQ (damageGradeOf (9), DamageGrade::none);
}
