/*
 * Compares the share a stage took with the share it was asked and picks one stop code for the
 * outcome.
 */
#include "core/engine/ShareVerdict.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
/** How close a share taken must come to the share asked to count as reached. */
constexpr double reachedWithin = 0.005;
} // namespace

DeviceShare shareVerdict (double scale, double total, double share, double achieved, bool ran,
                          std::optional<double> setting, std::uint8_t kind) noexcept
{
    DeviceShare d;
    if (! std::isnan (share))
        d.asked = scale * std::clamp (share, 0.0, 1.0);
    // Without a positive total the share taken stays absent, which avoids a division by zero.
    if (total > 0.0)
        d.took = achieved / total;
    d.gain = achieved;
    d.setting = setting;
    d.stop = 9;

    const bool wish = d.asked.has_value() && std::isfinite (*d.asked) && *d.asked > 0.0;
    const bool set = setting.has_value() && std::isfinite (*setting);
    // The order decides: a reached share returns 0 even with its mix at 100 %, so the setting is
    // blamed only for a shortfall. Asked 0.3, a share of 0.296 passes, since the limit is 0.295.
    if (! wish)
        d.stop = 9;
    else if (! ran)
        d.stop = 6;
    else if (! d.took.has_value() || ! std::isfinite (*d.took))
        d.stop = 9;
    else if (*d.took >= *d.asked - reachedWithin)
        d.stop = 0;
    else if (kind == mixedShare && set && *setting >= 1.0)
        d.stop = 1;
    else if (kind == mixedShare && set && *setting <= 0.0)
        d.stop = 2;
    else if (kind == peakCutShare && set && *setting <= 0.0)
        d.stop = 4;
    else
        d.stop = 7;
    return d;
}
} // namespace vantrel::session
