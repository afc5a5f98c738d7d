/*
 * Lays out and paints one column of a block, and supplies the texts that go with it. `paintColumn`
 * draws the backdrop, then the title, the readings and the damage mark, with the layout mode
 * deciding which readings fit and whether the damage is a chip or a dot. `readoutArea` and
 * `titleArea` repeat its vertical positions for callers that need to know where something was
 * drawn, and `readoutsLine` gives the readings that modes 3 and 4 leave out. These have to change
 * together, as no layout is stored between them.
 */
#include "brimvale/screens/desk/BlockColumn.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TabularText.h"
#include "brimvale/screens/TargetLook.h"
#include "core/jobs/MasterShortfall.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
struct Reading
{
    const char* unit;
    std::optional<double> value;
    juce::Colour colour;
};

// The order is a contract: `paintColumn` and `readoutsLine` pick readings by index, and
// `readoutArea` and `readoutTipKey` number them the same way.
std::array<Reading, 3> readingsOf (const ColumnValues& values)
{
    return { { { "LUFS", values.integrated, dorvel::textColour },
               { "TP", values.truePeak, dorvel::highlightPeachColour },
               { "LRA", values.lra, dorvel::highlightLavenderColour } } };
}

juce::Colour gradeColour (DamageGrade grade)
{
    if (grade == DamageGrade::imperceptible)
        return dorvel::cleanColour;
    if (grade == DamageGrade::perceptible)
        return juce::Colour (0xfff2b84bu);
    return dorvel::dangerColour;
}

/** A reading across the column: its unit left, its value in digit cells ending at the right. */
void paintFullRow (juce::Graphics& g, const Reading& reading, float x, float y, float height, float o, bool large)
{
    g.setColour (reading.colour);
    g.setFont (dorvel::uiFont (large ? 19.0f : 15.0f, 0));
    // The box has the width of the widest unit and the text is set to its right, so the units of
    // stacked rows end at the same x.
    g.drawText (reading.unit, juce::Rectangle<float> (x + 10.0f, y, unitLabelWidth(), height),
                juce::Justification::centredRight, false);
    // The width `o` + 10 from `x` puts the right edge at `x` + 10 + `o`, where the half boxes and
    // the dot end as well.
    drawDigitsRight (g, dorvel::uiFont (large ? 19.0f : 15.0f, large ? juce::Font::bold : 0), readoutText (reading.value),
                     { x, y, o + 10.0f, height });
}

/** A reading in half the column: unit left, value right, in the 12 px font. */
void paintHalfBox (juce::Graphics& g, const Reading& reading, juce::Rectangle<float> box)
{
    const auto font = dorvel::uiFont (12.0f, 0);
    g.setColour (reading.colour);
    g.setFont (font);
    g.drawText (reading.unit, box, juce::Justification::centredLeft, false);
    drawDigitsRight (g, font, readoutText (reading.value), box);
}
} // namespace

// "CD" is the same in every language, so this key skips the phrasebook.
juce::String targetTitle (std::string_view key, const juce::String& name)
{
    if (key == "cd")
        return name.endsWith (" Warm") ? juce::String ("CD Warm") : juce::String ("CD");
    return targetLabel (key, name);
}

