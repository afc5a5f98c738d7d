/*
 * Paints a whole loudness plot by filling one `PlotFrame` and passing it through a stack of
 * layers, back to front. `paint` lays out the strips, copies the options into the frame and brings
 * the column cache up to date before a layer draws. When channel rows are asked for and the file
 * trace is valid, `paintRows` draws the per-row layers twice with narrowed copies of the frame,
 * then the other layers once over the full plot; otherwise the layers draw a single row. The trace
 * fills in on another thread, so successive paints can show more of it, and `traceRunning` tells
 * whether it was unfinished.
 */
#include "dorvel/view/LoudnessPlot.h"
#include "dorvel/view/Theme.h"

#include "dorvel/view/CursorLayer.h"
#include "dorvel/view/CurveLayer.h"
#include "dorvel/view/GridLayer.h"
#include "dorvel/view/PeakLayer.h"
#include "dorvel/view/RulerLayer.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/view/WaveLayer.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
std::array<juce::Rectangle<float>, 2> splitChannelRows (juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float m = y + h / 2.0f;
    // An area at y 0 of height 101 has its middle at 50.5, giving rows from 0 to 50 and from 51 to
    // 101. Below 1 px of height the rows become empty instead of negative.
    return { juce::Rectangle<float> (x, std::min (m - 0.5f, y), w, std::max (m - 0.5f - y, 0.0f)),
             juce::Rectangle<float> (x, m + 0.5f, w, std::max (y + h - (m + 0.5f), 0.0f)) };
}

LoudnessPlot::LoudnessPlot (bool noCursor, PlotKind plotKind) : kind (plotKind), job (FileTraceJob::create())
{
    // The order here is the drawing order, so later layers cover earlier ones and the cursor, when
    // present, ends on top.
    layers.push_back (std::make_unique<GridLayer> (0));
    layers.push_back (std::make_unique<GridLayer> (1));
    layers.push_back (std::make_unique<WaveLayer>());
    layers.push_back (std::make_unique<PeakLayer>());
    layers.push_back (std::make_unique<CurveLayer>());
    if (kind == PlotKind::picture)
        layers.push_back (std::make_unique<RulerLayer>());
    if (! noCursor)
        layers.push_back (std::make_unique<CursorLayer>());
}

LoudnessPlot::~LoudnessPlot() { FileTraceJob::stop (job); }

PlotAreas LoudnessPlot::layout (PlotKind plotKind, juce::Rectangle<float> area)
{
    PlotAreas areas;
    if (plotKind == PlotKind::block)
    {
        // A block has no panel, ruler or legend; their rectangles stay empty.
        areas.plot = area;
        return areas;
    }
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float ph = std::max (h - 20.0f, 0.0f);
    areas.panel = { x, y, w, ph };
    // An area of 400 by 200 at the origin gives a panel 180 high, a plot from y 28 to 174, a ruler
    // from 180 to 200 and a legend from 4 to 22. The limits at 0 keep small areas from yielding
    // negative sizes.
    areas.plot = { x + 1.0f, y + 28.0f, std::max (w - 2.0f, 0.0f), std::max (std::max (ph - 22.0f, 0.0f) - 12.0f, 0.0f) };
    areas.ruler = { x + 1.0f, y + h - 20.0f, std::max (w - 2.0f, 0.0f), 20.0f };
    areas.legend = { x + 12.0f, y + 4.0f, std::max (w - 24.0f, 0.0f), 18.0f };
    return areas;
}

void LoudnessPlot::forgetColumns()
{
    single.valid = false;
    for (auto& row : rows)
        row.valid = false;
}

