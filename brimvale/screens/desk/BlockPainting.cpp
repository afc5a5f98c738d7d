/*
 * Paints one block: its column and tab, the in-block lanes, the wave or the progress of a master
 * being made, and the header on top. `paint` runs the parts in a fixed order, because they pass
 * rectangles to each other through `hits`: the header's boxes are laid out first, the plot keeps
 * its labels clear of them, and the header's last pill gives way to the target labels the plot has
 * placed. A master reaches the plot only once it is made and measured; until then its area shows
 * progress, or the reason it failed.
 */
#include "brimvale/screens/desk/BlockView.h"

#include "brimvale/desk/runner/Downloads.h"
#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/SourceSamples.h"
#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/TabularText.h"
#include "brimvale/screens/TargetLook.h"
#include "brimvale/screens/desk/LaneDrawing.h"
#include "brimvale/screens/desk/LaneInfo.h"
#include "dorvel/app/WaveWords.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/PlotFrame.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"
#include "dorvel/widgets/Glyphs.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace tamblet::brimvale
{
namespace
{
// Read at paint time: the theme's colours are made in another file, maybe after this one's.
juce::Colour ruleColour() { return dorvel::borderColour.brighter (0.3f); }
juce::Colour headerFill() { return dorvel::tipFillColour; }

/** A pill of the header's row: `text` in `colour` on the header's fill, ending in an ellipsis
    where it does not fit. */
void paintHeaderPill (juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour colour, const juce::String& text)
{
    g.setColour (headerFill());
    g.fillRoundedRectangle (pill, 11.0f);
    g.setColour (colour);
    g.setFont (dorvel::uiFont (13.0f, 0));
    // Nine px of padding on each side: `headerItems` adds the same 18 px to the measured text, so
    // the two must change together.
    g.drawText (text, juce::Rectangle<float> (pill.getX() + 9.0f, pill.getY(), std::max (pill.getWidth() - 18.0f, 0.0f), 22.0f),
                juce::Justification::centredLeft, true);
}

juce::Colour panelColour (bool active)
{
    // Also the colour that `paintPlot` fades inactive waves towards, so a dimmed wave blends into
    // the panel it stands on.
    return active ? dorvel::surfaceColour.interpolatedWith (juce::Colours::white, 0.05f) : dorvel::surfaceColour;
}

juce::Rectangle<float> centredIn (juce::Rectangle<float> box, float w, float h)
{
    return juce::Rectangle<float> (w, h).withCentre (box.getCentre());
}

/** A 24 px box centred in the slot of `slot` px that ends at `end`. */
juce::Rectangle<float> boxInSlot (float end, float slot, float top)
{
    // With `end` 500 and a slot of 30 the box runs from 473 to 497. It stays 24 px wide in a
    // narrower slot too, and then overhangs it equally on both sides.
    return { end - slot + (slot - 24.0f) / 2.0f, top, 24.0f, 24.0f };
}

void clipTo (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The rectangle overload of `reduceClipRegion` takes whole pixels; a path keeps the area's
    // fractional edges.
    juce::Path path;
    path.addRectangle (area);
    g.reduceClipRegion (path);
}

void dashedLine (juce::Graphics& g, float left, float right, float y)
{
    static constexpr float dashes[] = { 6.0f, 4.0f };
    g.drawDashedLine ({ left, y, right, y }, dashes, 2, 1.0f);
}

bool madeUnmeasured (const Desk::Master& m) noexcept { return m.state == MasterState::made && ! m.measured.has_value(); }
} // namespace

void paintProgressHead (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float x, bool withBar)
{
    // The tail is at most 140 px and never starts left of the area: a head 50 px in has a 50 px
    // tail. At or before the left edge there is no tail, only the 2 px head line.
    const float w = std::max (std::min (x - area.getX(), 140.0f), 0.0f);
    // The bottom 4 px are left free for a progress bar, either the one drawn below or the caller's
    // own.
    const float h = std::max (area.getHeight() - 4.0f, 0.0f);
    if (w > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.0f), x - w, area.getY(), colour.withAlpha (0.3f), x,
                                                 area.getY(), false));
        g.fillRect (juce::Rectangle<float> (x - w, area.getY(), w, h));
    }
    g.setColour (colour);
    g.fillRect (juce::Rectangle<float> (x - 1.0f, area.getY(), 2.0f, h));
    if (withBar && w > 0.0f)
    {
        g.setColour (colour.withAlpha (0.85f));
        g.fillRect (juce::Rectangle<float> (x - w, area.getBottom() - 4.0f, w, 4.0f));
    }
}

