/*
 * Marks columns whose peak exceeds the service's ceiling and draws that ceiling as a labelled
 * dashed line. The ceiling in dB is turned into a linear magnitude once; the column test and the
 * line height both use it, so they agree in every wave scale. Without columns the line and label
 * are still drawn.
 */
#include "dorvel/view/PeakLayer.h"
#include "dorvel/view/Theme.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
using vantrel::session::formatFixed;

void PeakLayer::draw (juce::Graphics& g, const PlotFrame& frame)
{
    if (frame.service == nullptr)
        return;
    const auto& a = frame.plotArea;
    const double ceiling = frame.service->row.tp;
    // A ceiling of -1 dB becomes about 0.891.
    const auto threshold = static_cast<float> (std::pow (10.0, ceiling / 20.0));
    const auto markColour = peakFillColour;

    if (frame.columns != nullptr)
    {
        // Columns can be narrower than a pixel, so marks are at least 2 px wide and may overlap
        // their neighbours.
        const float width = std::max (frame.columnWidth, 2.0f);
        auto mark = [&] (std::size_t i, float height)
        {
            const float x = a.getX() + static_cast<float> (i) * frame.columnWidth;
            g.fillRect (x, a.getY(), width, height);
            if (frame.waveScale == 0)
                g.fillRect (x, a.getBottom() - height, width, height);
        };
        const auto& columns = *frame.columns;
        g.setColour (markColour.withMultipliedAlpha (0.45f));
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].peak > threshold && ! columns[i].clipped)
                mark (i, 3.0f);
        // A second pass, so that the taller clipped marks lie over the faint ones they overlap. A
        // clipped column is marked whatever its peak.
        g.setColour (markColour);
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].clipped)
                mark (i, 8.0f);
    }

    const float line = waveBase (frame) - waveHeight (frame, threshold);
    const float dashes[] = { 5.0f, 4.0f };
    g.setColour (peakMarkColour);
    g.drawDashedLine (juce::Line<float> (a.getX(), line, a.getRight(), line), dashes, 2, 1.0f);

    const auto font = uiFont (11.0f, 0);
    const auto text = withMinusSigns ("TP " + formatFixed (ceiling, 1));
    const juce::Rectangle<float> box (a.getX() + 4.0f, line + 3.0f, textWidthIn (font, text) + 10.0f, 15.0f);
    g.setFont (font);
    g.setColour (surfaceColour.withAlpha (0.75f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (peakMarkColour.withAlpha (0.95f));
    g.drawText (text, box, juce::Justification::centred, false);
}
} // namespace tamblet::dorvel
