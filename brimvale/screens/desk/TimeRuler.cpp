/*
 * Draws the time axis over the desk's current view and turns mouse input on it into seeks, cue
 * drags and zooms. Positions and texts are worked out afresh from the desk and the track's report
 * whenever they are needed, so a listener call mostly just repaints. Two things are kept between
 * calls, the source's format and the peak times, and reportChanged renews or clears them. Ticks,
 * labels and label boxes are separate vectors matched by index, so none may drop an entry by
 * itself. Where the cue flag and a label collide, the label gives way.
 */
#include "brimvale/screens/desk/TimeRuler.h"

#include "brimvale/screens/ClockText.h"
#include "brimvale/screens/TabularText.h"
#include "brimvale/screens/desk/BlockGeometry.h"
#include "brimvale/screens/desk/ReadingRows.h"
#include "core/messages/NumberFormat.h"
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/view/NiceTimeStep.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
const juce::Colour accent { 0xff9778ffu };
/** The accent brightened by 0.4. */
const juce::Colour labelColour { 0xffb49effu };
const juce::Colour brightText { 0xffe7edf5u };
const juce::Colour cueColour { 0xd9f0aa32u };
constexpr double leastTickPixels = 70.0;
/** Steps below a second, before the whole-second steps of the shared ruler step. */
constexpr std::array<double, 9> fineSteps { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5 };
/** A view wider than this is the whole track. */
constexpr double wholeSpan = 0.999999999;
/** Ticks beyond this many are not worth drawing; it also bounds a view of a damaged length. */
constexpr std::size_t mostTicks = 10000;

juce::Font rulerFont() { return dorvel::uiFont (12.0f, juce::Font::plain); }

int decimalsOfStep (double step) noexcept
{
    if (step >= 1.0)
        return 0;
    if (step >= 0.1)
        return 1;
    return step >= 0.01 ? 2 : 3;
}
} // namespace

TimeRuler::TimeRuler (Desk& d, dorvel::TrackModel& t) : desk (d), track (t)
{
    desk.addListener (this);
    track.listeners().add (this);
    // A ruler made while a track is already open knows its source's format from the start.
    reportChanged();
}

TimeRuler::~TimeRuler()
{
    track.listeners().remove (this);
    desk.removeListener (this);
}

// Reads 0 while no report is there, which the callers take as "no length": the length item, for
// one, is then left out.
double TimeRuler::trackSeconds() const
{
    return track.report().has_value() ? track.report()->report.seconds : 0.0;
}

juce::Rectangle<float> TimeRuler::plotArea() const
{
    const int w = contentWidth ? contentWidth() : getWidth();
    // Only the horizontal extent of the block's plot area is used, which lines the axis up with
    // the blocks' plots; the 1000 px height is thrown away and replaced by the ruler's own.
    const auto plot = blockPlotArea ({ 0.0f, 0.0f, static_cast<float> (w), 1000.0f });
    return { plot.getX(), 0.0f, plot.getWidth(), static_cast<float> (getHeight()) };
}

float TimeRuler::xOf (double seconds) const { return xOfTime (seconds, plotArea(), desk, trackSeconds()); }

double TimeRuler::timeAt (float x) const { return timeAtX (x, plotArea(), desk, trackSeconds()); }

bool TimeRuler::onAxis (float x) const
{
    // A pixel of slack at both ends keeps a marker that stands exactly on the view's start or end
    // from vanishing through rounding.
    const auto plot = plotArea();
    return x >= plot.getX() - 1.0f && x <= plot.getRight() + 1.0f;
}

double TimeRuler::tickStep() const
{
    const double span = (desk.viewTo() - desk.viewFrom()) * trackSeconds();
    const double width = plotArea().getWidth();
    // The steps ascend, so the first that leaves 70 px between ticks is the finest that fits. With
    // 2 s over 1000 px, 0.1 gives 50 px and is passed over, 0.2 gives 100 px and is taken. With 10
    // s even 0.5 gives only 50 px, and the shared whole-second steps decide.
    if (span > 0.0 && width > 0.0)
        for (const double step : fineSteps)
            if (width * step / span >= leastTickPixels)
                return step;
    return dorvel::niceTimeStep (span, width, leastTickPixels);
}

