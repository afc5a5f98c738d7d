/*
 * Paints the gain-reduction and delta graphs and picks the dB scale of the first. GainLane takes
 * the scale from autoGrScaleDb and hands it to drawGainTrace, which draws the grid, drops traces
 * that are switched off, empty or idle, and turns each other one into a fill and a line with one
 * value per pixel column. drawDelta cuts two reports into the same columns and draws a bar for
 * each difference. Nothing is kept between calls here; only the ratio cache passed in can carry
 * state.
 */
#include "brimvale/screens/desk/LaneDrawing.h"

#include "dorvel/view/SampleSource.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
/** A point or column at or below this reduction counts as the device having acted. */
constexpr float actingDb = -0.05f;

/** The GR grid's level labels, a soft coral that reads on the lane's dark fill. */
const juce::Colour grLabelColour { 0xbfff8c78u };

/** The delta's bars and grid stop at this many dB either way. */
constexpr float deltaRange = 13.0f;

// A device name unknown to deviceType counts as hidden, which is what lets drawGainTrace
// dereference deviceType's result without a check of its own.
bool showsTrace (const Desk& desk, const vantrel::session::GainTrace& trace)
{
    const auto type = deviceType (trace.device);
    return type.has_value() && desk.look().traces[static_cast<std::size_t> (*type)];
}

/** The deepest shown reduction of a master, 0 at the shallowest; a master without a result has
    none. */
double deepestOf (const Desk& desk, const Desk::Master& master)
{
    // Reductions are negative, so the deepest is the smallest. Points above 0 never replace the
    // starting 0, and non-finite ones are skipped so that a single minus infinity cannot force the
    // widest scale.
    double deepest = 0.0;
    if (! master.result.has_value())
        return deepest;
    for (const auto& trace : master.result->gainTraces)
        if (showsTrace (desk, trace))
            for (const float v : trace.reductionDb)
                if (std::isfinite (v))
                    deepest = std::min (deepest, static_cast<double> (v));
    return deepest;
}

void drawGainGrid (juce::Graphics& g, juce::Rectangle<float> area, double scaleDb)
{
    // A 9 dB scale gets lines at 3, 6 and 9, a 12 dB scale at 6 and 12.
    const double step = scaleDb > 9.0 ? 6.0 : 3.0;
    // With less than 15 px between lines only the last keeps its label: 9 dB over 36 px puts them
    // 12 px apart, so just the 9 is written.
    const bool everyLabel = step / scaleDb * area.getHeight() >= 15.0;
    const juce::Font font = dorvel::uiFont (10.5f, juce::Font::plain);
    g.setFont (font);
    // The small slack keeps the line that falls on the scale itself when the sum rounds a little
    // high; the min below then holds it to the bottom edge.
    for (double level = step; level < scaleDb + 1.0e-6; level += step)
    {
        const auto y = static_cast<float> (std::min (level / scaleDb, 1.0) * area.getHeight() + area.getY());
        g.setColour (dorvel::borderColour.withAlpha (0.55f));
        g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), 1.0f));
        // The last line is the one whose next step would pass the scale, which need not be the
        // scale itself: at 15 dB the lines are 6 and 12, and 12 carries the unit.
        const bool last = ! (level + step < scaleDb + 1.0e-6);
        if (! everyLabel && ! last)
            continue;
        juce::String text = dorvel::minusSign + juce::String (juce::roundToInt (level));
        if (last)
            text << " dB";
        g.setColour (grLabelColour);
        g.drawText (text, juce::Rectangle<float> (area.getX() + 4.0f, y - 13.0f, 70.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }
}

/** The smallest of the points first..end (0 when all are above 0), read once per pixel column. */
float columnValue (const std::vector<float>& points, double from, double to, double step)
{
    // Needs at least one point and a step above 0, both checked by drawGainTrace. The range widens
    // outwards to whole points and holds at least one, so a column narrower than a point still
    // reads a value: with 0.1 s points, 0.32 to 0.34 s reads point 3 alone. A column past the end
    // repeats the last point.
    const auto n = static_cast<double> (points.size());
    const double first = std::clamp (std::floor (from / step), 0.0, n - 1.0);
    const double end = std::clamp (std::ceil (to / step), first + 1.0, n);
    float v = 0.0f;
    for (auto i = static_cast<std::size_t> (first); i < static_cast<std::size_t> (end); ++i)
        if (points[i] < v)
            v = points[i];
    return v;
}

