/*
 * Picks the tick spacing of a time ruler from a fixed ascending list.
 */
#include "dorvel/view/NiceTimeStep.h"

namespace tamblet::dorvel
{
double niceTimeStep (double spanSeconds, double widthPixels, double minimumPixels) noexcept
{
    if (spanSeconds <= 0.0 || widthPixels <= 0.0)
        return 3600.0;
    static constexpr double steps[] = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600 };
    // For 600 s across 800 px and a minimum of 60 px, 30 s gives 40 px and 60 s gives 80, so 60 is
    // returned.
    for (const double s : steps)
        if (minimumPixels <= s * widthPixels / spanSeconds)
            return s;
    return 3600.0;
}
} // namespace tamblet::dorvel
