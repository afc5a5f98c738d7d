/*
 * Marks the playback position with a vertical line and a small triangle, drawing nothing for an
 * empty report or a position outside the view.
 */
#include "dorvel/view/CursorLayer.h"
#include "dorvel/view/Theme.h"

namespace tamblet::dorvel
{
void CursorLayer::draw (juce::Graphics& g, const PlotFrame& frame)
{
    if (frame.report == nullptr || ! (frame.report->seconds > 0.0))
        return;
    const auto view = viewOf (frame);
    if (! (frame.position >= view.start && frame.position <= view.end))
        return;
    const auto& a = frame.plotArea;
    const float x = timeX (frame, frame.position);
    g.setColour (accentColour);
    // Centred on x and longer than the plot: heights of 200 and 20 give 208.
    g.fillRect (x - 0.75f, a.getY(), 1.5f, a.getHeight() + 0.4f * frame.rulerArea.getHeight());
    juce::Path head;
    head.addTriangle (x - 5.0f, a.getY(), x + 5.0f, a.getY(), x, a.getY() + 6.0f);
    g.fillPath (head);
}
} // namespace tamblet::dorvel