// Each column adds a flat step one pixel wide. The fill runs through all the columns and closes
// along the top edge, while the line takes only those at or below actingDb.
void drawOneTrace (juce::Graphics& g, juce::Rectangle<float> area, const vantrel::session::GainTrace& trace,
                   juce::Colour colour, double start, double span, int columns, double scaleDb)
{
    const float x = area.getX();
    const float top = area.getY();
    juce::Path fill;
    juce::Path line;
    fill.startNewSubPath (x, top);
    bool joined = false;
    for (int i = 0; i < columns; ++i)
    {
        const double from = i * span / columns + start;
        const double to = (i + 1) * span / columns + start;
        const float v = columnValue (trace.reductionDb, from, to, trace.secondsPerPoint);
        // On a 12 dB scale a value of -3 lands a quarter of the way down; anything deeper than the
        // scale stays on the bottom edge.
        const float y = static_cast<float> (std::clamp (-v / scaleDb, 0.0, 1.0)) * area.getHeight() + top;
        const auto left = x + static_cast<float> (i);
        fill.lineTo (left, y);
        fill.lineTo (left + 1.0f, y);
        if (v <= actingDb)
        {
            if (! joined)
                line.startNewSubPath (left, y);
            else
                line.lineTo (left, y);
            line.lineTo (left + 1.0f, y);
        }
        // Remembers whether the line reached this column, so that the next acting column after an
        // idle stretch starts a new subpath instead of drawing a stroke across the gap.
        joined = v <= actingDb;
    }
    fill.lineTo (area.getRight(), top);
    fill.closeSubPath();
    g.setColour (colour.withAlpha (0.14f));
    g.fillPath (fill);
    g.setColour (colour.withAlpha (0.95f));
    g.strokePath (line, juce::PathStrokeType (1.25f));
}

void drawDeltaGrid (juce::Graphics& g, juce::Rectangle<float> area, float centre, float half)
{
    const juce::Font font = dorvel::uiFont (12.0f, juce::Font::plain);
    g.setFont (font);
    for (const float side : { 1.0f, -1.0f })
    {
        // Starts again from the centre for each side, so the labels above never thin out those
        // below.
        float labelled = centre;
        for (const float level : { 3.0f, 6.0f, 12.0f })
        {
            // `half` is the height of 13 dB: at 65 px, +6 lies 30 px above the centre. The further
            // 0.5 px centres the 1 px line on its level.
            const float y = centre - std::clamp (side * level, -deltaRange, deltaRange) / deltaRange * half - 0.5f;
            g.setColour (juce::Colours::white.withAlpha (0.09f));
            g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), 1.0f));
            // A label closer than 16 px to the last one on its side (or to the centre) would
            // overlap it in a short lane.
            if (std::abs (y - labelled) < 16.0f)
                continue;
            // Only a drawn label moves this mark. With a half of 65 px, +3 is 15.5 px from the
            // centre and is skipped, +6 is then measured from the centre again and drawn, and +12
            // is measured from +6.
            labelled = y;
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRoundedRectangle (juce::Rectangle<float> (area.getX() + 3.0f, y - 8.0f, 30.0f, 16.0f), 3.0f);
            const juce::String text = (side > 0.0f ? juce::String ("+") : dorvel::minusSign) + juce::String (juce::roundToInt (level));
            g.setColour (juce::Colours::white.withAlpha (0.62f));
            g.drawText (text, juce::Rectangle<float> (area.getX() + 6.0f, y - 8.0f, 28.0f, 16.0f),
                        juce::Justification::centredLeft, false);
        }
    }
}
} // namespace

// The number indexes the desk's trace switches and, less 2, the four device slots in LaneInfo, so
// a new device needs a place in both as well as a colour in traceTypeColour.
std::optional<int> deviceType (std::string_view device) noexcept
{
    if (device == "glue")
        return 2;
    if (device == "saturation")
        return 3;
    if (device == "limiter")
        return 4;
    if (device == "cutPeaks")
        return 5;
    return std::nullopt;
}

juce::Colour traceTypeColour (int type) noexcept
{
    switch (type)
    {
        case 0: return dorvel::shortTermColour;
        case 1: return dorvel::momentaryColour;
        case 2: return dorvel::tracePinkColour;
        case 3: return dorvel::tracePurpleColour;
        case 4: return dorvel::traceGreenColour;
        case 5: return dorvel::traceTealColour;
        default: return dorvel::mutedColour;
    }
}