juce::Rectangle<float> paintLaneFrame (juce::Graphics& g, juce::Rectangle<float> lane)
{
    g.setColour (ruleColour());
    g.fillRect (juce::Rectangle<float> (lane.getX(), lane.getY(), lane.getWidth(), 1.0f));
    // The content starts 2 px down, under the rule, and ends 3 px above the lane's bottom, so a 60
    // px lane leaves 55. `paintPlot` repeats these insets for the gain strip.
    return { lane.getX(), lane.getY() + 2.0f, lane.getWidth(),
             std::max (std::max (lane.getHeight() - 2.0f, 0.0f) - 3.0f, 0.0f) };
}

juce::String BlockView::stageText (const Desk::Master& m, double shown)
{
    const auto& p = m.progress;
    if (m.state == MasterState::queued)
        return words ("waitingForCore");
    const auto stage = stageWords (p.stage);
    // Without measurable progress there is no percentage to give, so the stage's words stand
    // alone. `paintProgress` uses the same condition to leave out the fill.
    if (m.state == MasterState::making && ! measurableProgress (p))
        return stage.isNotEmpty() ? stage : words ("starting");
    juce::String first;
    // A master that is made but has no measured report yet is still worded as writing its file.
    if (m.state == MasterState::finishing || madeUnmeasured (m))
        first = words ("writingFile");
    // Once the passes are over their count is the one they ended at: the expected count would
    // promise passes that never come.
    else if (p.expectedPasses < 1 || ! passesRunning (p))
        first = stage.isNotEmpty() ? stage : words ("stageRendering");
    else
    {
        // The total is never below the current pass: pass 3 with 2 expected reads as 3 of 3.
        first = i18n::Phrasebook::instance().wordsWith (
            "passOf", { juce::String (p.pass), juce::String (std::max (p.pass, p.expectedPasses)) });
        if (stage.isNotEmpty())
            first = stage + dorvel::dotSeparator + first;
    }
    // The percentage comes from `shown`, the value the bar is drawn from, and not from the stage's
    // own fraction, so text and bar agree. 0.426 reads as 43.
    return first + dorvel::dotSeparator
         + wordsWithNumber ("percentDone", static_cast<int> (std::lround (std::clamp (shown, 0.0, 1.0) * 100.0)));
}

juce::Rectangle<float> BlockView::buttonsArea() const
{
    if (hits.menu.isEmpty())
        return {};
    auto area = hits.menu;
    // The download box lies between these two, so the union covers it without naming it. With the
    // plot's right edge at 500 and a download shown, the boxes span 412 to 497 and the area 409 to
    // 500.
    if (! hits.waveToggle.isEmpty())
        area = area.getUnion (hits.waveToggle);
    return area.expanded (3.0f, 1.0f);
}

void BlockView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float h = bounds.getHeight();
    g.setColour (dorvel::backgroundColour);
    g.fillRect (bounds);

    const bool active = desk.active() == number;
    const int mode = columnMode();
    const auto values = columnValues();
    hits.damageChip = paintColumn (g, { bounds.getX(), bounds.getY(), 116.0f, std::max (h - 6.0f, 0.0f) }, values, mode, active);
    // Lanes and tab follow the column because they are drawn over it: the tab's foot runs along
    // the column's lowest pixels.
    paintLanes (g, bounds);
    paintColumnTab (g, bounds, active);

    const auto plot = blockPlotArea (bounds);
    // Must come before the wave area and the header, as both place their items against
    // `buttonsArea()`, which is built from these boxes.
    layoutHeaderBoxes (plot);
    // Cleared on each paint, because a failed or unfinished master never reaches the code that
    // sets grading and target labels, and old rectangles would stay behind.
    hits.grading = {};
    hits.gentlerPill = {};
    hits.shortfallPill = {};
    hits.targetLabels = {};
    paintWaveArea (g, { plot.getX(), bounds.getY(), plot.getWidth(), std::max (h - 6.0f, 0.0f) }, active);
    // Painted last, over the plot, and after `paintTargets` has set the label rectangle that the
    // shortfall pill must stop short of.
    paintHeader (g, { plot.getX(), bounds.getY(), plot.getWidth(), 28.0f });
}