std::vector<double> TimeRuler::ticks() const
{
    const double seconds = trackSeconds();
    const double step = tickStep();
    const double start = desk.viewFrom() * seconds, end = desk.viewTo() * seconds;
    std::vector<double> times;
    // Written as a negated comparison so that a NaN step is turned away too; a step of 0 would
    // never move the loop on.
    if (! (step > 0.0) || ! std::isfinite (start) || ! std::isfinite (end))
        return times;
    // The count starts a step early so that a tick on the view's start is never lost to
    // rounding; a tick before the start is left out, as it would lie left of the axis (at a
    // negative time, with a second "0:00" over the source's format).
    for (double t = std::floor (start / step - 1.0e-9) * step; t <= end + 1.0e-9 && times.size() < mostTicks; t += step)
        if (t >= start - 1.0e-9)
            times.push_back (t);
    return times;
}

std::vector<juce::String> TimeRuler::tickLabels() const
{
    const int decimals = decimalsOfStep (tickStep());
    std::vector<juce::String> labels;
    // Adding the step again and again can leave a time a hair under its tick, such as 0.7999999999
    // for 0.8; the 1e-7 lifts it over before it becomes text.
    for (const double t : ticks())
        labels.push_back (clockText (t + 1.0e-7, decimals));
    return labels;
}

juce::String TimeRuler::sourceFormatShort() const
{
    if (! (format.sampleRate > 0.0) || format.channels <= 0)
        return {};
    // The number is the part of the kHz text before its first space. If that is "48", 32-bit float
    // stereo reads "48/32f 2ch", and an unknown depth (0 bits) leaves "48 2ch".
    const auto khz = vantrel::session::formatKhz (format.sampleRate);
    juce::String text (khz.substr (0, khz.find (' ')));
    if (format.bits > 0)
        text << "/" << format.bits << (format.isFloat ? "f" : "");
    return text + " " + juce::String (format.channels) + "ch";
}

juce::String TimeRuler::readoutText() const
{
    const double seconds = trackSeconds();
    const double span = desk.viewTo() - desk.viewFrom();
    int decimals = 0;
    if (span < wholeSpan)
    {
        const double visible = span * seconds;
        // Decimals follow the time in view, not the track's length: a tenth of a 200 s track shows
        // 20 s and gets one decimal, a hundredth shows 2 s and gets two. The whole track gets
        // none, however short it is.
        decimals = visible >= 60.0 ? 0 : (visible >= 5.0 ? 1 : 2);
    }
    return clockText (track.position(), decimals) + " / " + clockText (std::round (seconds));
}

float TimeRuler::cueX() const { return xOf (desk.cueSeconds()); }

// An empty box means that no flag is shown: the cue is not switched on, there is no report, or the
// cue lies outside the view. The line and the tick labels test for this instead of repeating the
// conditions.
juce::Rectangle<float> TimeRuler::cueFlagBox() const
{
    if (desk.look().onSwitch != OnSwitch::cue || ! track.report().has_value())
        return {};
    const float x = cueX();
    if (! onAxis (x))
        return {};
    // Starts half the line's 1.5 px width left of the cue, so the line is centred on it, and ends
    // at the flag's tip, 11 px to the right.
    return { x - 0.75f, 0.0f, 11.75f, 15.0f };
}

juce::Rectangle<float> TimeRuler::cueLineBox() const
{
    const auto flag = cueFlagBox();
    if (flag.isEmpty())
        return {};
    const juce::Rectangle<float> line (flag.getX(), 2.0f, 1.5f, std::max (static_cast<float> (getHeight()) - 2.0f, 0.0f));
    // Through the readout the line would strike its digits out; it stops at the base line.
    return line.intersects (readoutBox()) ? line.withHeight (20.0f) : line;
}