int autoGrScaleDb (const Desk& desk)
{
    // A scale set on the desk is returned as it stands, without the steps or the 3 to 18 limits
    // below.
    if (desk.look().grScaleDb > 0)
        return desk.look().grScaleDb;

    double deepest = 0.0;
    if (desk.look().grPlace != LanePlace::lane)
    {
        // With the strips in the blocks, a master counts only if its own block shows one.
        for (const auto& master : desk.masters())
            if (desk.lanesInBlock (master.number).first)
                deepest = std::min (deepest, deepestOf (desk, master));
    }
    else
    {
        for (const auto& master : desk.masters())
            if (! master.hidden)
                deepest = std::min (deepest, deepestOf (desk, master));
        // The master in the lane counts even when its block is hidden; a null one adds nothing.
        if (const auto* shown = desk.laneMaster (0))
            deepest = std::min (deepest, deepestOf (desk, *shown));
    }
    // The small allowance keeps an exact step (-6.0 dB) on its own scale rather than the next.
    const double steps = std::ceil (-deepest / 3.0 - 0.000001);
    // A deepest point of -7.2 dB takes three steps and gives 9; no reduction at all gives 3, and
    // -25 dB gives 18.
    return static_cast<int> (std::clamp (3.0 * steps, 3.0, 18.0));
}

void drawGainTrace (juce::Graphics& g, juce::Rectangle<float> area, std::span<const vantrel::session::GainTrace> traces,
                    const Desk& desk, double trackSeconds, double scaleDb)
{
    // The negated comparisons turn NaN away too, and the finite checks stop infinity, before
    // either value is used to divide or place anything.
    if (! (trackSeconds > 0.0) || ! (scaleDb > 0.0) || ! std::isfinite (trackSeconds) || ! std::isfinite (scaleDb))
        return;
    // The view's ends are fractions of the track: 0.25 to 0.75 of 200 s starts at 50 s and spans
    // 100 s.
    const double start = trackSeconds * desk.viewFrom();
    const double span = trackSeconds * (desk.viewTo() - desk.viewFrom());
    const int columns = std::max (juce::roundToInt (area.getWidth()), 1);

    drawGainGrid (g, area, scaleDb);
    for (const auto& trace : traces)
    {
        if (! showsTrace (desk, trace) || trace.reductionDb.empty() || ! (trace.secondsPerPoint > 0.0))
            continue;
        // The whole trace is tested, not just the part in view, so a device that acts elsewhere in
        // the track is still drawn here.
        if (! (*std::min_element (trace.reductionDb.begin(), trace.reductionDb.end()) <= actingDb))
            continue;
        drawOneTrace (g, area, trace, traceTypeColour (*deviceType (trace.device)), start, span, columns, scaleDb);
    }
}

void drawDelta (RatioCache& ratios, juce::Graphics& g, juce::Rectangle<float> area, const LoudnessReport& original,
                const LoudnessReport& master, dorvel::SampleSource* originalSamples, dorvel::SampleSource* masterSamples,
                double from, double to)
{
    if (! (area.getWidth() > 0.0f) || ! (area.getHeight() > 0.0f) || ! (from < to))
        return;
    const float x = area.getX();
    const float w = area.getWidth();
    const float centre = area.getY() + area.getHeight() / 2.0f;
    // Leaves 1 px free at the top and bottom for a bar at full range.
    const float half = area.getHeight() / 2.0f - 1.0f;

    drawDeltaGrid (g, area, centre, half);

    const int n = std::clamp (juce::roundToInt (w), 1, 1000);
    // Both reports are cut with the same range and count, so column j stands for the same stretch
    // of time in each.
    const auto o = columnsFor (original, from, to, n, originalSamples);
    const auto m = columnsFor (master, from, to, n, masterSamples);
    const double ratio = ratios.get (original, master);

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (juce::roundToInt (x), juce::roundToInt (area.getY()), n, juce::roundToInt (area.getHeight()));
    const float columnWidth = w / static_cast<float> (n);
    for (int j = 0; j < n && j < static_cast<int> (o.size()) && j < static_cast<int> (m.size()); ++j)
    {
        // One ratio serves all the columns. A column without a delta is left as a gap, not drawn
        // as zero.
        const auto delta = columnDelta (o[static_cast<std::size_t> (j)], m[static_cast<std::size_t> (j)], ratio);
        if (! delta.has_value())
            continue;
        const float d = static_cast<float> (*delta);
        // With a half of 65 px, +5 dB ends 25 px above the centre, and -20 dB stops at the -13 dB
        // limit.
        const float end = centre - std::clamp (d, -deltaRange, deltaRange) / deltaRange * half;
        const float top = std::min (centre, end);
        // At least 1 px tall, so a difference of 0 still shows, in the blue, and differs from a
        // gap.
        const float height = std::max (std::abs (end - centre), 1.0f);
        g.setColour (d >= 0.0f ? dorvel::laneBlueColour : dorvel::laneRedColour);
        g.fillRect (juce::Rectangle<float> (x + static_cast<float> (j) * columnWidth, top,
                                            std::max (columnWidth - 1.0f, 1.0f), height));
    }
    // Drawn after the bars so that it stays visible across their ends.
    g.setColour (juce::Colours::white.withAlpha (0.32f));
    g.fillRect (juce::Rectangle<float> (x, centre, w, 1.0f));
}
} // namespace tamblet::brimvale
