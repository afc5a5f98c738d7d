#pragma once

#include "core/analysis/Finding.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The message of one finding, tagged with its kind. A free slot holds kind 0 and message 1
    ("value") without arguments. */
struct FindingMessage
{
    FindingKind kind = FindingKind::clipping;
    EngineMessage message = makeMessage (1);
};

/** The messages of a source's findings: slots 0 .. count-1 in ascending kind order, without gaps
    for findings that give none. */
struct FindingMessages
{
    std::array<FindingMessage, findingKindCount> slots {};
    std::uint8_t count = 0;
};

/** A finding's message when it has one. */
struct OptionalFindingMessage
{
    EngineMessage message;
    bool present = false;
};

/** The messages of every finding of the block, in kind order. */
FindingMessages findingMessages (const Findings& findings) noexcept;

/** The catalogue message of one finding: none for an absent finding (or any state above found),
    437 "observationUnmeasured" naming the finding and its reason for one not graded, and the
    kind's own message, with the finding's numbers in their units, for a found one. A kind above
    16 that would have a message, or a finding not graded with a reason outside 1..13, is a
    broken build and stops the program. */
OptionalFindingMessage findingMessage (FindingKind kind, const Finding& finding) noexcept;

/** The term of the group "measurementReason" that names a reason 1..13 (82..91, then 144, 145
    and 150). Reason 0 and reasons above 13 stop the program. */
std::uint16_t measurementReasonTerm (std::uint8_t reason) noexcept;
} // namespace vantrel::session