void BlockView::layoutHeaderBoxes (juce::Rectangle<float> plot)
{
    const float top = plot.getY() + 2.0f;
    float end = plot.getRight();
    float remaining = plot.getWidth();
    // Slots are handed out from the right edge leftwards. `remaining` never drops below zero, so
    // in a very narrow plot the later slots shrink to nothing and their boxes pile up at the left.
    const auto take = [&] (float slot) {
        const float s = std::min (remaining, slot);
        const auto box = boxInSlot (end, s, top);
        end -= s;
        remaining -= s;
        return box;
    };
    const auto gap = [&] {
        const float s = std::min (remaining, 2.0f);
        end -= s;
        remaining -= s;
    };
    hits.menu = take (30.0f);
    gap();
    hits.download = {};
    // Without a delivery the slot and its gap are not taken, and the wave toggle moves 30 px to
    // the right.
    if (downloads.deliveryOf (number).has_value())
    {
        hits.download = take (28.0f);
        gap();
    }
    hits.waveToggle = take (28.0f);
}

void BlockView::paintColumnTab (juce::Graphics& g, juce::Rectangle<float> bounds, bool active) const
{
    const float x = bounds.getX(), y = bounds.getY();
    // The tab's thickness, doubled for the active block. At 6 px it spans 118 to 124, between the
    // column's edge at 116 and the plot's at 127.
    const float e = active ? 6.0f : 3.0f;
    const float r = e / 2.0f;
    const float yb = y + std::max (bounds.getHeight() - 6.0f, 0.0f);
    constexpr float pi = juce::MathConstants<float>::pi;

    // One closed outline in the shape of a mirrored L: round the top end, down the outer right
    // side, round the corner, left along the bottom, round the left end, then back along the inner
    // side. JUCE measures arc angles clockwise from twelve o'clock, so pi / 2 is right and pi is
    // down.
    juce::Path tab;
    tab.startNewSubPath (x + 124.0f - e, y + r);
    tab.addCentredArc (x + 124.0f - r, y + r, r, r, 0.0f, -pi / 2.0f, pi / 2.0f);
    tab.lineTo (x + 124.0f, yb - 6.0f);
    tab.addCentredArc (x + 118.0f, yb - 6.0f, 6.0f, 6.0f, 0.0f, pi / 2.0f, pi);
    tab.lineTo (x + r, yb);
    tab.addCentredArc (x + r, yb - r, r, r, 0.0f, pi, 2.0f * pi);
    tab.lineTo (x + 118.0f, yb - e);
    // The inner corner shares the outer one's centre. At full thickness its radius would be 0, so
    // the arc is left out and the corner is a plain point.
    if (6.0f - e > 0.0f)
        tab.addCentredArc (x + 118.0f, yb - 6.0f, 6.0f - e, 6.0f - e, 0.0f, pi, pi / 2.0f);
    tab.closeSubPath();

    const auto* m = master();
    g.setColour (columnColour (m != nullptr ? std::optional<juce::Colour> (traceColour (m->targetKey)) : std::nullopt, active));
    g.fillPath (tab);
}

void BlockView::paintLanes (juce::Graphics& g, juce::Rectangle<float> bounds) const
{
    const auto* m = master();
    // The original's block has no master and so no readouts, whatever lanes the desk reports for
    // it.
    if (m == nullptr)
        return;
    // These are the column parts, which may be empty for lack of room while `paintPlot` still
    // draws the matching strip from `blockLaneSplit`.
    const auto lanes = inBlockLanes (bounds, desk.lanesInBlock (number));
    const auto rule = [&] (juce::Rectangle<float> lane) {
        g.setColour (ruleColour());
        g.fillRect (juce::Rectangle<float> (bounds.getX() + 10.0f, lane.getY(), 106.0f, 1.0f));
    };
    if (! lanes.gain.isEmpty())
    {
        rule (lanes.gain);
        const auto items = grReadouts (*m);
        drawLaneInfo (g, lanes.gain, laneKind::gain, false, items, m);
    }
    // The difference compares the track's report with the master's, so both must exist.
    if (! lanes.delta.isEmpty() && track.report().has_value() && m->measured.has_value())
    {
        rule (lanes.delta);
        const auto items = deltaReadouts (laneStats.get (track.report()->report, m->measured->report));
        drawLaneInfo (g, lanes.delta, laneKind::delta, false, items, m);
    }
}

