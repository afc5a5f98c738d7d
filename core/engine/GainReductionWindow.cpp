#include "core/engine/GainReductionWindow.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
std::int64_t grWindowFrames (double rate) noexcept
{
    // Beyond any rate the engine serves, and far inside what a 64-bit frame count holds.
    if (! (rate > 0.0) || ! std::isfinite (rate) || rate > 1e12)
        return 1;
    return std::max<std::int64_t> (1, static_cast<std::int64_t> (std::floor (rate * 0.004 + 0.5)));
}
} // namespace vantrel::session
