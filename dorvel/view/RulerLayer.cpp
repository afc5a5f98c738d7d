#include "dorvel/view/RulerLayer.h"
#include "dorvel/view/Theme.h"

#include "core/messages/NumberFormat.h"
#include "dorvel/view/NiceTimeStep.h"
#include "dorvel/view/UiFont.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
using vantrel::session::formatDuration;

void RulerLayer::draw (juce::Graphics& g, const PlotFrame& frame)
{
    if (frame.report == nullptr || ! (frame.report->seconds > 0.0))
        return;
    const auto& strip = frame.rulerArea;
    const auto accent = accentColour;
    g.setColour (accent.withAlpha (0.45f));
    g.fillRect (strip.getX(), strip.getY(), strip.getWidth(), 1.0f);

    const auto view = viewOf (frame);
    const double step = niceTimeStep (view.end - view.start, strip.getWidth(), 64.0);
    g.setFont (uiFont (11.0f, 0));
    // The first tick is never at 0, where the time would only repeat the plot's left edge.
    double t = std::max (std::ceil (view.start / step) * step, step);
    // A bound on the ticks keeps a zoomed-out view of a huge range from drawing without end.
    for (int n = 0; t < view.end - step / 4.0 && n < 100000; ++n, t += step)
    {
        const float x = timeX (frame, t);
        g.setColour (accent);
        g.fillRect (x - 0.5f, strip.getY(), 1.0f, 5.0f);
        g.setColour (mutedColour);
        g.drawText (formatDuration (t),
                    juce::Rectangle<float> (x - 30.0f, strip.getY() + 5.0f, 60.0f, strip.getHeight() - 5.0f),
                    juce::Justification::centred, false);
    }
}
} // namespace tamblet::dorvel
