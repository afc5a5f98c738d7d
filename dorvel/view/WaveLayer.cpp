/*
 * Turns a plot frame's trace columns into vertical bars. Columns marked raw are drawn first, from
 * their extreme samples; the others follow in one or two passes chosen by the wave method. Both
 * kinds take their colour from one helper that picks, tints and fades it, and the layer keeps no
 * state between calls.
 */
#include "dorvel/view/WaveLayer.h"
#include "dorvel/view/Theme.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamblet::dorvel
{
namespace
{
struct Pass
{
    float TraceColumn::*value;
    float alpha;
};

// Passes are painted in list order, so the fainter bar (0.425, half of 0.85) lies under the rms
// bar. Any method other than 0, 1 or 2 takes the default.
std::vector<Pass> passesOf (std::int32_t method)
{
    switch (method)
    {
        case 0: return { { &TraceColumn::peak, 0.85f } };
        case 1: return { { &TraceColumn::envelope, 0.85f } };
        case 2: return { { &TraceColumn::peak, 0.425f }, { &TraceColumn::rms, 0.85f } };
        default: return { { &TraceColumn::envelope, 0.425f }, { &TraceColumn::rms, 0.85f } };
    }
}

juce::Colour columnColour (const PlotFrame& frame, std::size_t i, float playX)
{
    auto colour = frame.colourMode == 1 ? waveOneColour : juce::Colour ((*frame.colours)[i]);
    const float left = frame.plotArea.getX() + static_cast<float> (i) * frame.columnWidth;
    if (frame.tintPlayed && left < playX)
        colour = colour.interpolatedWith (juce::Colours::white, 0.38f);
    // A fade of 0 gives the fade colour and 1 the column's own; at 0.25 a quarter of the own
    // colour shows.
    if (frame.fade < 1.0f)
        colour = juce::Colour (frame.fadeColour).interpolatedWith (colour, frame.fade);
    return colour;
}
} // namespace

void WaveLayer::draw (juce::Graphics& g, const PlotFrame& frame)
{
    if (frame.columns == nullptr || frame.colours == nullptr || ! frame.showWave)
        return;
    const auto& columns = *frame.columns;
    // The two arrays may differ in length; the shorter one bounds every index used below,
    // including those passed to columnColour.
    const auto count = std::min (columns.size(), frame.colours->size());
    const bool whole = frame.waveScale == 0;
    const float base = waveBase (frame);
    const float playX = timeX (frame, frame.position);
    const float width = frame.columnWidth;
    auto xOf = [&] (std::size_t i) { return frame.plotArea.getX() + static_cast<float> (i) * width; };

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& c = columns[i];
        if (! c.raw)
            continue;
        // In the whole scale each extreme moves the bar end up when positive, down when negative.
        auto end = [&] (float sample)
        {
            const float h = waveHeight (frame, std::abs (sample));
            return sample >= 0.0f ? base - h : base + h;
        };
        const float top = whole ? end (c.maxSample) : base - waveHeight (frame, std::abs (c.maxSample));
        const float bottom = whole ? end (c.minSample) : base;
        g.setColour (columnColour (frame, i, playX).withAlpha (0.85f));
        // Half a pixel is added at both ends, so a column whose extremes coincide still shows as a
        // bar 1 px high.
        g.fillRect (xOf (i), std::min (top, bottom) - 0.5f, width, std::abs (top - bottom) + 1.0f);
    }

    for (const auto& pass : passesOf (frame.waveMethod))
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto& c = columns[i];
            if (c.raw)
                continue;
            // A silent column keeps a height of 0.5, which makes a 1 px line in the whole scale,
            // where the bar is mirrored about the base.
            const float h = std::max (waveHeight (frame, c.*pass.value), 0.5f);
            g.setColour (columnColour (frame, i, playX).withAlpha (pass.alpha));
            if (whole)
                g.fillRect (xOf (i), base - h, width, 2.0f * h);
            else
                g.fillRect (xOf (i), base - h, width, h);
        }
    }
}
} // namespace tamblet::dorvel
