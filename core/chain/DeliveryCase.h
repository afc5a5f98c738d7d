#pragma once

#include <cstdint>

namespace vantrel::session
{
/** How a source that needs no mastering is delivered: the case of a landing plan, and of an
    already mastered source's delivery. The master plan carries its number. */
enum class DeliveryCase : std::uint8_t
{
    none = 0,   ///< nothing planned: the source is mastered
    asIs = 1,   ///< delivered without a change of level
    changed = 2 ///< brought under the ceiling by a gain and/or a limiter push on the peaks
};
} // namespace vantrel::session
