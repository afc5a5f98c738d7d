#pragma once

#include "core/tuning/Binder.h"

#include <array>
#include <string_view>

namespace vantrel::session::config
{
/** The limits of one knob a user may set: the domain it lives in, the range offered for it, its
    step and its comfort zone, all inside the domain. */
struct KnobLimits
{
    std::array<double, 2> domain {}; ///< a rising pair within the knob's outer bounds
    std::array<double, 2> range {};  ///< a rising pair within the domain
    double step = 0.0;               ///< 0 to 1000; 0 is continuous
    Comfort comfort;                 ///< within the domain
};

/** Reads a knob's four limit keys: the domain as a pair within outer, then the range and the
    comfort table within the domain (within outer when the domain failed), and the step in
    0 to 1000. Each part is stored as it is read; every fault goes to the binder's list. */
void readKnobLimits (Binder& binder, std::string_view domainKey, std::string_view rangeKey, std::string_view stepKey,
                     std::string_view comfortKey, const NumberBounds& outer, KnobLimits& out);
} // namespace vantrel::session::config