// Mode 0 stacks three full rows; modes 1 and 2 put TP and LRA side by side under LUFS; mode 3
// keeps LUFS alone and mode 4 no reading. The damage is a chip in modes 0 and 1 and a dot from
// mode 2 on.
juce::Rectangle<float> paintColumn (juce::Graphics& g, juce::Rectangle<float> area, const ColumnValues& values,
                                    int mode, bool active)
{
    const float x = area.getX(), y = area.getY();
    const float w = std::max (area.getWidth(), 0.0f), h = std::max (area.getHeight(), 0.0f);
    // Puts the caller's clip region, colour and font back on every return, including the early
    // ones.
    juce::Graphics::ScopedSaveState kept (g);

    // The backdrop stops 8 px above the area's bottom, and the clip made from it cuts off whatever
    // a short column has no room for.
    const juce::Rectangle<float> backdrop (x, y, w, std::max (h - 8.0f, 0.0f));
    g.setColour (active ? dorvel::surfaceColour.interpolatedWith (juce::Colours::white, 0.05f) : dorvel::surfaceColour);
    g.fillRoundedRectangle (backdrop, 6.0f);
    juce::Path clip;
    clip.addRoundedRectangle (backdrop, 6.0f);
    g.reduceClipRegion (clip);

    // The content width: 10 px are left free on the left and 8 on the right, so a 100 px column
    // has 82 px, from 10 to 92.
    const float o = std::max (w - 18.0f, 0.0f);
    const bool graded = values.grade != DamageGrade::none;
    const bool dot = graded && mode > 1;

    // The dot takes 10 px and a 6 px gap from the title.
    const float u = std::max (o - (dot ? 16.0f : 0.0f), 0.0f);
    auto titleFont = dorvel::uiFont (15.0f, 0);
    const float titleWidth = dorvel::textWidthIn (titleFont, values.title);
    // Scales the font by the missing width, but not below 11 px: a 120 px title in 96 px is set at
    // 12 px, while one of 160 px would need 9, gets 11 and is cut with an ellipsis.
    if (titleWidth > u)
        titleFont = dorvel::uiFont (std::max (11.0f, 15.0f * u / titleWidth), 0);
    g.setColour (dorvel::textColour);
    g.setFont (titleFont);
    g.drawText (values.title, juce::Rectangle<float> (x + 10.0f, y + 6.0f, u, 20.0f), juce::Justification::centredLeft, true);

    // Without readings the column is its title alone; no damage is painted, whatever the grade
    // says.
    if (! values.hasReadings)
        return {};

    const auto readings = readingsOf (values);
    if (mode <= 3)
        paintFullRow (g, readings[0], x, y + 28.0f, 20.0f, o, true);
    if (mode == 0)
    {
        paintFullRow (g, readings[1], x, y + 48.0f, 18.0f, o, false);
        paintFullRow (g, readings[2], x, y + 66.0f, 18.0f, o, false);
    }
    else if (mode == 1 || mode == 2)
    {
        // Two halves with 6 px between them: of 82 px each gets 38, the first from 10 to 48 and
        // the second from 54 to 92, counted from `x`.
        const float j = std::max ((o - 6.0f) / 2.0f, 0.0f);
        paintHalfBox (g, readings[1], { x + 10.0f, y + 48.0f, j, 18.0f });
        paintHalfBox (g, readings[2], { x + 10.0f + o - j, y + 48.0f, j, 18.0f });
    }

    if (! graded)
        return {};
    if (dot)
    {
        g.setColour (gradeColour (values.grade));
        g.fillEllipse (x + 10.0f + o - 10.0f, y + 11.0f, 10.0f, 10.0f);
        // The returned area is 4 px larger than the 10 px dot on every side.
        return { x + 10.0f + o - 14.0f, y + 7.0f, 18.0f, 18.0f };
    }
    // The chip sits 6 px under the last row, which ends at 84 in mode 0 and at 66 in mode 1.
    const juce::Rectangle<float> chip (x + 4.0f, y + (mode == 0 ? 90.0f : 72.0f), std::max (w - 8.0f, 0.0f), 18.0f);
    const auto font = dorvel::uiFont (11.0f, 0);
    const auto label = chipWords (values.grade);
    // The number is shown only when it fits beside the words: a 92 px chip leaves 80, enough for
    // 24 px of digits, 52 px of words and the 4 px between. The 0.01 keeps an exact fit from
    // failing by rounding.
    const bool numberShown = chip.getWidth() - 12.0f + 0.01f >= odgDigitsWidth (font) + dorvel::textWidthIn (font, label) + 4.0f;
    DamageBar::paint (g, chip, values.grade, values.score, label, { font, font, 6.0f, 4.0f, numberShown, false });
    return chip;
}

