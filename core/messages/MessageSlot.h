#pragma once

#include "core/messages/EngineMessage.h"

#include <cstddef>
#include <cstdint>

namespace vantrel::session
{
/** An optional message as records keep it: a present flag and the message. */
struct MessageSlot
{
    std::uint8_t present = 0;
    EngineMessage message = makeMessage (1);
};

/** Fills `count` messages with the empty message: id 1 ("value"), six empty arguments, count 0. */
void initMessages (EngineMessage* messages, std::size_t count) noexcept;

/** Frees `count` slots: flag 0 and the empty message. */
void initMessageSlots (MessageSlot* slots, std::size_t count) noexcept;
} // namespace vantrel::session
