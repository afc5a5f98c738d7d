/*
 * Sorts a master's stored messages by id into eight groups and turns them into text, either in the
 * current message language or in fixed English for the log. groupMessages runs one id filter per
 * group, and masterSummaryLines then walks the filled groups in its own order. Every text here
 * goes through one helper that unpacks a stored message before translating it. The crest message
 * is built apart from the groups, straight from a CrestResult.
 */
#include "core/messages/MasterMessages.h"

#include "core/messages/MessageIds.h"
#include "core/messages/MessageTexts.h"

#include <algorithm>

namespace vantrel::session
{
namespace
{
// The order of ids within a table has no effect on any output, because the filter walks the
// messages and only asks whether the id is present. Keep an id in one table only: a message is
// copied into each group whose table holds its id, so a second entry would print it twice.
constexpr std::uint16_t group0[] { messageId::masterLandingSolved, messageId::masterLandingUnreachable, messageId::masterLandingPassLimit, messageId::masterLandingBetween, messageId::masterLandingFailed, messageId::masterPeaksAboveCeiling, messageId::masterLandingMiss, messageId::masterLandingAbove, messageId::masterLandingBudget, messageId::masterLandingGate, messageId::masterLandingOverBudget, messageId::masterMaxBudget, messageId::masterMaxGuard, messageId::masterMaxGuardUnmet, messageId::masterMaxCeiling, messageId::masterMaxPasses, messageId::masterMaxTruePeak, messageId::masterMaxUnguarded, messageId::masterMaxOverBudget, messageId::masterMaxFloor, messageId::masterLandingWall, messageId::sourceMasterLouder, messageId::sourceDeliveryAsIs, messageId::sourceDeliveryPeaksOnly, messageId::rule4AsIs, messageId::rule4AsIsPeaks, messageId::rule4AsIsPeaksGain, messageId::rule4AsIsTooHot, messageId::rule4Quiet, messageId::rule4QuietHeld };
// Holds detail lines whose outcomes are in group 0. For example, masterMaxFloor (616) is there and
// masterMaxFloorDetail (617) is here, so the log prints the outcome first even if the detail was
// received first.
constexpr std::uint16_t group1[] { messageId::masterMaxFloorDetail, messageId::masterLandingWallDetail, messageId::masterCurveLimiter, messageId::masterCurveLimiterCeiling, messageId::masterCurveLimiterMissed };
constexpr std::uint16_t group2[] { messageId::masterHintSubBass, messageId::masterHintPeaks, messageId::masterHintDark, messageId::masterHintDemand, messageId::masterHintGainRange, messageId::masterHintTruePeak };
constexpr std::uint16_t group3[] { messageId::masterCostShape, messageId::masterCostCrest, messageId::masterCostPumping, messageId::masterCostK2Deferred, messageId::masterCostUnavailable };
constexpr std::uint16_t group4[] { messageId::masterGlue, messageId::masterSaturation };
constexpr std::uint16_t group5[] { messageId::masterVinylReady, messageId::masterVinylDeparts, messageId::masterVinylChecked, messageId::masterVinylUncheckable, messageId::masterQuietInput, messageId::masterVinylNoFold, messageId::masterVinylFoldDeparts, messageId::masterVinylNoHighPass, messageId::masterVinylHighPassDeparts, messageId::masterVinylCeilingDeparts, messageId::masterVinylNeedlesDeparts };
constexpr std::uint16_t group6[] { messageId::masterDamage, messageId::masterDamageInaudible, messageId::masterDamageUnmeasured };
constexpr std::uint16_t group7[] { messageId::masterLraChange, messageId::masterLraUnmeasured };

// The position in this array is the group number used by groupIds, groupMessages and
// masterSummaryLines, so reordering it changes what each of them returns. Its length must match
// MessageGroups::groups, as groupMessages indexes both with the same counter.
constexpr std::array<std::span<const std::uint16_t>, 8> groupLists {
    std::span<const std::uint16_t> (group0), std::span<const std::uint16_t> (group1),
    std::span<const std::uint16_t> (group2), std::span<const std::uint16_t> (group3),
    std::span<const std::uint16_t> (group4), std::span<const std::uint16_t> (group5),
    std::span<const std::uint16_t> (group6), std::span<const std::uint16_t> (group7),
};

std::uint16_t idOf (const StoredMessage& m) noexcept
{
    return m.message.id;
}

std::string rendered (const StoredMessage& m, bool english)
{
    EngineMessage unpacked;
    unpackEventMessage (m, unpacked);
    return english ? translateEnglish (unpacked) : translateMessage (unpacked);
}
} // namespace

std::span<const std::uint16_t> groupIds (int group) noexcept
{
    // The negative test comes before the cast below, which would turn -1 into a huge index.
    if (group < 0 || group >= static_cast<int> (groupLists.size()))
        return {};
    return groupLists[static_cast<std::size_t> (group)];
}

std::vector<StoredMessage> messagesWithIds (std::span<const StoredMessage> messages, std::span<const std::uint16_t> ids)
{
    std::vector<StoredMessage> kept;
    // The outer loop runs over the messages, so the order received survives and repeated messages
    // are all kept. An empty id list keeps nothing.
    for (const StoredMessage& m : messages)
        if (std::find (ids.begin(), ids.end(), idOf (m)) != ids.end())
            kept.push_back (m);
    return kept;
}

MessageGroups groupMessages (std::span<const StoredMessage> messages)
{
    MessageGroups g;
    for (std::size_t i = 0; i < g.groups.size(); ++i)
        g.groups[i] = messagesWithIds (messages, groupLists[i]);
    return g;
}

std::vector<std::string> messageTexts (std::span<const StoredMessage> messages)
{
    std::vector<std::string> texts;
    for (const StoredMessage& m : messages)
        texts.push_back (rendered (m, false));
    return texts;
}

std::vector<std::string> messageTextsWithId (std::span<const StoredMessage> messages, std::uint16_t id)
{
    std::vector<std::string> texts;
    // The id is compared before rendering, so messages with other ids are never unpacked or
    // translated.
    for (const StoredMessage& m : messages)
        if (idOf (m) == id)
            texts.push_back (rendered (m, false));
    return texts;
}

void appendEnglishTexts (std::vector<std::string>& texts, std::span<const StoredMessage> messages)
{
    for (const StoredMessage& m : messages)
        texts.push_back (rendered (m, true));
}

EngineMessage crestMessage (const CrestResult& crest) noexcept
{
    if (crest.state == CrestState::pending)
        return makeMessage (messageId::masterCrestPending);
    // With pending handled above, this catches every state but known, so the rate is read only
    // when it was measured.
    if (crest.state != CrestState::known)
        return makeMessage (messageId::masterCrestUnavailable);
    return makeMessage1 (crest.sourceRate ? messageId::masterCrestSourceRate : messageId::masterCrestDelivered,
                         numberArg (static_cast<double> (crest.rate), MessageUnit::hz, 0));
}

std::vector<std::string> masterSummaryLines (std::uint8_t gradeStatus, const MessageGroups& groups)
{
    std::vector<std::string> lines;
    // Appending, rather than returning a new list, lets the groups run on in one list of lines.
    for (int g : { 0, 1, 2 })
        appendEnglishTexts (lines, groups.groups[static_cast<std::size_t> (g)]);
    // Filtered here and not in groupMessages, so group 3 itself still holds the deferred message
    // for other readers.
    for (const StoredMessage& m : groups.groups[3])
        if (idOf (m) != messageId::masterCostK2Deferred)
            lines.push_back (rendered (m, true));
    // Group 6 is passed over here because it depends on the grade and closes the log.
    for (int g : { 4, 5, 7 })
        appendEnglishTexts (lines, groups.groups[static_cast<std::size_t> (g)]);
    if (gradeStatus != 0)
        appendEnglishTexts (lines, groups.groups[6]);
    return lines;
}
} // namespace vantrel::session
