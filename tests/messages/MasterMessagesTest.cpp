/*
 * Checks how stored messages are sorted into eight groups by id and how the groups become summary
 * lines or translated texts. groupMessages keeps the received order inside a group and drops ids
 * that belong to none; masterSummaryLines then walks the groups in its own order and writes
 * English whatever language is set. The crest messages and the packed form of a message are
 * checked on their own. Tests that switch the language rely on the fixture to set English again.
 */
#include "core/messages/MasterMessages.h"

#include "core/messages/MessageIds.h"
#include "core/messages/MessageLanguage.h"
#include "core/messages/MessageRow.h"
#include "core/messages/MessageTexts.h"
#include "support/MasterMessageSamples.h"

#include <gtest/gtest.h>

#include <set>

using namespace vantrel::session;
using samples::stored;
using samples::storedAll;

namespace
{
// The groups' ids as the catalogue's keys, written out independently of the code's table.
const std::vector<std::vector<std::string>> groupKeys {
    { "masterLandingSolved", "masterLandingUnreachable", "masterLandingPassLimit", "masterLandingBetween",
      "masterLandingFailed", "masterPeaksAboveCeiling", "masterLandingMiss", "masterLandingAbove",
      "masterLandingBudget", "masterLandingGate", "masterLandingOverBudget", "masterMaxBudget", "masterMaxGuard",
      "masterMaxGuardUnmet", "masterMaxCeiling", "masterMaxPasses", "masterMaxTruePeak", "masterMaxUnguarded",
      "masterMaxOverBudget", "masterMaxFloor", "masterLandingWall", "sourceMasterLouder", "sourceDeliveryAsIs",
      "sourceDeliveryPeaksOnly", "rule4AsIs", "rule4AsIsPeaks", "rule4AsIsPeaksGain", "rule4AsIsTooHot",
      "rule4Quiet", "rule4QuietHeld" },
    { "masterMaxFloorDetail", "masterLandingWallDetail", "masterCurveLimiter", "masterCurveLimiterCeiling",
      "masterCurveLimiterMissed" },
    { "masterHintSubBass", "masterHintPeaks", "masterHintDark", "masterHintDemand", "masterHintGainRange",
      "masterHintTruePeak" },
    { "masterCostShape", "masterCostCrest", "masterCostPumping", "masterCostK2Deferred", "masterCostUnavailable" },
    { "masterGlue", "masterSaturation" },
    { "masterVinylReady", "masterVinylDeparts", "masterVinylChecked", "masterVinylUncheckable", "masterQuietInput",
      "masterVinylNoFold", "masterVinylFoldDeparts", "masterVinylNoHighPass", "masterVinylHighPassDeparts",
      "masterVinylCeilingDeparts", "masterVinylNeedlesDeparts" },
    { "masterDamage", "masterDamageInaudible", "masterDamageUnmeasured" },
    { "masterLraChange", "masterLraUnmeasured" },
};

// Expected English wording, taken through the same pack and unpack steps as real messages; m is
// the storage that unpackEventMessage fills.
std::string english (std::uint16_t id)
{
    EngineMessage m;
    return translateEnglish (unpackEventMessage (stored (id), m));
}

class MasterMessagesTest : public ::testing::Test
{
protected:
    void TearDown() override { setMessageLanguage ("en"); }
};
} // namespace

TEST_F (MasterMessagesTest, TheEightGroupsHoldExactlyTheirIds)
{
    // One message of every catalogue row goes in, so an id that wrongly lands in a group is found
    // as well as one that is left out.
    std::vector<StoredMessage> every;
    for (const MessageRow& row : messageRows())
        every.push_back (stored (row.id));
    const MessageGroups g = groupMessages (every);
    for (std::size_t group = 0; group < groupKeys.size(); ++group)
    {
        std::set<std::string> keys;
        for (const StoredMessage& m : g.groups[group])
            keys.insert (std::string (findMessageRow (m.message.id)->key));
        // The set catches a wrong key and the size below catches a repeated one, which the set
        // alone would hide.
        EXPECT_EQ (keys, std::set<std::string> (groupKeys[group].begin(), groupKeys[group].end())) << group;
        EXPECT_EQ (g.groups[group].size(), groupKeys[group].size()) << group;
        EXPECT_EQ (groupIds (static_cast<int> (group)).size(), groupKeys[group].size());
    }
    // Groups run from 0 to 7; an index outside that range gives an empty list.
    EXPECT_TRUE (groupIds (8).empty());
    EXPECT_TRUE (groupIds (-1).empty());
}

TEST_F (MasterMessagesTest, GroupsKeepTheOrderReceivedAndDropOtherIds)
{
    // masterLandingReached and masterCostSection belong to no group and disappear. masterGlue is
    // given twice and stays twice, so grouping does not remove repeats.
    const std::vector<StoredMessage> list = storedAll ({ messageId::masterGlue, messageId::masterLandingReached,
                                                         messageId::masterSaturation, messageId::masterCostSection,
                                                         messageId::masterGlue });
    const MessageGroups g = groupMessages (list);
    ASSERT_EQ (g.groups[4].size(), 3u);
    EXPECT_EQ (g.groups[4][0].message.id, messageId::masterGlue);
    EXPECT_EQ (g.groups[4][1].message.id, messageId::masterSaturation);
    EXPECT_EQ (g.groups[4][2].message.id, messageId::masterGlue);
    std::size_t grouped = 0;
    for (const auto& group : g.groups)
        grouped += group.size();
    EXPECT_EQ (grouped, 3u);
    EXPECT_EQ (masterSummaryLines (1, g).size(), 3u);
    EXPECT_TRUE (groupMessages ({}).groups[0].empty());
}

