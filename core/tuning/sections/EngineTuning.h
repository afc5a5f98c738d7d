#pragma once

#include "core/tuning/FrozenDoc.h"

#include <cstdint>

namespace vantrel::session
{
/** The engine's constant view of the built-in documents, the same for every session and thread. */
struct EngineTuning
{
    NodeRef targets;            ///< root of the targets document
    NodeRef tuning;             ///< root of the tuning document
    NodeRef bands;              ///< the `bands` table of the bands document
    std::uint16_t targetCount = 0;  ///< rows of the `targets` table
    std::uint16_t defaultRow = 0;   ///< row of the target named by `default`
};

/** The one constant EngineTuning, built from the compiled documents on first use. Never fails;
    a document this build does not hold yet leaves its reference invalid. */
const EngineTuning* engineTuning() noexcept;
} // namespace vantrel::session
