/*
 * Checks the bookkeeping a session does for its masters: the list of status slots, the reset of
 * master state, the starting figures of a delivery and the status copied into events. The slot
 * tests fill the list through setMasterStatus and compare the ids in slot order, because both
 * dropping and evicting go by position. Most state is set by hand, so no master is run here. The
 * last test covers the source name's share of the memory figure.
 */
#include "core/session/BuildIdentity.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel::session;

namespace
{
// Reads only the slots below statusSlotCount, so a stale entry behind the count does not show
// here; tests that care look at statusSlots directly.
std::vector<std::uint32_t> slotIds (const Session& s)
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < s.statusSlotCount; ++i)
        ids.push_back (s.statusSlots[i].id);
    return ids;
}
} // namespace

TEST (MasterStatusSlots, SetUpdatesOrAppendsAndDropMovesLaterSlotsDown)
{
    Session s;
    s.setMasterStatus (0, MasterSlotStatus::begun); // id 0 names no master
    EXPECT_EQ (s.statusSlotCount, 0u);
    s.setMasterStatus (5, MasterSlotStatus::queued);
    s.setMasterStatus (6, MasterSlotStatus::begun);
    // A known id is updated where it stands: 5 stays ahead of 6 and no third slot appears.
    s.setMasterStatus (5, MasterSlotStatus::cancelledWaiting);
    ASSERT_EQ (slotIds (s), (std::vector<std::uint32_t> { 5, 6 }));
    EXPECT_EQ (s.statusSlots[0].status, MasterSlotStatus::cancelledWaiting);

    s.dropMasterStatus (5);
    EXPECT_EQ (slotIds (s), (std::vector<std::uint32_t> { 6 }));
    EXPECT_EQ (s.statusSlots[1].id, 0u); // the freed slot is cleared
    s.dropMasterStatus (42);
    EXPECT_EQ (s.statusSlotCount, 1u);
}

TEST (MasterStatusSlots, SeventeenthSlotEvictsTheFirstFinishedElseTheFirst)
{
    struct Case
    {
        std::uint32_t finishedId; // 0: every master is queued or begun
        std::uint32_t evicted;
    };
    // With nothing finished the first slot goes; otherwise the finished one does, even when it is
    // the last of the sixteen.
    for (const Case c : { Case { 0, 1 }, Case { 4, 4 }, Case { 16, 16 } })
    {
        Session s;
        for (std::uint32_t id = 1; id <= 16; ++id)
            s.setMasterStatus (id, id == c.finishedId ? MasterSlotStatus::finished : id % 2 == 0 ? MasterSlotStatus::queued : MasterSlotStatus::begun);
        s.setMasterStatus (17, MasterSlotStatus::queued);
        ASSERT_EQ (s.statusSlotCount, 16u);
        std::vector<std::uint32_t> expected;
        // The survivors keep their order and close the gap, so master 17 lands in the last slot,
        // index 15.
        for (std::uint32_t id = 1; id <= 17; ++id)
            if (id != c.evicted)
                expected.push_back (id);
        EXPECT_EQ (slotIds (s), expected) << c.finishedId;
        EXPECT_EQ (s.statusSlots[15].status, MasterSlotStatus::queued);
    }
}

TEST (MasterStatusSlots, ClearMastersForgetsEveryMasterAndDelivery)
{
    Session s;
    s.setMasterStatus (3, MasterSlotStatus::begun);
    s.masterActive = 1;
    s.activeMasterId = 3;
    s.masterStatus.phase = WorkPhase::rendering;
    s.queuedMasterCount = 2;
    s.masterCount = 4;
    s.deliveryCount = 1;
    s.clearMasters();
    EXPECT_EQ (s.masterActive, 0);
    EXPECT_EQ (s.activeMasterId, 0u);
    EXPECT_EQ (s.masterStatus.phase, WorkPhase::none);
    EXPECT_EQ (s.queuedMasterCount, 0u);
    EXPECT_EQ (s.statusSlotCount, 0u);
    EXPECT_EQ (s.statusSlots[0].id, 0u);
    EXPECT_EQ (s.masterCount, 0u);
    EXPECT_EQ (s.deliveryCount, 0u);
    EXPECT_EQ (s.masterRun (0), nullptr);
}