void LoudnessPlot::paint (juce::Graphics& g, juce::Rectangle<float> area, const LoudnessReport* report,
                          const StreamingService* service, double position, const PlotLook& look,
                          SampleSource* source)
{
    PlotFrame frame;
    const auto areas = layout (kind, area);
    frame.plotArea = areas.plot;
    frame.rulerArea = areas.ruler;
    frame.legendArea = areas.legend;
    if (kind != PlotKind::block)
    {
        const auto& panel = areas.panel;
        g.setColour (surfaceColour);
        g.fillRoundedRectangle (panel, 8.0f);
        g.setColour (borderColour.withAlpha (0.7f));
        g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f, std::max (panel.getWidth() - 1.0f, 0.0f),
                                std::max (panel.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
    }

    frame.shortTermWord = shortTermWord;
    frame.momentaryWord = momentaryWord;
    frame.maxWord = maxWord;
    frame.tintPlayed = tintPlayed;
    frame.fade = fade;
    frame.fadeColour = fadeColour;
    frame.report = report;
    frame.service = service;
    frame.position = position;
    frame.waveMethod = look.waveMethod;
    frame.waveScale = look.waveScale;
    frame.colourMode = look.colourMode;
    frame.channelRows = look.channelRows;
    frame.showWave = look.showWave;
    frame.showShortTerm = look.showShortTerm;
    frame.showMomentary = look.showMomentary;
    frame.showLabels = kind == PlotKind::block ? false : look.showLabels;
    frame.viewStart = look.viewStart;
    frame.viewEnd = look.viewEnd;
    frame.keptClear = look.keptClear;

    // One column per device pixel; a huge or non-finite width gives no columns rather than overflow.
    const double wanted = std::round (frame.plotArea.getWidth() * g.getInternalContext().getPhysicalPixelScaleFactor());
    // NaN fails both comparisons and so gives 0 as well. A plot 398.4 wide at scale 2 rounds from
    // 796.8 to 797 columns.
    const auto columnCount = wanted >= 1.0 && wanted < 1.0e7 ? static_cast<std::int32_t> (wanted) : 0;
    // Needed even when two rows follow, because the layers outside the rows draw from this cache.
    ColumnCache::updateFromReport (single, report, columnCount, look.viewStart, look.viewEnd, source);
    frame.columns = &single.columns;
    frame.colours = &single.colours;
    // Divided by the rounded count, so the columns together span the plot exactly.
    frame.columnWidth = columnCount < 1 ? 1.0f : frame.plotArea.getWidth() / static_cast<float> (columnCount);

    // Cleared first, so that a paint which never reaches the trace does not leave the flags of the
    // one before.
    traceRunning = false;
    drewRows = false;
    if (look.channelRows != 0 && report != nullptr && source != nullptr && source->channels() == 2)
    {
        // Called on every such paint; an unchanged source and point length leave the present trace
        // as it is. It has to come before `valid` and `channel`, which answer for the source last
        // started.
        job->start (*source, report->waveColumnSeconds);
        traceRunning = job->valid() && ! job->ready();
        // A source the job does not accept falls through to the single row below.
        drewRows = job->valid();
        if (drewRows)
        {
            paintRows (g, frame, columnCount, look, *source);
            return;
        }
    }
    for (auto& layer : layers)
        layer->draw (g, frame);
}

void LoudnessPlot::paintRows (juce::Graphics& g, const PlotFrame& frame, std::int32_t columnCount,
                              const PlotLook& look, SampleSource& source)
{
    const bool midSide = look.channelRows == 2;
    // Left and right are trace channels 1 and 2, mid and side 0 and 3. Any nonzero option other
    // than 2 shows left and right.
    const std::int32_t channels[2] = { midSide ? 0 : 1, midSide ? 3 : 2 };
    const auto rects = splitChannelRows (frame.plotArea);
    const bool tall = rects[0].getHeight() >= 20.0f;

    for (int r = 0; r < 2; ++r)
    {
        // The count is taken once per row and paint; points published later wait for the next
        // paint. Before the first point the span stays empty.
        const auto points = job->channel (channels[r]);
        std::span<const TracePoint> span;
        if (points.points != nullptr && points.count > 0)
            span = { points.points, static_cast<std::size_t> (points.count) };
        ColumnCache::update (rows[r], frame.report, span, channels[r], columnCount, frame.viewStart, frame.viewEnd,
                             &source);
        // A copy, since the layers drawn after the loop still need the full plot area and the
        // single-row columns.
        auto rowFrame = frame;
        rowFrame.plotArea = rects[r];
        rowFrame.columns = &rows[r].columns;
        rowFrame.colours = &rows[r].colours;
        rowFrame.inRow = true;
        // Moves the dB labels past the badge, which covers x 3 to 15 of the row.
        if (tall)
            rowFrame.labelInset = 18.0f;
        for (auto& layer : layers)
            if (layer->perRow())
                layer->draw (g, rowFrame);
    }

    // Fills the gap between the rows, before the full-plot layers so that they run across it
    // unbroken.
    g.setColour (borderColour);
    g.fillRect (frame.plotArea.getX(), rects[0].getBottom(), frame.plotArea.getWidth(),
                rects[1].getY() - rects[0].getBottom());
    for (auto& layer : layers)
        if (! layer->perRow())
            layer->draw (g, frame);

    if (! tall)
        return;
    // The letters stand in the same order as `channels` above.
    const char* letters = midSide ? "MS" : "LR";
    g.setFont (uiFont (10.0f, 0));
    for (int r = 0; r < 2; ++r)
    {
        const juce::Rectangle<float> badge (rects[r].getX() + 3.0f, rects[r].getCentreY() - 6.5f, 12.0f, 13.0f);
        g.setColour (tipFillColour);
        g.fillRoundedRectangle (badge, 2.0f);
        g.setColour (gridLabelColour);
        g.drawText (juce::String::charToString (static_cast<juce::juce_wchar> (letters[r])), badge,
                    juce::Justification::centred, false);
    }
}
} // namespace tamblet::dorvel