void BlockView::paintWaveArea (juce::Graphics& g, juce::Rectangle<float> area, bool active)
{
    g.setColour (panelColour (active));
    g.fillRoundedRectangle (area, 6.0f);
    if (const auto* m = master())
    {
        if (m->state == MasterState::failed)
        {
            // A refusal for clipping has its own words; any other failure shows the error text,
            // read as UTF-8.
            const auto why = m->clippedRefused ? words ("clippedRefused") : juce::String::fromUTF8 (m->error.c_str());
            g.setColour (dorvel::softRedColour);
            g.setFont (dorvel::uiFont (14.0f, 0));
            g.drawText (wordsWith ("notMade", why), area, juce::Justification::centred, true);
            return;
        }
        if (! isMadeAndMeasured (*m))
        {
            paintProgress (g, area, *m);
            return;
        }
    }
    // Reached by the original's block and by masters that are made and measured.
    paintPlot (g, area, active);
}

void BlockView::paintProgress (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& m)
{
    const auto colour = traceColour (m.targetKey);
    // Read once, so that the bar, the recorded percentage and the text all describe the same
    // moment.
    const double f = shownProgress();
    const float width = static_cast<float> (f) * area.getWidth();
    // Records what this paint shows, rounded to whole pixels and whole percent.
    paintedWidth = static_cast<int> (std::lround (width));
    paintedPercent = static_cast<int> (std::lround (f * 100.0));
    const bool unknown = m.state == MasterState::queued || (m.state == MasterState::making && ! measurableProgress (m.progress));
    {
        juce::Graphics::ScopedSaveState kept (g);
        // The sweep below runs past the right edge and a head may lie outside the view, so both
        // rely on this clip. The text is drawn after the clip is released.
        g.reduceClipRegion (area.toNearestInt());
        if (! unknown)
        {
            g.setColour (colour.withAlpha (0.08f));
            g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), std::max (width, 0.0f), area.getHeight()));
            g.setColour (colour.withAlpha (0.85f));
            g.fillRect (juce::Rectangle<float> (area.getX(), area.getBottom() - 4.0f, std::max (width, 0.0f), 4.0f));
            // The head marks where in the track the render stands, seen through the desk's view,
            // while the bar shows overall progress. The two x positions therefore differ as a
            // rule.
            const double position = renderPosition (m.progress);
            const double length = track.report().has_value() ? track.report()->report.seconds : 0.0;
            if (m.state == MasterState::making && position > 0.0 && length > 0.0)
                paintProgressHead (g, area, colour, xOfTime (position * length, area, desk, length), false);
        }
        if (unknown || sweeping())
        {
            const double ms = std::max (juce::Time::getMillisecondCounterHiRes(), 0.0);
            // One sweep takes 1.4 s. The phase comes from the clock and not from a counter, so the
            // speed does not depend on how often the block is painted.
            const double phase = std::fmod (ms, 1400.0) / 1400.0;
            // Eases in and out: a phase of 0.25 gives about 0.16, 0.5 gives 0.5.
            const double eased = (3.0 - 2.0 * phase) * phase * phase;
            // Travels 140 px beyond the right edge, a full tail's length, so the tail has left the
            // area before the next sweep starts at the left.
            paintProgressHead (g, area, colour, area.getX() + static_cast<float> (eased) * (area.getWidth() + 140.0f), true);
        }
    }
    g.setColour (dorvel::textColour);
    drawDigitsCentred (g, tabularFont (15.0f, 0), stageText (m, f),
                       { area.getX(), area.getY(), area.getWidth(), std::max (area.getHeight() - 6.0f, 0.0f) });
}

