#pragma once

#include "core/messages/CrestState.h"
#include "core/messages/EngineMessage.h"
#include "core/messages/EventMessage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::session
{
// A master's messages sorted into eight fixed groups by id (0 landing outcome, 1 landing detail,
// 2 hints, 3 costs, 4 device actions, 5 vinyl and quiet input, 6 damage, 7 loudness range), their
// texts, the crest message and the English summary lines of the master's log.

/** Eight lists of a job's messages, each in the order received; a message whose id is in no
    group's list is in none. */
struct MessageGroups
{
    std::array<std::vector<StoredMessage>, 8> groups;
};

/** The ids of group `group` (0..7); empty for any other group. */
std::span<const std::uint16_t> groupIds (int group) noexcept;

/** Copies of the messages whose id is one of `ids`, in order. */
std::vector<StoredMessage> messagesWithIds (std::span<const StoredMessage> messages, std::span<const std::uint16_t> ids);

/** The messages sorted into the eight groups. */
MessageGroups groupMessages (std::span<const StoredMessage> messages);

/** Each message rendered in the current message language. */
std::vector<std::string> messageTexts (std::span<const StoredMessage> messages);

/** The texts of the messages with this id only, in the current message language. */
std::vector<std::string> messageTextsWithId (std::span<const StoredMessage> messages, std::uint16_t id);

/** Appends each message rendered in English. */
void appendEnglishTexts (std::vector<std::string>& texts, std::span<const StoredMessage> messages);

/** A master's crest record: its state (any state past `known` words as unavailable), the rate
    it was measured at and whether that was an extra check pass at the source's rate. */
struct CrestResult
{
    CrestState state = CrestState::pending;
    std::uint32_t rate = 0;          ///< Hz
    bool sourceRate = false;

    /** The crest is settled one way or the other: it is no longer pending. */
    bool known() const noexcept { return state != CrestState::pending; }
};

/** Message 19 while pending; 22 (or 18 at the source's rate) with the rate in Hz when known; 20
    (unavailable) for any other state. */
EngineMessage crestMessage (const CrestResult& crest) noexcept;

/** The English lines of the master's log: groups 0, 1 and 2, group 3 without message 27, groups
    4, 5 and 7, and group 6 last, only when the grade's status is not 0. */
std::vector<std::string> masterSummaryLines (std::uint8_t gradeStatus, const MessageGroups& groups);
} // namespace vantrel::session
