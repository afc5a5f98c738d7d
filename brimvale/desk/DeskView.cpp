#include "brimvale/desk/Desk.h"

#include <algorithm>
#include <cmath>

namespace tamblet::brimvale
{
namespace
{
// Below this span the view counts as zoomed in: the whole track gives a span of 1 give or take a
// rounding of the zoom arithmetic.
constexpr double wholeSpan = 0.999999999;

/** Where the pointer is across the view's span on the screen, 0..1; the middle for a span
    without width. */
double fractionAcross (float x, juce::Range<int> across) noexcept
{
    if (across.getLength() <= 0)
        return 0.5;
    return std::clamp ((static_cast<double> (x) - across.getStart()) / across.getLength(), 0.0, 1.0);
}
} // namespace

void Desk::setMinSpan (double span) noexcept
{
    if (std::isfinite (span))
        narrowest = std::clamp (span, 1e-9, 1.0);
}

void Desk::setView (double start, double end)
{
    if (std::isfinite (start) && std::isfinite (end))
    {
        const double span = std::clamp (end - start, std::min (narrowest, 1.0), 1.0);
        viewStart = std::clamp (start, 0.0, 1.0 - span);
        // (1 - span) + span may round above 1.
        viewEnd = std::min (viewStart + span, 1.0);
    }
    tell (&Listener::lookChanged);
}

void Desk::panBy (double delta)
{
    setView (viewStart + delta, viewEnd + delta);
}

void Desk::zoomAbout (double factor, double anchor, double at)
{
    if (! (factor > 0.0))
        return;
    const double span = (viewEnd - viewStart) / factor;
    const double start = anchor - span * at;
    setView (start, start + span);
}

void Desk::zoomAt (float mouseX, double factor, juce::Range<int> across)
{
    const double at = fractionAcross (mouseX, across);
    const double anchor = viewStart + (viewEnd - viewStart) * at;
    zoomAbout (std::max (factor, 0.05), anchor, at);
}

bool Desk::wheelZoom (const Wheel& wheel, juce::Range<int> across)
{
    const double at = fractionAcross (wheel.x, across);
    const double span = viewEnd - viewStart;
    if (wheel.ctrl)
    {
        const double delta = std::clamp (static_cast<double> (wheel.deltaY), -0.5, 0.5);
        zoomAbout (std::exp (3.0 * delta), viewStart + span * at, at);
        return true;
    }
    float delta = 0.0f;
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        delta = wheel.deltaX;
    else if (wheel.shift)
        delta = wheel.deltaY;
    if (delta == 0.0f || ! (span < wholeSpan))
        return false;
    panBy (-static_cast<double> (delta) * 0.5 * span);
    return true;
}

void Desk::followCue (double position, int columns)
{
    if (! std::isfinite (position))
        return;
    const double span = viewEnd - viewStart;
    if (scrollMode == ScrollMode::pages)
    {
        if (position < viewStart || position > viewEnd)
            setView (position - 0.02 * span, position + 0.98 * span);
        return;
    }
    double start = position - span / 2.0;
    if (columns > 0)
    {
        // Whole columns keep the drawn columns where they were: the view slides without shimmer.
        const double column = span / columns;
        start = std::round (start / column) * column;
    }
    start = std::clamp (start, 0.0, 1.0 - span);
    // The snapping's rounding would otherwise move a centred view by a bit now and then.
    if (std::abs (start - viewStart) < 1e-12)
        return;
    viewStart = start;
    viewEnd = std::min (start + span, 1.0);
    tell (&Listener::viewMoved);
}
} // namespace tamblet::brimvale
