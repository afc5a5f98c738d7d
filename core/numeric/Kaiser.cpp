/*
 * Builds each series term from the previous one.
 */
#include "core/numeric/Kaiser.h"

namespace vantrel::session
{
double besselI0 (double x) noexcept
{
    const double q = (x * x) * 0.25;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 63; ++k)
    {
        const double kk = static_cast<double> (k * k);
        term = term * (q / kk);
        sum = sum + term;
        // Stops when a term is too small to change the sum; NaN input runs all 63 rounds.
        if (sum * 1e-17 > term)
            break;
    }
    return sum;
}
} // namespace vantrel::session
