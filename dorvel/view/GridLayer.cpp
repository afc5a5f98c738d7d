/*
 * Draws one of the two grids of a loudness plot: short ticks at the right edge for loudness, or
 * lines across the plot for the wave's dB scale. `GridLayer::draw` sets the font and picks the
 * drawing function by mode; that function draws its own lines and takes the text boxes from
 * `loudnessLabels` or `decibelLabels`. Those two need no graphics context, so the boxes can also
 * be had without painting. Line and label positions both come from `loudnessY`, `waveBase` and
 * `waveHeight`, which keeps them together, and `clearOf` shifts labels sideways only.
 */
#include "dorvel/view/GridLayer.h"
#include "dorvel/view/Theme.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tamblet::dorvel
{
using vantrel::session::formatFixed;

namespace
{
juce::Font gridFont() { return uiFont (11.0f, 0); }

/** The box moved past every kept-clear area it meets: rightwards, or leftwards when `leftwards`;
    empty when, moved, it no longer lies within `within` across. A box that meets none stays. */
juce::Rectangle<float> clearOf (juce::Rectangle<float> box, const std::vector<juce::Rectangle<float>>& areas,
                                juce::Rectangle<float> within, bool leftwards)
{
    // Each pass moves the box past one area it meets, so as many passes as areas settle it.
    for (std::size_t pass = 0; pass <= areas.size(); ++pass)
    {
        const auto met = std::find_if (areas.begin(), areas.end(), [&] (const auto& area) { return area.intersects (box); });
        if (met == areas.end())
            return pass == 0 || (box.getX() >= within.getX() && box.getRight() <= within.getRight()) ? box
                                                                                                     : juce::Rectangle<float>();
        // The 4 px gap puts the box beyond the area just met, and since it moves in one direction
        // it does not come back to it. A box from x 10 to 40 that meets an area from 30 to 60 goes
        // to x 64, or to a right edge of 26 when leftwards.
        box = leftwards ? box.withRightX (met->getX() - 4.0f) : box.withX (met->getRight() + 4.0f);
    }
    return {};
}

void drawLoudnessGrid (juce::Graphics& g, const PlotFrame& frame)
{
    const auto& a = frame.plotArea;
    const auto colour = shortTermColour.withAlpha (0.55f);
    g.setColour (colour);
    for (const double lufs : { -10.0, -20.0, -30.0 })
        g.fillRect (a.getRight() - 6.0f, loudnessY (frame, lufs) - 0.5f, 6.0f, 1.0f);
    for (const auto& label : loudnessLabels (frame))
        g.drawText (label.text, label.box, juce::Justification::centredRight, false);
}

void drawDecibelGrid (juce::Graphics& g, const PlotFrame& frame)
{
    const auto& a = frame.plotArea;
    const bool whole = frame.waveScale == 0;
    const float base = waveBase (frame);
    const auto lineColour = gridLineColour;
    g.setColour (lineColour.withMultipliedAlpha (0.6f));
    g.fillRect (a.getX(), base - 0.5f, a.getWidth(), 1.0f);

    static constexpr double floors[] = { -12.0, -24.0, -48.0, -60.0 };
    const bool decibelScale = frame.waveScale >= 2 && frame.waveScale <= 5;
    g.setColour (lineColour);
    for (const double db : { -6.0, -12.0, -24.0, -36.0, -48.0, -60.0 })
    {
        // On a dB scale a line at or below the floor would fall on the base line: scale 3 has the
        // floor -24, so -6 and -12 remain. The linear scales also keep just these two.
        // `decibelLabels` repeats this test, and the two must change together or labels and lines
        // no longer match.
        if (decibelScale ? db <= floors[frame.waveScale - 2] : db < -12.0)
            continue;
        const float h = waveHeight (frame, static_cast<float> (std::pow (10.0, db / 20.0)));
        g.fillRect (a.getX(), base - h - 0.5f, a.getWidth(), 1.0f);
        if (whole)
            g.fillRect (a.getX(), base + h - 0.5f, a.getWidth(), 1.0f);
    }
    g.setColour (gridLabelColour);
    for (const auto& label : decibelLabels (frame))
        g.drawText (label.text, label.box, juce::Justification::bottomLeft, false);
}
} // namespace

std::vector<GridLabel> decibelLabels (const PlotFrame& frame)
{
    const auto& a = frame.plotArea;
    const float base = waveBase (frame);
    const auto font = gridFont();
    static constexpr double floors[] = { -12.0, -24.0, -48.0, -60.0 };
    const bool decibelScale = frame.waveScale >= 2 && frame.waveScale <= 5;
    std::vector<GridLabel> labels;
    std::optional<float> lastLabel;
    for (const double db : { -6.0, -12.0, -24.0, -36.0, -48.0, -60.0 })
    {
        if (decibelScale ? db <= floors[frame.waveScale - 2] : db < -12.0)
            continue;
        // With scale 3 and a plot 82 px high, -6 dB lies 60 px above the base and -12 dB 40 px;
        // they are 20 px apart, so the second label is dropped.
        const float line = base - waveHeight (frame, static_cast<float> (std::pow (10.0, db / 20.0)));
        // Labels closer than 22 px would overlap, so the lower one of such a pair is dropped.
        if (lastLabel && std::abs (line - *lastLabel) < 22.0f)
            continue;
        // Remembered before the label is placed, so a label that finds no room still keeps the
        // next one 22 px away.
        lastLabel = line;
        const juce::String text = withMinusSigns (formatFixed (db, 0) + " dB");
        const juce::Rectangle<float> box (a.getX() + frame.labelInset, frame.inRow ? line + 1.0f : line - 13.0f,
                                          std::ceil (textWidthIn (font, text)) + 1.0f, 13.0f);
        if (const auto placed = clearOf (box, frame.keptClear, a, false); ! placed.isEmpty())
            labels.push_back ({ text, placed });
    }
    return labels;
}

std::vector<GridLabel> loudnessLabels (const PlotFrame& frame)
{
    const auto& a = frame.plotArea;
    const auto font = gridFont();
    std::vector<GridLabel> labels;
    for (const double lufs : { -10.0, -20.0, -30.0 })
    {
        const juce::String text = withMinusSigns (formatFixed (lufs, 0));
        const float width = std::ceil (textWidthIn (font, text)) + 1.0f;
        // The box ends 10 px before the edge, which leaves 4 px beside the 6 px tick, and half its
        // 13 px height lies above the tick's line.
        const juce::Rectangle<float> box (a.getRight() - 10.0f - width, loudnessY (frame, lufs) - 6.5f, width, 13.0f);
        if (const auto placed = clearOf (box, frame.keptClear, a, true); ! placed.isEmpty())
            labels.push_back ({ text, placed });
    }
    return labels;
}

void GridLayer::draw (juce::Graphics& g, const PlotFrame& frame)
{
    // Must be the font the label functions measure with, or the text would not fit its box.
    g.setFont (gridFont());
    if (mode == 1)
        drawLoudnessGrid (g, frame);
    else
        drawDecibelGrid (g, frame);
}
} // namespace tamblet::dorvel