TEST_F (MasterMessagesTest, SummaryLinesTakeTheGroupsInOrder)
{
    // The list runs roughly backwards, so the expected order can come only from the groups.
    const std::vector<StoredMessage> list = storedAll ({
        messageId::masterDamageInaudible, messageId::masterLraUnmeasured, messageId::masterVinylReady,
        messageId::masterGlue, messageId::masterCostK2Deferred, messageId::masterCostUnavailable,
        messageId::masterHintPeaks, messageId::masterMaxFloorDetail, messageId::masterLandingSolved });
    const MessageGroups g = groupMessages (list);
    const std::vector<std::string> graded = masterSummaryLines (1, g);
    // The lines follow groups 0 to 5, then the loudness range (group 7) and the damage (group 6)
    // at the end. masterCostK2Deferred is in group 3 but is left out of the summary.
    EXPECT_EQ (graded, (std::vector<std::string> {
        english (messageId::masterLandingSolved), english (messageId::masterMaxFloorDetail),
        english (messageId::masterHintPeaks), english (messageId::masterCostUnavailable),
        english (messageId::masterGlue), english (messageId::masterVinylReady),
        english (messageId::masterLraUnmeasured), english (messageId::masterDamageInaudible) }));

    std::vector<std::string> ungraded = graded;
    ungraded.pop_back();
    // The first argument decides about damage: with 0 the last line goes and the rest stays the
    // same.
    EXPECT_EQ (masterSummaryLines (0, g), ungraded);

    const MessageGroups onlyDeferred = groupMessages (storedAll ({ messageId::masterCostK2Deferred }));
    EXPECT_TRUE (masterSummaryLines (1, onlyDeferred).empty());
}

TEST_F (MasterMessagesTest, SummaryLinesAreEnglishAndTextsFollowTheLanguage)
{
    const MessageGroups g = groupMessages (storedAll ({ messageId::masterCostUnavailable, messageId::masterCostShape }));
    ASSERT_TRUE (setMessageLanguage ("de"));
    EXPECT_EQ (masterSummaryLines (0, g)[0], "These readings were not measured for this master.");
    // The same group gives German here and English in the line above: messageTexts follows the set
    // language, the summary does not.
    EXPECT_EQ (messageTexts (g.groups[3])[0], "Diese Messwerte wurden für dieses Master nicht erhoben.");
    EXPECT_EQ (messageTextsWithId (g.groups[3], messageId::masterCostShape).size(), 1u);
    // Starts with an entry in the list to show that the texts are appended behind it and nothing
    // is cleared.
    std::vector<std::string> englishTexts { "first" };
    appendEnglishTexts (englishTexts, g.groups[3]);
    EXPECT_EQ (englishTexts[1], "These readings were not measured for this master.");
}

TEST_F (MasterMessagesTest, CrestMessageByState)
{
    // The state is looked at first. Only a known crest uses the flag, which chooses between 18 and
    // 22.
    EXPECT_EQ (crestMessage ({ CrestState::pending, 44100, true }).id, 19);
    EXPECT_EQ (crestMessage ({ CrestState::unavailable, 44100, false }).id, 20);
    // A value outside the enumeration gets the same message as unavailable, so a bad state still
    // has a text.
    EXPECT_EQ (crestMessage ({ static_cast<CrestState> (255), 0, false }).id, 20);
    EXPECT_EQ (crestMessage ({ CrestState::known, 44100, true }).id, 18);
    const EngineMessage delivered = crestMessage ({ CrestState::known, 44100, false });
    EXPECT_EQ (delivered.id, 22);
    EXPECT_EQ (translateEnglish (delivered), "Impact measured on the delivered master at 44,100\xC2\xA0Hz.");
    EXPECT_FALSE (CrestResult {}.known());
    // known() covers more than CrestState::known: a stopped measurement counts as well, a
    // default-constructed result does not.
    EXPECT_TRUE ((CrestResult { CrestState::stopped, 0, false }).known());
}

TEST_F (MasterMessagesTest, TextArgumentsSurviveTheStoredForm)
{
    EngineMessage m = makeMessage (messageId::masterGlue);
    MessageArg text;
    text.kind = ArgKind::text;
    text.text = "abc";
    m.arguments[0] = text;
    m.count = 1;
    StoredMessage s;
    ASSERT_TRUE (packEventMessage (s, m));
    EngineMessage back;
    EXPECT_EQ (unpackEventMessage (s, back).arguments[0].text, "abc");
    // The unpacked characters lie at another address than the original ones, so the text was
    // copied and does not lean on the sender's buffer.
    EXPECT_NE (static_cast<const void*> (back.arguments[0].text.data()), static_cast<const void*> (text.text.data()));
}
