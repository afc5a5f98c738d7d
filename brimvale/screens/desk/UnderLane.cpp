/*
 * Draws a lane under the blocks and forwards wheel and pinch gestures to the desk. Both the desk
 * and the track model call the lane as a listener, and its callbacks only ask for a repaint, so
 * `paint` reads their current state each time. `shownMaster` decides between the two pictures:
 * traces, figures and cursor from the derived class's hooks, or empty panels with a message. The
 * trace area also serves as the horizontal range for zooming, so gestures and drawing share one
 * axis.
 */
#include "brimvale/screens/desk/UnderLane.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/screens/desk/BlockGeometry.h"
#include "brimvale/screens/desk/LaneInfo.h"
#include "dorvel/view/Theme.h"
#include "dorvel/view/UiFont.h"

namespace tamblet::brimvale
{
namespace
{
void paintPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (dorvel::surfaceColour);
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (dorvel::borderColour);
    // Moved in by half a pixel on each side, the 1 px outline stays within the filled area.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, area.getWidth() - 1.0f, area.getHeight() - 1.0f, 8.0f, 1.0f);
}
} // namespace

UnderLane::UnderLane (int laneKind, Desk& deskModel, dorvel::TrackModel& trackModel)
    : kind (laneKind), desk (deskModel), track (trackModel)
{
    desk.addListener (this);
    track.listeners().add (this);
}

UnderLane::~UnderLane()
{
    // Leaving both lists keeps the models from calling a destroyed lane; both must still be alive
    // here.
    track.listeners().remove (this);
    desk.removeListener (this);
}

juce::Rectangle<float> UnderLane::traceArea() const
{
    const int width = contentWidth ? contentWidth() : getWidth();
    // Only the plot's x and width are used, so the height of 1000 is just a roomy figure that does
    // not reach the result.
    const auto plot = blockPlotArea ({ 0.0f, 0.0f, static_cast<float> (width), 1000.0f });
    return { plot.getX(), 0.0f, plot.getWidth(), std::max (static_cast<float> (getHeight()) - 6.0f, 0.0f) };
}

juce::Rectangle<float> UnderLane::infoArea() const
{
    return { 0.0f, 0.0f, 116.0f, std::max (static_cast<float> (getHeight()) - 6.0f, 0.0f) };
}

const Desk::Master* UnderLane::shownMaster() const
{
    // Checking the report first is what lets `paint` dereference it whenever a master is returned.
    if (! track.report().has_value())
        return nullptr;
    return desk.laneMaster (kind);
}

void UnderLane::paint (juce::Graphics& g)
{
    const auto traces = traceArea();
    const auto info = infoArea();
    const auto* master = shownMaster();
    paintPanel (g, traces);
    paintPanel (g, info);

    if (master != nullptr)
    {
        const auto& report = track.report()->report;
        drawTraces (g, traces, *master, report);
        const auto items = readouts (*master, report);
        drawLaneInfo (g, info, kind, true, items, master);
        // The cursor is painted last so that it lies over the traces.
        paintCursor (g, traces, report);
        return;
    }

    drawLaneInfo (g, info, kind, true, {}, nullptr);
    g.setFont (dorvel::uiFont (13.0f, juce::Font::plain));
    g.setColour (dorvel::mutedColour.withAlpha (0.8f));
    g.drawText (laneMessage (desk), traces, juce::Justification::centred, true);
}

void UnderLane::paintCursor (juce::Graphics& g, juce::Rectangle<float> area, const LoudnessReport& report)
{
    const double length = report.seconds;
    const double a = length * desk.viewFrom();
    const double b = length * desk.viewTo();
    const double position = track.position();
    // Written as a negation, the test also turns away NaN bounds, and an empty range never reaches
    // the division below.
    if (! (b > a) || position < a || position > b)
        return;
    // On a 200 s track viewed from 0.25 to 0.75, a is 50 and b is 150, so position 75 lies a
    // quarter of the way across. Taking off 0.75 centres the 1.5 px bar on that point.
    const auto x = static_cast<float> ((position - a) / (b - a) * area.getWidth() + area.getX() - 0.75);
    g.setColour (dorvel::accentColour);
    g.fillRect (juce::Rectangle<float> (x, area.getY(), 1.5f, area.getHeight()));
}

juce::String UnderLane::getTooltip()
{
    const auto* master = shownMaster();
    if (master == nullptr)
        return {};
    return laneInfoTip (infoArea(), kind, true, getMouseXYRelative().toFloat(), master);
}

void UnderLane::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto area = traceArea().toNearestInt();
    const Desk::Wheel turn { event.position.x, wheel.deltaX, wheel.deltaY, event.mods.isCtrlDown(), event.mods.isShiftDown() };
    // A turn the desk does not take goes to the base class, which passes it on to the parent
    // component.
    if (! desk.wheelZoom (turn, { area.getX(), area.getRight() }))
        juce::Component::mouseWheelMove (event, wheel);
}

void UnderLane::mouseMagnify (const juce::MouseEvent& event, float scale)
{
    const auto area = traceArea().toNearestInt();
    desk.zoomAt (event.position.x, scale, { area.getX(), area.getRight() });
}

juce::String laneMessage (const Desk& desk)
{
    if (desk.active() != 0)
        return wordsWithNumber ("laneNotMade", desk.active());
    return words ("laneOriginalPlays");
}
} // namespace tamblet::brimvale
