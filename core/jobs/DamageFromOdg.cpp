/*
 * Negates the worst objective difference grade and clamps it, so a grade of -1.5 gives damage 1.5
 * and a slightly positive 0.1 gives 0.
 */
#include "core/jobs/DamageFromOdg.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamblet::brimvale
{
double damageFromOdg (const vantrel::session::GradeResult& result) noexcept
{
    if (result.status != vantrel::session::GradeStatus::graded || ! result.worstOdg.present
        || ! std::isfinite (result.worstOdg.value))
        return std::numeric_limits<double>::quiet_NaN();

    double damage = -result.worstOdg.value;

    if (std::isnan (damage))
        damage = 0.0;

    return std::clamp (damage, 0.0, 4.0);
}
} // namespace tamblet::brimvale
