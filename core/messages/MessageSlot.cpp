/*
 * Resets caller-owned arrays in place, assigning each element its empty value; with a count of 0
 * the pointer is not touched.
 */
#include "core/messages/MessageSlot.h"

namespace vantrel::session
{
void initMessages (EngineMessage* messages, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        messages[i] = makeMessage (1);
}

void initMessageSlots (MessageSlot* slots, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        slots[i] = MessageSlot {};
}
} // namespace vantrel::session
