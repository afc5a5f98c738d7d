#pragma once

#include "core/engine/MasterEngine.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The result notes of a finished master, in the order they are posted. */
struct MasterResultNotes
{
    static constexpr int capacity = 28;         ///< room for every note one master can have, 25 at most
    std::array<EngineMessage, capacity> messages {};
    std::uint8_t count = 0;

    /** Appends a note while there is room. */
    void add (const EngineMessage& message) noexcept;
};

/** The result notes of a finished master that went through a gain search, gathered before its
    engine goes: its landing (or its max mode's verdict), the wall's detail, what a curve's limiter
    took and how far a curve-4 master was held under its ceiling, the loudness without
    the quiet parts or the gap to the target, its cost readings, then always its damage and its
    loudness-range change. */
MasterResultNotes masterResultNotes (const MasterEngine& engine) noexcept;

/** The one note of a source delivered as it is: the curve-4 level rule's note when that rule
    decided the landing (627..629), else 456 (kept unchanged) or 457 (with its gain and ceiling). */
EngineMessage asIsDeliveryNote (const EnginePlan& plan) noexcept;
} // namespace vantrel::session
