#pragma once

#include "dorvel/view/ColumnCache.h"
#include "dorvel/view/FileTraceJob.h"
#include "dorvel/view/PlotKind.h"
#include "dorvel/view/PlotLayer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamblet::dorvel
{
/** The caller's view options of a loudness plot; the meanings are those of `PlotFrame`. */
struct PlotLook
{
    std::int32_t waveMethod = 3;
    std::int32_t waveScale = 0;
    std::int32_t colourMode = 0;
    std::int32_t channelRows = 0;
    bool showWave = true;
    bool showShortTerm = true;
    bool showMomentary = true;
    bool showLabels = true;
    double viewStart = 0.0; ///< start not before end means the whole programme
    double viewEnd = 0.0;
    std::vector<juce::Rectangle<float>> keptClear; ///< what others draw over the plot; the grid's labels keep clear of it
};

/** The strips of a plot laid out in an area. */
struct PlotAreas
{
    juce::Rectangle<float> panel;
    juce::Rectangle<float> plot;
    juce::Rectangle<float> ruler;
    juce::Rectangle<float> legend;
};

/** The upper and lower channel rows of an area, with a 1 px gap between them. */
std::array<juce::Rectangle<float>, 2> splitChannelRows (juce::Rectangle<float> area);

/** A loudness view: owns the layer stack, the display columns of its rows and the file trace
    of two-channel rows, and paints a report into an area. Used from one thread. */
class LoudnessPlot
{
public:
    /** Builds the stack: both grids, wave, peaks, curves, a ruler for the picture look (not for
        a desk block) and a cursor unless `noCursor`. */
    LoudnessPlot (bool noCursor, PlotKind kind);

    /** Halts the file trace, waiting for its thread. */
    ~LoudnessPlot();

    LoudnessPlot (const LoudnessPlot&) = delete;
    LoudnessPlot& operator= (const LoudnessPlot&) = delete;

    /** The panel, plot, ruler and legend strips of a plot of `kind` in `area`. */
    static PlotAreas layout (PlotKind kind, juce::Rectangle<float> area);

    /** Paints the plot into `area`; report, service and source may be null. */
    void paint (juce::Graphics& g, juce::Rectangle<float> area, const LoudnessReport* report,
                const StreamingService* service, double position, const PlotLook& look, SampleSource* source);

    /** Marks every column cache invalid, for a new report or trace length. */
    void forgetColumns();

    PlotKind kind = PlotKind::picture;
    std::string shortTermWord = "short-term";
    std::string momentaryWord = "momentary";
    std::string maxWord = "max {0}";
    bool tintPlayed = true;
    float fade = 1.0f;
    std::uint32_t fadeColour = 0;
    ColumnCache single;                  ///< the columns of the one-row view
    std::array<ColumnCache, 2> rows;     ///< the columns of the upper and lower channel rows
    std::unique_ptr<FileTraceJob> job;
    bool drewRows = false;     ///< the last paint drew two channel rows
    bool traceRunning = false; ///< the last paint found the file trace unfinished
    std::vector<std::unique_ptr<PlotLayer>> layers;

private:
    void paintRows (juce::Graphics& g, const PlotFrame& frame, std::int32_t columnCount, const PlotLook& look,
                    SampleSource& source);
};
} // namespace tamblet::dorvel
