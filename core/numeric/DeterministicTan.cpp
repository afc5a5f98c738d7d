/*
 * Computes the tangent as a quotient of the sine and cosine kernels on a reduced argument.
 */
#include "core/numeric/DeterministicTan.h"

#include "core/numeric/PortableMath.h"

namespace vantrel::session
{
double deterministicTan (double x) noexcept
{
    if (! portable::trigArgumentInRange (x))
        return portable::quietNaN();
    int quadrant = 0;
    const double r = reduceHalfPi (x, quadrant);
    const double s = sinKernel (r);
    const double c = cosKernel (r);
    // Since tan(r + π/2) = −cos r / sin r, odd quadrants invert the quotient and negate it.
    return (quadrant & 1) == 0 ? s / c : -(c / s);
}
} // namespace vantrel::session
