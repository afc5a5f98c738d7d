/*
 * Maps times, loudness and sample magnitudes to pixels for the layers of a plot. The functions
 * read nothing but the frame, so a copy with another `plotArea` moves everything drawn through
 * them.
 */
#include "dorvel/view/PlotFrame.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
ViewRange viewOf (const PlotFrame& frame) noexcept
{
    if (frame.viewStart < frame.viewEnd)
        return { frame.viewStart, frame.viewEnd };
    return { 0.0, frame.report != nullptr ? frame.report->seconds : 0.0 };
}

float timeX (const PlotFrame& frame, double seconds) noexcept
{
    const auto view = viewOf (frame);
    const auto& a = frame.plotArea;
    // Written as a negation so that NaN ends here too; it also avoids dividing by zero when there
    // is neither a view nor a report.
    if (! (view.end > view.start))
        return a.getX();
    return a.getX() + static_cast<float> ((seconds - view.start) / (view.end - view.start) * a.getWidth());
}

float loudnessY (const PlotFrame& frame, double lufs) noexcept
{
    const auto& a = frame.plotArea;
    // Not limited to the area: -23 LUFS in a height of 200 lies 115 px down, and values above 0 or
    // below -40 fall outside.
    return a.getY() + static_cast<float> ((0.0 - lufs) / 40.0 * a.getHeight());
}

float waveBase (const PlotFrame& frame) noexcept
{
    const auto& a = frame.plotArea;
    return frame.waveScale == 0 ? a.getY() + a.getHeight() / 2.0f : a.getY() + a.getHeight() - 1.0f;
}

float waveHeight (const PlotFrame& frame, float magnitude) noexcept
{
    const float h = frame.plotArea.getHeight();
    const float a = std::min (magnitude, 1.0f);
    if (frame.waveScale == 0)
        return (h / 2.0f - 1.0f) * a;
    static constexpr float floors[] = { -12.0f, -24.0f, -48.0f, -60.0f };
    if (frame.waveScale < 2 || frame.waveScale > 5)
        return (h - 2.0f) * a;
    // The magnitude may be NaN; the comparison then fails and the bar is empty.
    if (! (a > 0.0f))
        return 0.0f;
    const float floor = floors[frame.waveScale - 2];
    const float db = 20.0f * std::log10 (a);
    // With scale 3 and a height of 102, magnitude 0.5 is about -6 dB, so (-6 + 24) / 24 = 0.75
    // gives a bar of 75 px.
    return (h - 2.0f) * std::clamp ((db - floor) / -floor, 0.0f, 1.0f);
}
} // namespace tamblet::dorvel
