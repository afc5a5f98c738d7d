#pragma once

#include "core/jobs/DamageResult.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

namespace tamblet::brimvale
{
/** A master's damage grade: 0 none, else the impairment scale from 1 (very annoying) to 5
    (imperceptible). */
enum class DamageGrade : std::uint8_t
{
    none = 0,
    veryAnnoying = 1,
    annoying = 2,
    slightlyAnnoying = 3,
    perceptible = 4,
    imperceptible = 5
};

/** The damage as a bar: a dark track filled from the left as far as the worst window's ODG goes
    (full from -1 down), coloured green to red along its length, with a centred label and the ODG
    at the right; text over the fill is dark, text over the track light. Drawn in the block's
    damage chip and, larger, in the measurements drawer. */
class DamageBar
{
public:
    /** How the bar draws its texts. */
    struct Face
    {
        juce::Font labelFont;
        juce::Font numberFont;
        /** The label keeps this far from both ends, px. */
        float labelPad = 6.0f;
        /** The gap between the label and the number, px. */
        float numberPad = 4.0f;
        bool numberShown = true;
        bool labelEllipsis = false;
    };

    /** Paints the bar into the area; returns its filled part, or an empty rectangle for grade 0. */
    static juce::Rectangle<float> paint (juce::Graphics& g, juce::Rectangle<float> area, DamageGrade grade,
                                         const std::optional<DamageScore>& score, const juce::String& label,
                                         const Face& face);

    /** The bar's text pass: the label centred in its box, the number right-aligned in its own. */
    static void drawTexts (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> labelBox,
                           const juce::String& number, juce::Rectangle<float> numberBox, const Face& face);
};

/** The drawer's bar: both texts in the bold UI font at min(height - 2, 14.5) px, pads of 8 px,
    the number shown and the label cut with an ellipsis. */
void paintDamageBar (juce::Graphics& g, juce::Rectangle<float> area, DamageGrade grade,
                     const std::optional<DamageScore>& score, const juce::String& label);

/** The grade of a stored grade byte; anything above 5 is none. */
DamageGrade damageGradeOf (std::uint8_t grade) noexcept;

/** The chip's short words of a grade ("imperceptible", "perceptible", ...); empty for none. */
juce::String chipWords (DamageGrade grade);

/** The grade's words ("perceptible, not annoying", ...); empty for none. */
juce::String damageGradeWords (DamageGrade grade);

/** The ODG as a positive number with two decimals (1.23 for -1.23), within 0..4; empty without a
    grade, without a score or for an ODG that is not finite. */
juce::String odgText (DamageGrade grade, const std::optional<DamageScore>& score);

/** The width the ODG text takes in digit cells: three digits and the point. */
float odgDigitsWidth (const juce::Font& font);

/** "Damage: 0.40 — imperceptible", or the grade's words alone without an ODG; empty for none. */
juce::String damageWords (DamageGrade grade, const std::optional<DamageScore>& score);

/** The damage words, then on a second line the ODG with one decimal and how much of the track
    the damage is heard in, as far as they are known. */
juce::String damageTip (DamageGrade grade, const std::optional<DamageScore>& score);
} // namespace tamblet::brimvale