void BlockView::paintPlot (juce::Graphics& g, juce::Rectangle<float> area, bool active)
{
    const auto* m = master();
    // Block 0 draws the track's own report, the others their master's measured one. With neither,
    // only the panel painted by the caller remains.
    const LoudnessReport* report = nullptr;
    if (number == 0)
        report = track.report().has_value() ? &track.report()->report : nullptr;
    else if (m != nullptr && isMadeAndMeasured (*m))
        report = &m->measured->report;
    if (report == nullptr)
        return;

    const auto split = blockLaneSplit (area, desk.lanesInBlock (number));
    const auto& wavePart = split.wave;
    const juce::Rectangle<float> wave (wavePart.getX(), wavePart.getY() + 4.0f, wavePart.getWidth(),
                                       std::max (wavePart.getHeight() - 8.0f, 0.0f));

    const std::size_t points = report->waveColumns.has_value() ? report->waveColumns->size() : 0;
    // The cached columns belong to one report. The address alone is not enough: the same report
    // can gain its wave columns later, which shows only in the count.
    if (report != drawnReport || points != drawnPoints)
    {
        layers.forgetColumns();
        drawnReport = report;
        drawnPoints = points;
    }

    const auto& view = track.waveView();
    dorvel::PlotLook look;
    look.waveMethod = view.method;
    look.waveScale = view.scale;
    look.colourMode = view.colour;
    look.channelRows = view.channels;
    look.showWave = showsWave();
    look.showShortTerm = desk.look().traces[0];
    look.showMomentary = desk.look().traces[1];
    look.showLabels = view.curveFlags[3];
    // The view's fractions are scaled by this report's own length, not the track's.
    look.viewStart = desk.viewFrom() * report->seconds;
    look.viewEnd = desk.viewTo() * report->seconds;
    // The header is painted over the plot afterwards; the grid's labels keep clear of its items.
    const auto items = headerItems ({ area.getX(), area.getY(), area.getWidth(), 28.0f });
    // `hits.targetLabels` is still empty at this point, so the shortfall pill is taken at the
    // width it has without labels in its way.
    for (const auto& item : { items.numberBadge, items.notesBadge, items.gentlerPill, items.shortfallPill, buttonsArea() })
        if (! item.isEmpty())
            look.keptClear.push_back (item);
    // A borrowed pointer. For the original, the local `shared_ptr` keeps the samples alive while
    // they are painted; for a master, `m` cannot be null here, since the report was taken from it.
    dorvel::SampleSource* samples = nullptr;
    std::shared_ptr<SourceSamples> original;
    if (number == 0)
    {
        original = runner.sourceSamples();
        samples = original.get();
    }
    else
        samples = m->samples.get();

    {
        juce::Graphics::ScopedSaveState kept (g);
        clipTo (g, wave);
        const auto curves = dorvel::curveWords();
        layers.shortTermWord = curves[0].toStdString();
        layers.momentaryWord = curves[1].toStdString();
        layers.maxWord = curves[2].toStdString();
        // Other blocks' waves are dimmed towards their backdrop, so the active one stands out.
        layers.fadeColour = panelColour (active).getARGB();
        layers.fade = active ? 1.0f : 0.72f;
        layers.paint (g, wave, report, nullptr, track.position(), look, samples);
    }
    if (layers.traceRunning)
        fillOn();
    {
        // Comes after `layers.paint` because `paintTargets` reads `layers.drewRows` to learn
        // whether the channels were drawn apart.
        juce::Graphics::ScopedSaveState kept (g);
        clipTo (g, wave);
        paintTargets (g, wave);
    }
    if (m == nullptr)
        return;
    paintGrading (g, wavePart, *m);
    // The strips follow the desk's view over the track, as the lanes under the stack do.
    const double length = track.report().has_value() ? track.report()->report.seconds : report->seconds;
    // Drawn from the split itself, without asking `laneHasRoom`: a strip too low for its readouts
    // in the column still shows its trace.
    if (! split.gain.isEmpty())
    {
        const auto gain = split.gain;
        g.setColour (ruleColour());
        g.fillRect (juce::Rectangle<float> (gain.getX(), gain.getY(), gain.getWidth(), 1.0f));
        // Stays empty when the master has no result; the strip is then drawn with no traces.
        std::span<const vantrel::session::GainTrace> traces;
        if (m->result.has_value())
            traces = m->result->gainTraces;
        const juce::Rectangle<float> area (gain.getX(), gain.getY() + 2.0f, gain.getWidth(),
                                           std::max (std::max (gain.getHeight() - 2.0f, 0.0f) - 3.0f, 0.0f));
        drawGainTrace (g, area, traces, desk, length, autoGrScaleDb (desk));
    }
    if (! split.delta.isEmpty() && track.report().has_value() && m->measured.has_value())
    {
        const auto inner = paintLaneFrame (g, split.delta).reduced (1.0f);
        // Held in a local so that the samples outlive the call that takes the raw pointer.
        const auto originalSamples = runner.sourceSamples();
        drawDelta (laneRatios, g, inner, track.report()->report, m->measured->report, originalSamples.get(),
                   m->samples.get(), length * desk.viewFrom(), length * desk.viewTo());
    }
}

