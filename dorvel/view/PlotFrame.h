#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/measure/StreamingService.h"
#include "dorvel/view/TraceColumn.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tamblet::dorvel
{
/** Everything the layers of one loudness plot draw from during a paint. Pointers are borrowed
    for the paint and may be null. */
struct PlotFrame
{
    juce::Rectangle<float> plotArea;   ///< the wave, grids, peaks, curves and cursor
    juce::Rectangle<float> rulerArea;  ///< the strip of the time ruler
    juce::Rectangle<float> legendArea; ///< the strip of the legend
    const LoudnessReport* report = nullptr;     ///< the report drawn, or none
    const StreamingService* service = nullptr;  ///< the service whose target is shown, or none
    double position = 0.0;   ///< play position, seconds
    std::int32_t waveMethod = 3;  ///< 0 peaks, 1 envelope, 2 peaks with RMS, 3 envelope with RMS
    std::int32_t waveScale = 0;   ///< 0 whole, 1 half, 2..5 dB down to -12, -24, -48, -60
    std::int32_t colourMode = 0;  ///< 1 one colour, else the spectrum colours
    std::int32_t channelRows = 0; ///< 0 one row, 1 left and right, 2 mid and side
    bool showWave = true;
    bool showShortTerm = true;
    bool showMomentary = true;
    bool showLabels = true;
    double viewStart = 0.0; ///< seconds; the whole report when not before `viewEnd`
    double viewEnd = 0.0;
    std::string shortTermWord = "short-term";
    std::string momentaryWord = "momentary";
    std::string maxWord = "max {0}";
    bool tintPlayed = true;
    float fade = 1.0f;            ///< 1 draws the wave unfaded
    std::uint32_t fadeColour = 0; ///< ARGB the wave fades towards
    float labelInset = 4.0f;      ///< x offset of the dB labels from the area's left edge
    std::vector<juce::Rectangle<float>> keptClear; ///< what others draw over the plot; the grid's labels keep clear of it
    bool inRow = false;           ///< the frame is one channel row of a split plot
    const std::vector<TraceColumn>* columns = nullptr;  ///< one per `columnWidth` pixels, or none
    const std::vector<std::uint32_t>* colours = nullptr; ///< ARGB per column, or none
    float columnWidth = 1.0f;
};

/** The view range of a frame: its own when start is before end, else the whole report. */
struct ViewRange
{
    double start = 0.0;
    double end = 0.0;
};

/** The frame's view range in seconds. */
ViewRange viewOf (const PlotFrame& frame) noexcept;

/** The x of a time in the frame's view; the area's left edge when the view is empty. */
float timeX (const PlotFrame& frame, double seconds) noexcept;

/** The y of a loudness in LUFS: 0 at the area's top edge, -40 at its bottom edge. */
float loudnessY (const PlotFrame& frame, double lufs) noexcept;

/** The line the wave rises from: the middle in the whole scale, else the bottom line. */
float waveBase (const PlotFrame& frame) noexcept;

/** The bar height of a sample magnitude in the frame's amplitude scale. */
float waveHeight (const PlotFrame& frame, float magnitude) noexcept;
} // namespace tamblet::dorvel
