#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/DamageBar.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string_view>

namespace tamblet::brimvale
{
/** What a block's column shows: its title, its three readings and its damage. */
struct ColumnValues
{
    bool hasReadings = false;
    juce::String title;
    /** LUFS. */
    std::optional<double> integrated;
    /** dBTP. */
    std::optional<double> truePeak;
    /** LU. */
    std::optional<double> lra;
    DamageGrade grade = DamageGrade::none;
    std::optional<DamageScore> score;
};

/** The title of a target: "CD" (with " Warm" when its name ends so) for the key "cd", else its
    label (`targetLabel`). */
juce::String targetTitle (std::string_view key, const juce::String& name);

/** Paints the column (title, readings by layout mode 0..4, and the damage chip or dot) into the
    area; returns the damage chip's area, empty without a grade. */
juce::Rectangle<float> paintColumn (juce::Graphics& g, juce::Rectangle<float> area, const ColumnValues& values,
                                    int mode, bool active);

/** Where reading i (0 LUFS, 1 TP, 2 LRA) sits in the column in the mode; empty when the mode
    does not show it. */
juce::Rectangle<float> readoutArea (juce::Rectangle<float> column, int reading, int mode) noexcept;

/** The title line: 6 px below the column's top, 20 px high. */
juce::Rectangle<float> titleArea (juce::Rectangle<float> column) noexcept;

/** The words key of reading i's tooltip. */
const char* readoutTipKey (int reading) noexcept;

/** A reading with one decimal and a true minus sign when below -0.05; "—" when absent. */
juce::String readoutText (std::optional<double> value);

/** In the compact modes 3 and 4, the readings the column leaves out ("TP −1.0 · LRA 6.2");
    empty otherwise and without readings. */
juce::String readoutsLine (const ColumnValues& values, int mode);

/** The widest unit label: "LUFS" at 19 px, "TP" and "LRA" at 15 px. */
float unitLabelWidth();

/** A column's colour: the master's, or the dim text colour at 0.6 for the original (none);
    its alpha times 0.7 unless active. */
juce::Colour columnColour (std::optional<juce::Colour> masterColour, bool active);

/** The text of a kept gentler round: "0.8 LU quieter · damage 1.20 → 0.60"; empty without one. */
juce::String gentlerKeptText (const Desk::Master& master);

/** What a made master that lands short of its level says of it (`shortfallNote`), one line per
    note; empty for a master on its level, and while it is not made and measured. */
juce::String shortfallText (const Desk::Master& master);

/** A text's width in the font. */
float textWidthOf (const juce::Font& font, const juce::String& text);
} // namespace tamblet::brimvale
