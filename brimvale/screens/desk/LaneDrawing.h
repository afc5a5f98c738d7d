#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/screens/desk/DeltaStats.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <span>
#include <string_view>

namespace tamblet::dorvel
{
class SampleSource;
} // namespace tamblet::dorvel

namespace tamblet::brimvale
{
/** The trace index of a gain trace's device: 2 "glue", 3 "saturation", 4 "limiter", 5
    "cutPeaks", compared exactly; none for any other name, whose trace is never drawn. */
std::optional<int> deviceType (std::string_view device) noexcept;

/** The colour of a trace index: 0 short-term, 1 momentary, 2 glue, 3 saturation, 4 limiter, 5
    cut peaks; the dim text colour for any other. */
juce::Colour traceTypeColour (int type) noexcept;

/** The gain-reduction scale in dB: the desk's own when it sets one, else the deepest shown
    reduction of the masters that show a GR strip, in steps of 3 dB within 3..18, one scale for
    every block. */
int autoGrScaleDb (const Desk& desk);

/** Draws the GR grid with its labels and each shown device's reduction over the desk's view
    range into the area: 0 dB at the top edge, `scaleDb` at the bottom. A trace that never goes
    deeper than -0.05 dB is left out. Nothing without a track length or a scale. */
void drawGainTrace (juce::Graphics& g, juce::Rectangle<float> area, std::span<const vantrel::session::GainTrace> traces,
                    const Desk& desk, double trackSeconds, double scaleDb);

/** Draws the delta grid with its labels and one bar a pixel column between `from` and `to`
    seconds: the master's level over the original's, the lift (from the cache) taken off, in
    blue above the centre line and red below it, within ±13 dB. Either sample source may be null;
    they are read only when the stored traces are too coarse for the zoom. */
void drawDelta (RatioCache& ratios, juce::Graphics& g, juce::Rectangle<float> area, const LoudnessReport& original,
                const LoudnessReport& master, dorvel::SampleSource* originalSamples, dorvel::SampleSource* masterSamples,
                double from, double to);
} // namespace tamblet::brimvale
