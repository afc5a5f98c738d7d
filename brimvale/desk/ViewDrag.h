#pragma once

namespace tamblet::brimvale
{
class Desk;

/** A drag that pans the desk's view while it is zoomed in. It starts panning once the pointer
    has moved 5 px, so that a click stays a click. */
class ViewDrag
{
public:
    /** Remembers where the drag began and the view then; nothing has panned yet. */
    void start (const Desk& desk, float x);

    /** Pans the view by the pointer's travel across an area `width` px wide, while zoomed in.
        True once the drag has started panning. */
    bool drag (Desk& desk, float x, float width);

    /** The drag has panned the view. */
    bool started() const noexcept { return panning; }

private:
    float startX = 0.0f;
    double startFrom = 0.0;
    double startTo = 1.0;
    bool panning = false;
};
} // namespace tamblet::brimvale
