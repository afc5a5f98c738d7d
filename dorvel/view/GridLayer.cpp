#include "dorvel/view/GridLayer.h"
#include "dorvel/view/Theme.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/MinusSigns.h"
#include "dorvel/view/UiFont.h"

#include <cmath>
#include <optional>

namespace tamblet::dorvel
{
using vantrel::session::formatFixed;

namespace
{
void drawLoudnessGrid (juce::Graphics& g, const PlotFrame& frame)
{
    const auto& a = frame.plotArea;
    const auto colour = shortTermColour.withAlpha (0.55f);
    for (const double lufs : { -10.0, -20.0, -30.0 })
    {
        const float y = loudnessY (frame, lufs);
        g.setColour (colour);
        g.fillRect (a.getRight() - 6.0f, y - 0.5f, 6.0f, 1.0f);
        g.drawText (withMinusSigns (formatFixed (lufs, 0)),
                    juce::Rectangle<float> (a.getRight() - 48.0f, y - 6.5f, 38.0f, 13.0f),
                    juce::Justification::centredRight, false);
    }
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
    std::optional<float> lastLabel;
    for (const double db : { -6.0, -12.0, -24.0, -36.0, -48.0, -60.0 })
    {
        if (decibelScale ? db <= floors[frame.waveScale - 2] : db < -12.0)
            continue;
        const float h = waveHeight (frame, static_cast<float> (std::pow (10.0, db / 20.0)));
        const float line = base - h;
        g.setColour (lineColour);
        g.fillRect (a.getX(), line - 0.5f, a.getWidth(), 1.0f);
        if (whole)
            g.fillRect (a.getX(), base + h - 0.5f, a.getWidth(), 1.0f);

        // Labels closer than 22 px would overlap, so the lower one of such a pair is dropped.
        if (lastLabel && std::abs (line - *lastLabel) < 22.0f)
            continue;
        lastLabel = line;
        const float ly = frame.inRow ? line + 1.0f : line - 13.0f;
        g.setColour (gridLabelColour);
        g.drawText (withMinusSigns (formatFixed (db, 0) + " dB"),
                    juce::Rectangle<float> (a.getX() + frame.labelInset, ly, 60.0f, 13.0f),
                    juce::Justification::bottomLeft, false);
    }
}
} // namespace

void GridLayer::draw (juce::Graphics& g, const PlotFrame& frame)
{
    g.setFont (uiFont (11.0f, 0));
    if (mode == 1)
        drawLoudnessGrid (g, frame);
    else
        drawDecibelGrid (g, frame);
}
} // namespace tamblet::dorvel
