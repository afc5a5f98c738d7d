#include "core/messages/MeasureReasonMessage.h"

#include "core/messages/MessageIds.h"
#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
std::uint16_t measureReasonMessageId (std::uint8_t reason) noexcept
{
    // "ready" and "pending" sit out of reason order in the catalogue.
    if (reason == 0)
        return messageId::measurementReady;
    if (reason == 1)
        return messageId::measurementPending;
    if (reason <= 9)
        return static_cast<std::uint16_t> (messageId::measurementReasons + reason);
    if (reason == 10)
        return messageId::sessionMemory;
    tuningTrap();
}
} // namespace vantrel::session