juce::Rectangle<float> TimeRuler::readoutBox() const
{
    const auto font = tabularFont (12.5f, juce::Font::bold);
    return { plotArea().getX() + 12.0f, 24.0f, digitsWidth (font, readoutText()),
             std::max (static_cast<float> (getHeight()) - 24.0f, 0.0f) };
}

std::vector<juce::Rectangle<float>> TimeRuler::tickLabelBoxes() const
{
    const auto times = ticks();
    const auto labels = tickLabels();
    const auto font = rulerFont();
    const float width = static_cast<float> (getWidth());
    std::vector<juce::Rectangle<float>> boxes;
    for (std::size_t i = 0; i < times.size() && i < labels.size(); ++i)
    {
        // Centred as in a 70 px box kept inside the ruler, so that a label at either end is not cut.
        const float w = std::ceil (dorvel::textWidthIn (font, labels[i])) + 2.0f;
        // The upper bound is raised to at least 35 because std::clamp needs its bounds in order,
        // which a ruler narrower than 70 px would otherwise break.
        const float centre = std::clamp (xOf (times[i]), 35.0f, std::max (width - 35.0f, 35.0f));
        boxes.emplace_back (centre - w / 2.0f, 0.0f, w, 15.0f);
    }

    const auto flag = cueFlagBox();
    if (flag.isEmpty())
        return boxes;
    const auto formatText = formatItem();
    // Tells whether a moved label would leave the ruler or touch the flag, the format text or
    // another label. The other boxes are read as they stand now, including those already moved; a
    // dropped one is empty and blocks nothing.
    const auto meetsAnother = [&] (juce::Rectangle<float> box, std::size_t own) {
        if (box.getX() < 0.0f || box.getRight() > width || box.intersects (flag))
            return true;
        if (formatText.text.isNotEmpty() && box.intersects (formatText.box.withWidth (dorvel::textWidthIn (font, formatText.text))))
            return true;
        for (std::size_t j = 0; j < boxes.size(); ++j)
            if (j != own && box.intersects (boxes[j]))
                return true;
        return false;
    };
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        if (! boxes[i].intersects (flag))
            continue;
        // A label under the flag goes 2 px to its right, else 2 px to its left, else it is
        // dropped. For a cue at x = 100 the flag spans 99.25 to 111, so a label moves to start at
        // 113 or to end at 97.25. A dropped label leaves an empty box in its place, which keeps
        // the indices matched.
        const auto right = boxes[i].withX (flag.getRight() + 2.0f);
        const auto left = boxes[i].withRightX (flag.getX() - 2.0f);
        if (! meetsAnother (right, i))
            boxes[i] = right;
        else if (! meetsAnother (left, i))
            boxes[i] = left;
        else
            boxes[i] = {};
    }
    return boxes;
}

TimeRuler::TextItem TimeRuler::textItem (const juce::String& text, float top, float height) const
{
    if (text.isEmpty())
        return {};
    const float width = dorvel::textWidthIn (rulerFont(), text);
    // Wider than the room left of the axis, it would run into the time labels.
    if (width + 10.0f > plotArea().getX() - 17.5f)
        return {};
    return { text, { 10.0f, top, width, height } };
}

TimeRuler::TextItem TimeRuler::formatItem() const { return textItem (sourceFormatShort(), 0.0f, 15.0f); }

TimeRuler::TextItem TimeRuler::lengthItem() const
{
    const double seconds = trackSeconds();
    if (! (seconds > 0.0))
        return {};
    return textItem (clockText (std::round (seconds)), 24.0f, static_cast<float> (getHeight()) - 24.0f);
}

