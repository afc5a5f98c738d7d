/*
 * Compares two energies as amplitudes: for a = 9 and b = 1 the share is 1 / (3 + 1) = 0.25.
 */
#include "core/engine/AmplitudeShare.h"

#include <cmath>

namespace vantrel::session
{
double amplitudeShare (double a, double b) noexcept
{
    // The negated test also catches NaN, which fails every comparison.
    if (! (a >= 0.0 && b >= 0.0 && a + b > 0.0))
        return -1.0;
    const double den = std::sqrt (a) + std::sqrt (b);
    return den > 0.0 ? std::sqrt (b) / den : -1.0;
}
} // namespace vantrel::session
