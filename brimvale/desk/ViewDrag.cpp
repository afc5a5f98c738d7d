#include "brimvale/desk/ViewDrag.h"

#include "brimvale/desk/Desk.h"

#include <cmath>

namespace tamblet::brimvale
{
void ViewDrag::start (const Desk& desk, float x)
{
    startX = x;
    startFrom = desk.viewFrom();
    startTo = desk.viewTo();
    panning = false;
}

bool ViewDrag::drag (Desk& desk, float x, float width)
{
    // The whole track cannot pan; 0.999999999 allows for the rounding of the zoom arithmetic.
    if (! (desk.viewTo() - desk.viewFrom() < 0.999999999) || ! (width > 0.0f))
        return panning;
    if (std::abs (x - startX) >= 5.0f)
        panning = true;
    if (panning)
    {
        const double shift = -static_cast<double> (x - startX) / width * (startTo - startFrom);
        desk.setView (startFrom + shift, startTo + shift);
    }
    return panning;
}
} // namespace tamblet::brimvale
