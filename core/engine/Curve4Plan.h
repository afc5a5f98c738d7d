#pragma once

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What the plan of a curve-4 master fixes for the searches that make it again at other levels:
    whether it lands by the curve-4 rule, where its curve starts (the gain that takes the source's
    peaks to the limiter's ceiling, added to the source's loudness), the saturation drive its
    approach renders with (NaN when it renders none), the loudness it is planned to deliver and
    whether the caller fixed the drive. */
struct Curve4Plan
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    std::uint8_t rule = 0;
    double startOffsetDb = nan;
    double driveDb = nan;
    double deliveredLufs = nan;
    std::uint8_t fixedDrive = 0;
};
} // namespace vantrel::session