TEST (MasterStatusSlots, NothingIsQueuedWithoutAQueue)
{
    Session s;
    // A slot that says queued is not enough: isQueuedMaster goes by the queue, and this session
    // has none.
    s.setMasterStatus (8, MasterSlotStatus::queued);
    EXPECT_FALSE (s.isQueuedMaster (8));
    EXPECT_FALSE (s.isQueuedMaster (0));
    s.dropQueuedMaster (8);
    EXPECT_EQ (s.queuedMasterCount, 0u);
    // An id that is not found gives deliveryCount, one past the last valid index, so callers must
    // compare before indexing.
    EXPECT_EQ (s.deliveryIndex (8), s.deliveryCount);
}

TEST (DeliveryStatus, StartsGradingWithTheIdentityAndTwoUnitsPerBlock)
{
    struct Case
    {
        std::uint64_t frames;
        std::uint32_t units;
    };
    // The total is 20 units plus 2 for each block of 1024 frames, a begun block counting as whole:
    // 1025 frames make 2 blocks and 24 units. With 2147483637 blocks the sum is 4294967294, which
    // still fits 32 bits; one block more would reach 2^32 and is held at 0xFFFFFFFF. The largest
    // frame count shows that rounding up to whole blocks must not wrap.
    const Case cases[] = { { 0, 20 },          { 1, 22 },           { 1024, 22 },
                           { 1025, 24 },       { 2147483637ull * 1024, 0xFFFFFFFEu },
                           { 2147483638ull * 1024, 0xFFFFFFFFu }, { ~std::uint64_t { 0 }, 0xFFFFFFFFu } };
    Session s;
    for (const Case& c : cases)
    {
        s.frames = c.frames;
        const WorkStatus status = deliveryStatusStart (s);
        EXPECT_EQ (status.phase, WorkPhase::grading);
        EXPECT_EQ (status.stamp, coreBuildIdentity().first);
        EXPECT_EQ (status.unitsDone, 0u);
        EXPECT_EQ (status.unitsTotal, c.units) << c.frames;
        EXPECT_EQ (status.hasDetail, 0);
    }
}

TEST (SessionEvent, NonProgressEventsOfTheActiveMasterCarryItsStatus)
{
    Session s;
    s.activeMasterId = 4;
    s.masterStatus.phase = WorkPhase::rendering;
    s.masterStatus.unitsDone = 12;
    s.masterStatus.unitsTotal = 40;
    SessionEvent note;
    note.kind = EventKind::note;
    note.itemId = 4;
    s.postEvent (note);
    // Item 5 is not the active master, so its event keeps the empty status although a master is
    // rendering.
    note.itemId = 5;
    s.postEvent (note);
    ASSERT_EQ (s.eventCount(), 2u);
    EXPECT_EQ (s.events()[0].phase, WorkPhase::rendering);
    EXPECT_EQ (s.events()[0].unitsDone, 12u);
    EXPECT_EQ (s.events()[0].unitsTotal, 40u);
    EXPECT_EQ (s.events()[1].phase, WorkPhase::none);
    EXPECT_EQ (s.events()[1].unitsTotal, 0u);

    // A copy that carries a master's status and a sequence number must come back from init with
    // the defaults, or old values would leak into the next event.
    SessionEvent reused = s.events()[0];
    SessionEvent::init (reused);
    EXPECT_EQ (reused.sequence, 0u);
    EXPECT_EQ (reused.kind, EventKind::progress);
    EXPECT_EQ (reused.failureClass, 1);
    EXPECT_EQ (reused.note.message.id, 1);
}

TEST (Session, MemoryInUseCountsTheSourceName)
{
    Session s;
    const double before = s.memoryInUse();
    s.sourceName.assign (100, 'a');
    // The comparison is exact: 100 characters add 100 bytes, and spare room reserved by the string
    // would break it.
    EXPECT_EQ (s.memoryInUse(), before + 100.0);
}
