/*
 * Draws a master's damage as a bar in two text colours and turns its grade and ODG into words.
 * DamageBar::paint lays down the track, the fill and the outline, places both texts, then runs
 * drawTexts twice under clips that meet at the fill's end. The word functions build on one
 * another: damageTip extends damageWords, which joins odgText and damageGradeWords. A grade of
 * none yields empty texts and no fill, while a graded master without a finite ODG keeps its words
 * but loses the number and the fill. Nothing is kept between calls.
 */
#include "brimvale/screens/desk/DamageBar.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TabularText.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tamblet::brimvale
{
namespace
{
// Guards the arithmetic on the ODG: std::clamp passes a NaN through, so a score that is present
// but not finite has to be treated like a missing one.
bool hasFiniteOdg (const std::optional<DamageScore>& score) noexcept
{
    return score.has_value() && std::isfinite (score->odg);
}

/** Clips to a rectangle with fractional edges, which an integer clip would move. */
void clipTo (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path path;
    path.addRectangle (area);
    g.reduceClipRegion (path);
}

// The key is the stem followed by the enum's numeric value, so perceptible gives "damageChip4".
// Renumbering the grades would therefore point at other words. The cast to int makes the string a
// decimal number.
juce::String gradeKey (const char* stem, DamageGrade grade)
{
    return juce::String (stem) + juce::String (static_cast<int> (grade));
}
} // namespace

juce::Rectangle<float> DamageBar::paint (juce::Graphics& g, juce::Rectangle<float> area, DamageGrade grade,
                                         const std::optional<DamageScore>& score, const juce::String& label,
                                         const Face& face)
{
    // Negative sizes become 0, so an area squeezed by the layout yields an empty bar instead of
    // inverted rectangles.
    const float x = area.getX(), y = area.getY();
    const float w = std::max (area.getWidth(), 0.0f), h = std::max (area.getHeight(), 0.0f);
    const juce::Rectangle<float> bar (x, y, w, h);
    const float r = h / 2.0f;
    const bool graded = grade != DamageGrade::none;

    g.setColour (dorvel::backgroundColour);
    g.fillRoundedRectangle (bar, r);

    // With w = 100, an ODG of -0.4 fills 40 px; -1 and -3 both fill all 100, and a positive ODG
    // fills nothing.
    const float f = graded && hasFiniteOdg (score)
                        ? std::max (static_cast<float> (std::clamp (-score->odg, 0.0, 1.0)) * w, 0.0f)
                        : 0.0f;
    if (graded && f > 0.0f && h > 0.0f)
    {
        // The full rounded bar is painted through a clip of the filled width, which keeps the left
        // end round and cuts the fill's right end straight. The gradient spans the whole bar, not
        // the fill, so a given x has the same colour at every score: the middle colour is first
        // reached at an ODG of -0.5.
        juce::Graphics::ScopedSaveState kept (g);
        clipTo (g, { x, y, f, h });
        juce::ColourGradient gradient (dorvel::cleanColour, x, y + h / 2.0f, dorvel::nukeColour, x + w, y + h / 2.0f, false);
        gradient.addColour (0.5, dorvel::denseColour);
        gradient.addColour (0.75, dorvel::extremeColour);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (bar, r);
    }

    g.setColour (dorvel::borderColour);
    // The half pixel inset keeps the 1 px stroke inside the area, as a stroke is centred on its
    // path.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), r - 0.5f, 1.0f);

    const juce::String number = face.numberShown ? odgText (grade, score) : juce::String();
    const float p = face.labelPad;
    const float right = x + p + std::max (w - 2.0f * p, 0.0f);
    float limit = right;
    juce::Rectangle<float> numberBox;
    if (number.isNotEmpty())
    {
        const float nw = dorvel::textWidthIn (face.numberFont, number);
        numberBox = { right - nw, y, nw, h };
        limit = right - nw - face.numberPad;
    }
    const float lw = dorvel::textWidthIn (face.labelFont, label);
    // The label is centred on the whole bar, moved left if it would reach the number, but not past
    // the left pad. With x = 0, w = 100, p = 6, a number 24 wide and a gap of 4, limit is 66: a
    // label 50 wide starts at 16 instead of 25, and one 80 wide starts at 6 in a box cut to 60.
    const float left = std::max (std::min (limit - lw, x + w / 2.0f - lw / 2.0f), x + p);
    const juce::Rectangle<float> labelBox (left, y, std::max (std::min (lw, limit - left), 0.0f), h);

    // Dark over the fill, light over the track: a text crossing the fill's end changes colour there.
    if (graded && f > 0.0f)
    {
        juce::Graphics::ScopedSaveState kept (g);
        clipTo (g, { x, y, f, h });
        g.setColour (dorvel::backgroundColour);
        drawTexts (g, label, labelBox, number, numberBox, face);
    }
    {
        juce::Graphics::ScopedSaveState kept (g);
        clipTo (g, { x + f, y, std::max (w - f, 0.0f), h });
        g.setColour (dorvel::textColour);
        drawTexts (g, label, labelBox, number, numberBox, face);
    }
    // A graded bar without a finite ODG returns a zero-width rectangle at the bar's left edge, not
    // a default one.
    return graded ? juce::Rectangle<float> (x, y, f, h) : juce::Rectangle<float>();
}

void DamageBar::drawTexts (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> labelBox,
                           const juce::String& number, juce::Rectangle<float> numberBox, const Face& face)
{
    g.setFont (face.labelFont);
    // The boxes are exactly as wide as the measured texts, so a little slack stops rounding from
    // cutting the last glyph. The label grows on both sides to stay centred, the number to the
    // left so that its right edge stays put.
    g.drawText (label, labelBox.withX (labelBox.getX() - 2.0f).withWidth (labelBox.getWidth() + 4.0f),
                juce::Justification::centred, face.labelEllipsis);
    if (number.isEmpty())
        return;
    g.setFont (face.numberFont);
    g.drawText (number, numberBox.withX (numberBox.getX() - 4.0f).withWidth (numberBox.getWidth() + 4.0f),
                juce::Justification::centredRight, false);
}

void paintDamageBar (juce::Graphics& g, juce::Rectangle<float> area, DamageGrade grade,
                     const std::optional<DamageScore>& score, const juce::String& label)
{
    const auto font = dorvel::uiFont (std::min (area.getHeight() - 2.0f, 14.5f), juce::Font::bold);
    DamageBar::paint (g, area, grade, score, label, { font, font, 8.0f, 8.0f, true, true });
}

DamageGrade damageGradeOf (std::uint8_t grade) noexcept
{
    return grade <= 5 ? static_cast<DamageGrade> (grade) : DamageGrade::none;
}

juce::String chipWords (DamageGrade grade)
{
    if (grade == DamageGrade::none)
        return {};
    return words (gradeKey ("damageChip", grade).toStdString());
}

juce::String damageGradeWords (DamageGrade grade)
{
    if (grade == DamageGrade::none)
        return {};
    return words (gradeKey ("damageGrade", grade).toStdString());
}

juce::String odgText (DamageGrade grade, const std::optional<DamageScore>& score)
{
    // The clamp to 4 leaves a single digit before the point, which odgDigitsWidth relies on when
    // it counts three digits in all.
    if (grade == DamageGrade::none || ! hasFiniteOdg (score))
        return {};
    // Adding 0 turns the -0 of an ODG of 0 into 0, which prints without a sign.
    return juce::String (std::clamp (-score->odg, 0.0, 4.0) + 0.0, 2);
}

float odgDigitsWidth (const juce::Font& font)
{
    // Measures with the widest digit, so the width depends on the font alone and does not shift as
    // the value changes.
    return 3.0f * widestDigit (font) + dorvel::textWidthIn (font, ".");
}

juce::String damageWords (DamageGrade grade, const std::optional<DamageScore>& score)
{
    if (grade == DamageGrade::none)
        return {};
    const auto odg = odgText (grade, score);
    if (odg.isEmpty())
        return damageGradeWords (grade);
    return wordsWith ("damageIs", odg) + juce::String::fromUTF8 (" \xE2\x80\x94 ") + damageGradeWords (grade);
}

juce::String damageTip (DamageGrade grade, const std::optional<DamageScore>& score)
{
    auto tip = damageWords (grade, score);
    if (tip.isEmpty() || ! hasFiniteOdg (score))
        return tip;
    const double odg = score->odg;
    // The sign is written apart from the absolute value, and left out down to -0.05 so that a
    // value such as -0.04 reads 0.0 without a minus.
    tip << "\nODG " << (odg < -0.05 ? dorvel::minusSign : juce::String()) << juce::String (std::abs (odg), 1);
    // The share is limited to 0..1 before it becomes a whole percentage, so 0.254 gives 25.
    if (score->audibleShare.has_value() && std::isfinite (*score->audibleShare))
        tip << dorvel::dotSeparator
            << wordsWithNumber ("damageAudible", static_cast<int> (std::lround (std::clamp (*score->audibleShare, 0.0, 1.0) * 100.0)));
    return tip;
}
} // namespace tamblet::brimvale