// Uses the same tops and heights as `paintColumn`, but spans the column's full width or half of
// it, without the margins and the gap. An index other than 0 or 1 counts as LRA.
juce::Rectangle<float> readoutArea (juce::Rectangle<float> column, int reading, int mode) noexcept
{
    const float x = column.getX(), y = column.getY(), w = column.getWidth();
    if (reading == 0)
        return mode <= 3 ? juce::Rectangle<float> (x, y + 28.0f, w, 20.0f) : juce::Rectangle<float>();
    if (mode == 0)
        return { x, y + (reading == 1 ? 48.0f : 66.0f), w, 18.0f };
    if (mode == 1 || mode == 2)
        return reading == 1 ? juce::Rectangle<float> (x, y + 48.0f, w / 2.0f, 18.0f)
                            : juce::Rectangle<float> (x + w / 2.0f, y + 48.0f, w - w / 2.0f, 18.0f);
    return {};
}

juce::Rectangle<float> titleArea (juce::Rectangle<float> column) noexcept
{
    return { column.getX(), column.getY() + 6.0f, column.getWidth(), 20.0f };
}

const char* readoutTipKey (int reading) noexcept
{
    return reading == 0 ? "columnLufsTip" : reading == 1 ? "columnTruePeakTip" : "columnLraTip";
}

juce::String readoutText (std::optional<double> value)
{
    if (! value.has_value())
        return juce::String::fromUTF8 ("\xE2\x80\x94");
    // The sign goes with what is printed: -0.04 reads 0.0, -0.06 reads −0.1.
    const double magnitude = std::abs (*value) + 0.0;
    return (*value < -0.05 ? dorvel::minusSign : juce::String()) + juce::String (magnitude, 1);
}

juce::String readoutsLine (const ColumnValues& values, int mode)
{
    if (! values.hasReadings || (mode != 3 && mode != 4))
        return {};
    const auto readings = readingsOf (values);
    juce::StringArray parts;
    // Mode 3 still paints LUFS in the column, so its line starts at TP; mode 4 paints none and
    // lists all three.
    for (std::size_t i = mode == 3 ? 1 : 0; i < readings.size(); ++i)
        parts.add (juce::String (readings[i].unit) + " " + readoutText (readings[i].value));
    return parts.joinIntoString (dorvel::dotSeparator);
}

// The sizes are those `paintFullRow` gives its large and small rows. Changed in one place only, a
// unit could outgrow its box.
float unitLabelWidth()
{
    return std::max ({ dorvel::textWidthIn (dorvel::uiFont (19.0f, 0), "LUFS"),
                       dorvel::textWidthIn (dorvel::uiFont (15.0f, 0), "TP"),
                       dorvel::textWidthIn (dorvel::uiFont (15.0f, 0), "LRA") });
}

juce::Colour columnColour (std::optional<juce::Colour> masterColour, bool active)
{
    // `withAlpha` replaces the alpha, while the factor below multiplies it: without a master
    // colour the result is 0.6 when active and 0.42 when not.
    const auto colour = masterColour.value_or (dorvel::mutedColour.withAlpha (0.6f));
    return active ? colour : colour.withMultipliedAlpha (0.7f);
}

juce::String gentlerKeptText (const Desk::Master& master)
{
    if (! master.gentlerKept.has_value())
        return {};
    const auto& kept = *master.gentlerKept;
    const auto dash = juce::String::fromUTF8 ("\xE2\x80\x94");
    const auto before = odgText (damageGradeOf (kept.gradeBefore), kept.damageBefore);
    // Adding 0.0 turns the negative zero that negating 0.0 gives into a plain one. A damage
    // without text is shown as a dash, so the sentence keeps its shape.
    const auto now = odgText (damageGradeOf (master.damageGrade), master.damage);
    // The record is the kept take's loudness less the first's, negative for a quieter take; the
    // words say how much quieter, so the first's less the kept one's is printed.
    return i18n::Phrasebook::instance().wordsWith ("gentlerKept", { signedDbText (-kept.quieterLu + 0.0),
                                                                    before.isEmpty() ? dash : before,
                                                                    now.isEmpty() ? dash : now });
}

juce::String shortfallText (const Desk::Master& master)
{
    // The result is optional, so its presence is tested before it is read below.
    if (! isMadeAndMeasured (master) || ! master.result.has_value())
        return {};
    return juce::String::fromUTF8 (shortfallNote (*master.result).c_str());
}

float textWidthOf (const juce::Font& font, const juce::String& text) { return dorvel::textWidthIn (font, text); }
} // namespace tamblet::brimvale