// Returns the nearest peak within reach of the given time, or the time unchanged. The peaks are
// gathered on first use and kept until reportChanged clears them, so a drag does not scan the
// waveform at each move.
double TimeRuler::snapToPeak (double seconds)
{
    if (! track.report().has_value())
        return seconds;
    const auto& report = track.report()->report;
    if (peakTimes.empty() && report.waveColumns.has_value() && report.waveColumns->size() >= 3)
    {
        const auto& points = *report.waveColumns;
        const auto n = static_cast<long long> (points.size());
        // The floor above 0 keeps the threshold positive, so a silent track yields no peaks.
        float loudest = 1.0e-6f;
        for (const auto& point : points)
            loudest = std::max (loudest, point.peak);
        // Peaks closer together than a hundredth of the track count once, the earlier.
        const long long apart = n / 100;
        // Starting one full distance before column 0 lets the very first candidate pass the
        // spacing test.
        long long last = -apart;
        for (long long i = 1; i + 1 < n; ++i)
        {
            const float v = points[static_cast<std::size_t> (i)].peak;
            // A peak must exceed 45% of the loudest column, so 0.36 where the loudest is 0.8.
            // Comparing with >= to the left but > to the right makes a flat top count once, at its
            // last column: 0.5, 0.9, 0.9, 0.4 gives the second 0.9.
            if (v > 0.45f * loudest && v >= points[static_cast<std::size_t> (i - 1)].peak
                && v > points[static_cast<std::size_t> (i + 1)].peak && i - last >= apart)
            {
                peakTimes.push_back (static_cast<double> (i) * report.waveColumnSeconds);
                last = i;
            }
        }
    }
    // The reach is 1.5% of the time in view, so it shrinks with zooming in: 0.3 s when 20 s are
    // shown, 0.03 s when 2 s are. This leaves fine placement possible close up.
    const double tolerance = (desk.viewTo() - desk.viewFrom()) * 0.015 * report.seconds;
    double best = seconds, bestDistance = tolerance;
    for (const double peak : peakTimes)
        if (const double distance = std::abs (peak - seconds); distance < bestDistance)
        {
            best = peak;
            bestDistance = distance;
        }
    return best;
}

// Hovering over either text at the left gives the full description of both. A text that was left
// out for lack of room has no area to hover over.
juce::String TimeRuler::tooltipAt (juce::Point<float> where) const
{
    const auto formatText = formatItem();
    const auto lengthText = lengthItem();
    const bool over = (formatText.text.isNotEmpty() && formatText.box.expanded (4.0f).contains (where))
                   || (lengthText.text.isNotEmpty() && lengthText.box.expanded (4.0f).contains (where));
    if (! over)
        return {};
    juce::StringArray parts;
    if (format.sampleRate > 0.0 && format.channels >= 1)
        parts.add (formatDescription (format.sampleRate, format.bits, format.isFloat, format.channels));
    if (lengthText.text.isNotEmpty())
        parts.add (i18n::Phrasebook::instance().wordsWith ("songLength", { lengthText.text }));
    return parts.joinIntoString (juce::String::fromUTF8 (" \xC2\xB7 "));
}

juce::String TimeRuler::getTooltip() { return tooltipAt (getMouseXYRelative().toFloat()); }

