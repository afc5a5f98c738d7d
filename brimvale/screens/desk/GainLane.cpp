/*
 * Draws the gain-reduction traces and device readouts of the master it is handed, by way of the
 * free functions in LaneDrawing and LaneInfo. The dB scale is worked out on each draw from the
 * whole desk, not from this master alone.
 */
#include "brimvale/screens/desk/GainLane.h"

#include "brimvale/screens/desk/LaneDrawing.h"
#include "brimvale/screens/desk/LaneInfo.h"

namespace tamblet::brimvale
{
GainLane::GainLane (Desk& deskModel, dorvel::TrackModel& trackModel) : UnderLane (laneKind::gain, deskModel, trackModel) {}

void GainLane::drawTraces (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& master,
                           const LoudnessReport& report)
{
    // Under 12 px of height the inset becomes 0 rather than negative.
    const juce::Rectangle<float> inset { area.getX(), area.getY() + 6.0f, area.getWidth(), std::max (area.getHeight() - 12.0f, 0.0f) };
    // Stays empty for a master without a result, which leaves at most the grid to draw.
    std::span<const vantrel::session::GainTrace> traces;
    if (master.result.has_value())
        traces = master.result->gainTraces;
    drawGainTrace (g, inset, traces, desk, report.seconds, autoGrScaleDb (desk));
}

std::vector<ReadoutItem> GainLane::readouts (const Desk::Master& master, const LoudnessReport&)
{
    const auto items = grReadouts (master);
    return { items.begin(), items.end() };
}
} // namespace tamblet::brimvale
