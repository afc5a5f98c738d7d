#include "core/analysis/MeasureReasonMessage.h"

#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
std::uint16_t measureReasonMessageId (std::uint8_t reason) noexcept
{
    // "ready" and "pending" sit out of reason order in the catalogue.
    if (reason == 0)
        return 401;
    if (reason == 1)
        return 400;
    if (reason <= 9)
        return static_cast<std::uint16_t> (400 + reason);
    if (reason == 10)
        return 303;
    tuningTrap();
}
} // namespace vantrel::session