void TimeRuler::paint (juce::Graphics& g)
{
    if (! track.report().has_value())
        return;
    const auto plot = plotArea();

    g.setColour (accent.withAlpha (0.7f));
    g.fillRect (plot.getX(), 22.0f, plot.getWidth(), 1.0f);

    const auto times = ticks();
    g.setColour (accent.withAlpha (0.8f));
    for (const double t : times)
        g.fillRect (xOf (t), 16.0f, 1.0f, 6.0f);

    const auto labels = tickLabels();
    const auto boxes = tickLabelBoxes();
    g.setFont (rulerFont());
    g.setColour (labelColour);
    for (std::size_t i = 0; i < boxes.size() && i < labels.size(); ++i)
        if (! boxes[i].isEmpty())
            g.drawText (labels[i], boxes[i], juce::Justification::centred, false);

    g.setColour (labelColour.withAlpha (0.6f));
    for (const auto& item : { formatItem(), lengthItem() })
        if (item.text.isNotEmpty())
            g.drawText (item.text, item.box.withWidth (item.box.getWidth() + 70.0f), juce::Justification::centredLeft, false);

    if (const float x = xOf (track.position()); onAxis (x))
    {
        juce::Path triangle;
        triangle.addTriangle (x - 6.0f, 21.0f, x + 6.0f, 21.0f, x, 30.0f);
        g.setColour (accent);
        g.fillPath (triangle);
    }

    if (const auto line = cueLineBox(); ! line.isEmpty())
    {
        const float x = cueX();
        g.setColour (cueColour);
        g.fillRect (line);
        juce::Path flag;
        flag.addTriangle (x, 2.0f, x + 11.0f, 7.5f, x, 13.0f);
        g.fillPath (flag);
    }

    // JUCE cannot switch on tabular figures, so the digits are set in cells of equal width.
    const auto font = tabularFont (12.5f, juce::Font::bold);
    g.setColour (brightText);
    drawDigitsRight (g, font, readoutText(), readoutBox());
}

void TimeRuler::mouseDown (const juce::MouseEvent& e)
{
    if (! track.report().has_value())
        return;
    // The press decides for the whole gesture: within 9 px of the cue it drags the cue, anywhere
    // else it seeks. Later moves keep to that choice however far the pointer goes.
    dragCue = desk.look().onSwitch == OnSwitch::cue && std::abs (e.position.x - cueX()) <= 9.0f;
    if (! dragCue && onSeek)
        onSeek (timeAt (e.position.x));
}

void TimeRuler::mouseDrag (const juce::MouseEvent& e)
{
    if (! track.report().has_value())
        return;
    if (dragCue)
        desk.setCue (snapToPeak (timeAt (e.position.x)), true);
    else if (onSeek)
        onSeek (timeAt (e.position.x));
}

void TimeRuler::mouseUp (const juce::MouseEvent&)
{
    if (! dragCue)
        return;
    dragCue = false;
    // Each drag step passes true to setCue; the release sends the cue's place once more with false
    // to close the drag. No report is asked for here, so a drag whose track goes away midway is
    // still closed.
    desk.setCue (desk.cueSeconds(), false);
}

void TimeRuler::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The desk gets the pointer and the plot's edges in the same ruler coordinates, so it can tell
    // which time lies under the pointer.
    const auto plot = plotArea().getHorizontalRange();
    desk.wheelZoom ({ e.position.x, wheel.deltaX, wheel.deltaY, e.mods.isCtrlDown(), e.mods.isShiftDown() },
                    { juce::roundToInt (plot.getStart()), juce::roundToInt (plot.getEnd()) });
}

void TimeRuler::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    const auto plot = plotArea().getHorizontalRange();
    desk.zoomAt (e.position.x, scaleFactor, { juce::roundToInt (plot.getStart()), juce::roundToInt (plot.getEnd()) });
}

void TimeRuler::lookChanged() { repaint(); }

void TimeRuler::viewMoved() { repaint(); }

void TimeRuler::positionChanged() { repaint(); }

void TimeRuler::reportChanged()
{
    // Cleared even when the path is the same, since a new report may carry other wave columns.
    peakTimes.clear();
    if (const auto& report = track.report())
    {
        if (report->path != sourcePath)
        {
            sourcePath = report->path;
            const auto path = juce::String::fromUTF8 (sourcePath.c_str());
            // Only an absolute path names a file; any other probes nothing.
            format = juce::File::isAbsolutePath (path) ? files::probe (juce::File (path)) : files::Facts {};
        }
        // Without a usable probe the report supplies rate and channels; the depth stays 0, which
        // the short text leaves out.
        if (! (format.sampleRate > 0.0))
            format = { report->report.sampleRate, report->report.channels, 0, false };
    }
    repaint();
}
} // namespace tamblet::brimvale