void BlockView::paintTargets (juce::Graphics& g, juce::Rectangle<float> wave)
{
    if (number == 0)
        return;
    const auto line = desk.targetOf (number);
    if (! line.has_value())
        return;
    const double c = line->ceilingDbtp;
    std::vector<juce::Rectangle<float>> rows;
    if (layers.drewRows)
        for (const auto& row : dorvel::splitChannelRows (wave))
            rows.push_back (row);
    else
        rows.push_back (wave);

    const int scale = track.waveView().scale;
    // Decibels to amplitude: -1 gives about 0.89. A ceiling above 0 dB is held at full scale so
    // that its line stays in the row.
    const float a = static_cast<float> (std::min (std::pow (10.0, c / 20.0), 1.0));
    g.setFont (dorvel::uiFont (11.5f, 0));
    g.setColour (dorvel::peakMarkColour);
    float first = wave.getY();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const auto& r = rows[i];
        dorvel::PlotFrame frame;
        frame.plotArea = r;
        frame.waveScale = scale;
        const float v = dorvel::waveHeight (frame, a);
        // On scale 0 the height is measured up from the row's middle, on the others from 1 px
        // above its bottom.
        const float y = scale == 0 ? r.getY() + r.getHeight() / 2.0f - v : r.getY() + r.getHeight() - 1.0f - v;
        dashedLine (g, wave.getX(), wave.getRight(), y);
        // Only the topmost row's line carries the label.
        if (i == 0)
            first = y;
    }

    float end = std::min (static_cast<float> (getWidth()) - 8.0f, wave.getRight());
    // The label sits above its line, or 2 px below it where it would rise over the wave's top:
    // with the top at 4, a line at 10 puts it at 12.
    const float yc = first - 15.0f < wave.getY() ? first + 2.0f : first - 15.0f;
    std::optional<float> t, yt;
    if (line->lufs.has_value())
    {
        // The wave's height stands for 0 to -40 LUFS, so -14 in a 200 px wave lies 70 px below the
        // top.
        t = wave.getY() + wave.getHeight() * static_cast<float> (0.0 - *line->lufs) / 40.0f;
        // Within 18 px of the ceiling's line the label goes under its own line. With lines at 60
        // and 70, a label above would span 55 to 69 and be struck through.
        yt = std::abs (*t - first) < 18.0f ? *t + 2.0f : *t - 15.0f;
    }
    const auto buttons = buttonsArea();
    // Both labels are tested as bands of the full 190 px, and if either meets the buttons both
    // move left, so they stay aligned.
    if (! buttons.isEmpty()
        && (juce::Rectangle<float> (end - 190.0f, yc, 190.0f, 14.0f).intersects (buttons)
            || (yt.has_value() && juce::Rectangle<float> (end - 190.0f, *yt, 190.0f, 14.0f).intersects (buttons))))
        end = buttons.getX() - 6.0f;

    hits.targetLabels = { end - 80.0f, yc, 76.0f, 14.0f };
    g.drawText ("TP " + signedDbText (c), hits.targetLabels, juce::Justification::centredRight, false);
    if (! t.has_value())
        return;
    // The union also covers the space between the labels; `headerItems` tests the shortfall pill
    // against all of it.
    hits.targetLabels = hits.targetLabels.getUnion ({ end - 190.0f, *yt, 106.0f, 14.0f });
    g.setColour (dorvel::targetLineColour);
    dashedLine (g, wave.getX(), wave.getRight(), *t);
    g.setColour (dorvel::textColour.withAlpha (0.75f));
    g.drawText (wordsWith ("targetAt", signedDbText (*line->lufs)), juce::Rectangle<float> (end - 190.0f, *yt, 106.0f, 14.0f),
                juce::Justification::centredRight, false);
}

