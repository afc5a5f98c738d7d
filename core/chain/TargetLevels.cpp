/*
 * Stateless tests on levels where NaN means unset; one unset level already fails the range test.
 */
#include "core/chain/TargetLevels.h"

#include <cmath>

namespace vantrel::session
{
bool anyLevelSet (double lufs, double tp) noexcept
{
    return ! std::isnan (lufs) || ! std::isnan (tp);
}

bool targetLevelsInRange (double lufs, double tp) noexcept
{
    return lufs >= -40.0 && lufs <= 0.0 && tp >= -20.0 && tp <= 0.0;
}
} // namespace vantrel::session
