/*
 * Runs a finished master's results through the note builder for four delivery outcomes and checks
 * which crest note comes out and where it stands. Each case marks the delivery on a new engine,
 * turns the results into messages and scans them once, keeping the positions of the crest and
 * damage notes for the order check at the end.
 */
#include "core/engine/MasterEngine.h"
#include "core/messages/MessageIds.h"
#include "core/session/work/MasterFinish.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantrel::session;

namespace
{
bool isCrestNote (std::uint16_t id)
{
    return id == messageId::masterCrestPending || id == messageId::masterCrestSourceRate
           || id == messageId::masterCrestDelivered || id == messageId::masterCrestUnavailable;
}
} // namespace

TEST (CrestNote, AFinishedMasterTellsASettledCrestBeforeItsDamage)
{
    struct Case
    {
        const char* name;
        DeliveryStatus status;
        DeliveryReason reason;
        std::uint8_t rateDiffers;
        std::uint16_t note;      // 0: no crest note
    };
    const Case cases[] = {
        { "pending", DeliveryStatus::notMade, DeliveryReason::noFloorKnown, 0, 0 },
        { "no trace pass", DeliveryStatus::failed, DeliveryReason::noTracePass, 0, messageId::masterCrestUnavailable },
        { "measured at the delivered rate", DeliveryStatus::made, DeliveryReason::none, 0, messageId::masterCrestDelivered },
        { "measured at the source's rate", DeliveryStatus::made, DeliveryReason::none, 1, messageId::masterCrestSourceRate },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = std::make_unique<MasterEngine>();
        engine->results.delivery.mark (c.status, c.reason);
        engine->results.delivery.sourceRate = 44100;
        engine->results.delivery.rateDiffers = c.rateDiffers;
        const MasterResultNotes notes = masterResultNotes (*engine, LandingReport {}, engineResultOf (*engine));
        int crest = -1;
        int damage = -1;
        // Counted apart from the position, so that a second crest note fails the case instead of
        // only moving `crest`.
        int crestNotes = 0;
        for (int i = 0; i < notes.count; ++i)
        {
            const EngineMessage& m = notes.messages[static_cast<std::size_t> (i)];
            if (isCrestNote (m.id))
            {
                EXPECT_EQ (m.id, c.note);
                crest = i;
                ++crestNotes;
                if (m.id != messageId::masterCrestUnavailable)
                {
                    // An assertion, so that the argument is read only when there is exactly one;
                    // it must be the 44100 set above. The unavailable note is left out of this
                    // check.
                    ASSERT_EQ (m.count, 1);
                    EXPECT_EQ (m.arguments[0].number, 44100.0);
                }
            }
            if (m.id >= messageId::masterDamage && m.id <= messageId::masterDamageUnmeasured)
                damage = i;
        }
        EXPECT_EQ (crestNotes, c.note != 0 ? 1 : 0);
        // A missing damage note leaves -1 and fails here, so even the pending case, which has no
        // crest note, must post one.
        ASSERT_GE (damage, 0);
        if (c.note != 0)
            EXPECT_LT (crest, damage);
    }
}