void BlockView::paintGrading (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& m)
{
    auto& strip = hits.grading;
    // Emptied before the early returns, so a master without grading leaves no strip behind.
    strip = {};
    if (! m.grading.has_value())
        return;
    const auto& p = *m.grading;
    juce::StringArray parts;
    if (p.take >= 1)
        parts.add (wordsWithNumber ("stageGentler", p.take));
    if (const auto stage = stageWords (p.stage); stage.isNotEmpty())
        parts.add (stage);
    const auto text = parts.joinIntoString (dorvel::dotSeparator);
    // Three percent of the height, held to 2 to 4 px: 100 px gives 3. Areas lower than four times
    // that show no strip.
    const float th = std::clamp (0.03f * area.getHeight(), 2.0f, 4.0f);
    if (text.isEmpty() || area.getHeight() < 4.0f * th)
        return;

    strip.shown = true;
    strip.text = text;
    strip.bar = { area.getX() + 3.0f, area.getBottom() - 2.0f - th, std::max (area.getWidth() - 6.0f, 0.0f), th };
    const auto& bar = strip.bar;
    // These two stages fill along the track, from its start to the render position as seen through
    // the view; the others fill the bar by plain fraction. Without a track length both ends fall
    // on the left and the fill is empty.
    if (p.stage == MasterStage::measuringImpact
        || p.stage == MasterStage::gradingDamage)
    {
        const double length = track.report().has_value() ? track.report()->report.seconds : 0.0;
        const float x0 = std::clamp (xOfTime (0.0, area, desk, length), bar.getX(), bar.getRight());
        const float x1 = std::clamp (xOfTime (renderPosition (p) * length, area, desk, length), bar.getX(), bar.getRight());
        strip.fill = { x0, bar.getY(), std::max (x1 - x0, 0.0f), th };
    }
    else
        strip.fill = bar.withWidth (bar.getWidth() * static_cast<float> (std::clamp (p.fraction, 0.0, 1.0)));
    // Faint until the last of several steps, so a bar that fills once per step does not look
    // finished early.
    strip.fillAlpha = p.steps >= 2 && p.step < p.steps ? 0.3f : 0.7f;

    const auto font = dorvel::uiFont (11.5f, 0);
    const float width = std::min (dorvel::textWidthIn (font, text) + 2.0f, bar.getWidth() - 8.0f);
    // The words need 14 px between the header's 28 px row and the bar, and more than 40 px of
    // width. Otherwise the bar is drawn without them.
    if (bar.getY() - 14.0f >= area.getY() + 28.0f && width > 40.0f)
        strip.textArea = { bar.getX() + 6.0f, bar.getY() - 14.0f, width, 13.0f };

    g.setColour (dorvel::borderColour.brighter (0.2f).withAlpha (0.85f));
    g.fillRoundedRectangle (bar, th / 2.0f);
    if (! strip.fill.isEmpty())
    {
        g.setColour (traceColour (m.targetKey).withAlpha (strip.fillAlpha));
        g.fillRoundedRectangle (strip.fill, th / 2.0f);
    }
    if (strip.textArea.isEmpty())
        return;
    g.setFont (font);
    g.setColour (dorvel::surfaceColour.withAlpha (0.9f));
    // A dark halo keeps the words readable over the wave.
    for (const auto offset : { juce::Point<float> (-1.0f, 0.0f), { 0.0f, -1.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f } })
        g.drawText (text, strip.textArea + offset, juce::Justification::centredLeft, true);
    g.setColour (dorvel::mutedColour);
    g.drawText (text, strip.textArea, juce::Justification::centredLeft, true);
}

