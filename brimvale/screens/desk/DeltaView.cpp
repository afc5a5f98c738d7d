/*
 * Draws one lane under the blocks that compares the shown master with the original, and lists the
 * two figures beside it. Both methods need the master's own measurement and pass the pair of
 * reports through caches held by the view, so repeated paints do not compute the figures again.
 */
#include "brimvale/screens/desk/DeltaView.h"

#include "brimvale/desk/runner/MasterRunner.h"
#include "brimvale/desk/runner/SourceSamples.h"
#include "brimvale/screens/desk/LaneDrawing.h"
#include "brimvale/screens/desk/LaneInfo.h"

namespace tamblet::brimvale
{
DeltaView::DeltaView (Desk& deskModel, dorvel::TrackModel& trackModel, MasterRunner& masterRunner)
    : UnderLane (laneKind::delta, deskModel, trackModel), runner (masterRunner)
{
}

void DeltaView::drawTraces (juce::Graphics& g, juce::Rectangle<float> area, const Desk::Master& master,
                            const LoudnessReport& report)
{
    // A master not measured yet has no report to compare, so the lane stays empty.
    if (! master.measured.has_value())
        return;
    const juce::Rectangle<float> inset { area.getX() + 1.0f, area.getY() + 4.0f, std::max (area.getWidth() - 2.0f, 0.0f),
                                         std::max (area.getHeight() - 8.0f, 0.0f) };
    const auto originalSamples = runner.sourceSamples();
    // The view is held in fractions of the track: 200 s seen from 0.25 to 0.5 draws 50 s to 100 s.
    const double length = report.seconds;
    drawDelta (ratios, g, inset, report, master.measured->report, originalSamples.get(), master.samples.get(),
               length * desk.viewFrom(), length * desk.viewTo());
}

std::vector<ReadoutItem> DeltaView::readouts (const Desk::Master& master, const LoudnessReport& report)
{
    const auto items = master.measured.has_value() ? deltaReadouts (stats.get (report, master.measured->report))
                                                   : deltaReadouts ({});
    return { items.begin(), items.end() };
}
} // namespace tamblet::brimvale