BlockView::HeaderItems BlockView::headerItems (juce::Rectangle<float> header) const
{
    const auto* m = master();
    HeaderItems items;
    // `p` is the right end of what has been placed so far; each item starts from it, so a missing
    // one lets the rest move left.
    float p = header.getX();
    const float middle = header.getY() + header.getHeight() / 2.0f;
    if (m != nullptr)
    {
        const auto font = dorvel::uiFont (19.0f, juce::Font::bold);
        items.numberBadge = { header.getX() + 4.0f, middle - 13.0f,
                              dorvel::textWidthIn (font, "#" + juce::String (m->number)) + 16.0f, 26.0f };
        p = items.numberBadge.getRight();
    }
    if ((number == 0 || m != nullptr) && desk.notes().hasAny (Notes::Track (number)))
    {
        items.notesBadge = { p + 4.0f, middle - 12.0f, 24.0f, 24.0f };
        p = items.notesBadge.getRight();
    }
    if (m != nullptr && isMadeAndMeasured (*m) && m->gentlerKept.has_value())
    {
        p += 6.0f;
        // Pills end 8 px before the buttons. The boxes must be laid out already: an empty
        // `buttonsArea()` has x 0 and would leave no room.
        const float room = buttonsArea().getX() - 8.0f - p;
        const float width = std::min (dorvel::textWidthIn (dorvel::uiFont (13.0f, 0), gentlerKeptText (*m)) + 18.0f, room);
        // At 48 px or less the pill is dropped, not squeezed. The 6 px gap before it remains.
        if (width > 48.0f)
        {
            items.gentlerPill = { p, middle - 11.0f, width, 22.0f };
            p = items.gentlerPill.getRight();
        }
    }
    if (const auto note = m != nullptr ? shortfallText (*m) : juce::String(); note.isNotEmpty())
    {
        p += 6.0f;
        const juce::Rectangle<float> row (p, middle - 11.0f, std::max (buttonsArea().getX() - 8.0f - p, 0.0f), 22.0f);
        // The pill ends before the target labels where they stand in the header's row.
        float end = row.getRight();
        if (hits.targetLabels.intersects (row))
            end = std::min (end, hits.targetLabels.getX() - 6.0f);
        // Line breaks become spaces here and in `paintHeader` alike, so the width measured is that
        // of the text painted.
        const float width = std::min (dorvel::textWidthIn (dorvel::uiFont (13.0f, 0), note.replaceCharacter ('\n', ' ')) + 18.0f, end - p);
        if (width > 48.0f)
            items.shortfallPill = { p, row.getY(), width, 22.0f };
    }
    return items;
}

void BlockView::paintHeader (juce::Graphics& g, juce::Rectangle<float> header)
{
    const auto* m = master();
    const auto items = headerItems (header);

    // The number badge and both pills are filled only for a master, so a non-empty one guarantees
    // that `m` is not null.
    if (! items.numberBadge.isEmpty())
    {
        const auto& badge = items.numberBadge;
        g.setColour (headerFill());
        g.fillRoundedRectangle (badge, 7.0f);
        g.setColour (traceColour (m->targetKey));
        g.setFont (dorvel::uiFont (19.0f, juce::Font::bold));
        g.drawText ("#" + juce::String (m->number), badge, juce::Justification::centred, false);
    }

    // Stored even when empty, so that removing the last note also removes its rectangle.
    hits.notesBadge = items.notesBadge;
    if (! items.notesBadge.isEmpty())
    {
        const auto& badge = items.notesBadge;
        g.setColour (headerFill());
        g.fillEllipse (badge);
        g.setColour (ruleColour());
        g.drawEllipse (badge.getX() + 0.5f, badge.getY() + 0.5f, badge.getWidth() - 1.0f, badge.getHeight() - 1.0f, 1.0f);
        dorvel::drawGlyph (g, 19, centredIn (badge, 13.0f, 13.0f), dorvel::textColour);
    }

    const auto buttons = buttonsArea();
    if (! items.gentlerPill.isEmpty())
    {
        paintHeaderPill (g, items.gentlerPill, dorvel::mutedColour, gentlerKeptText (*m));
        hits.gentlerPill = items.gentlerPill;
    }
    if (! items.shortfallPill.isEmpty())
    {
        paintHeaderPill (g, items.shortfallPill, dorvel::highlightPeachColour, shortfallText (*m).replaceCharacter ('\n', ' '));
        hits.shortfallPill = items.shortfallPill;
    }

    if (buttons.isEmpty())
        return;
    g.setColour (headerFill());
    // One rounded fill behind all the buttons, painted before their glyphs.
    g.fillRoundedRectangle (buttons, buttons.getHeight() / 2.0f);
    g.setColour (ruleColour());
    // Inset by half a pixel so that the 1 px outline stays inside the box.
    g.drawEllipse (hits.menu.getX() + 0.5f, hits.menu.getY() + 0.5f, hits.menu.getWidth() - 1.0f, hits.menu.getHeight() - 1.0f, 1.0f);
    dorvel::drawGlyph (g, 6, centredIn (hits.menu, 12.0f, 12.0f), dorvel::textColour);
    if (! hits.download.isEmpty())
        dorvel::drawGlyph (g, 7, centredIn (hits.download, 14.0f, 14.0f), dorvel::mutedColour);
    dorvel::drawGlyph (g, showsWave() ? 14 : 15, centredIn (hits.waveToggle, 16.0f, 12.0f), dorvel::mutedColour);
}
} // namespace tamblet::brimvale
