/*
 * Checks how a session stores events and judges memory requests. Events enter through postEvent,
 * which numbers them in list order, merges progress for the same item and counts what finds no
 * room; the tests read them back through events(). The message tests pack texts into a slot, and
 * the budget test changes the limits between calls of checkMemoryBudget on one session.
 */
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::session;

namespace
{
SessionEvent progressOf (std::uint32_t item, WorkPhase phase)
{
    SessionEvent e;
    e.itemId = item;
    e.kind = EventKind::progress;
    e.status.phase = phase;
    return e;
}
} // namespace

TEST (SessionEvent, DefaultsMarkTheEmptyMessagesAndReasons)
{
    const SessionEvent e;
    EXPECT_EQ (e.note.message.id, 1);
    EXPECT_EQ (e.failure.message.id, 1);
    EXPECT_EQ (e.failureClass, 1);
    EXPECT_EQ (e.itemReason, MeasureReason::pending);
    EXPECT_EQ (e.deliveryReason, MeasureReason::pending);
}

TEST (SessionEvent, SetMessagePacksTextsAndRefusesWhatDoesNotFit)
{
    const std::string name = "Track one";
    EventMessage slot;
    MessageArg text;
    text.kind = ArgKind::text;
    text.text = name;
    ASSERT_TRUE (SessionEvent::setMessage (slot, makeMessage2 (413, integerArg (3), text)));
    EXPECT_EQ (slot.message.id, 413);
    // The slot keeps the characters in texts and their count in textLengths, so the argument's own
    // view is emptied and does not point at the caller's string.
    EXPECT_TRUE (slot.message.arguments[1].text.empty());
    EXPECT_EQ (slot.textLengths[1], name.size());
    EXPECT_EQ (std::string (slot.texts.data(), name.size()), name);

    // The two texts need 400 characters together. A refusal must leave the slot as it was, hence
    // the id is still 413 afterwards.
    const std::string big (200, 'x');
    MessageArg long1 = text, long2 = text;
    long1.text = big;
    long2.text = big;
    EXPECT_FALSE (SessionEvent::setMessage (slot, makeMessage2 (500, long1, long2)));
    EXPECT_EQ (slot.message.id, 413);

    EngineMessage tooMany = makeMessage (7);
    tooMany.count = 7;
    EXPECT_FALSE (SessionEvent::setMessage (slot, tooMany));
}

TEST (Session, KeepsOneUnfinishedProgressEventPerItem)
{
    Session s;
    SessionEvent other;
    other.itemId = 9;
    other.kind = EventKind::note;
    s.postEvent (progressOf (5, WorkPhase::rendering));
    s.postEvent (other);
    // The earlier progress event of item 5 is removed and the new one appended, so it now stands
    // behind the note with the next sequence number.
    s.postEvent (progressOf (5, WorkPhase::rendering));
    ASSERT_EQ (s.eventCount(), 2u);
    EXPECT_EQ (s.events()[0].kind, EventKind::note);
    EXPECT_EQ (s.events()[1].itemId, 5u);
    EXPECT_EQ (s.events()[1].sequence, s.events()[0].sequence + 1);
}

TEST (Session, AFinishedProgressEventIsReplacedOnlyByAnotherFinishedOne)
{
    Session s;
    s.postEvent (progressOf (5, WorkPhase::done));
    s.postEvent (progressOf (5, WorkPhase::rendering));
    EXPECT_EQ (s.eventCount(), 2u);
    // This done event replaces the one at index 0. The rendering event moves down to index 0 and
    // the new event goes to the end.
    s.postEvent (progressOf (5, WorkPhase::done));
    ASSERT_EQ (s.eventCount(), 2u);
    EXPECT_EQ (s.events()[0].status.phase, WorkPhase::rendering);
    EXPECT_EQ (s.events()[1].status.phase, WorkPhase::done);
}

TEST (Session, APostBeyondTheListIsDroppedNotStored)
{
    Session s;
    SessionEvent note;
    note.kind = EventKind::note;
    for (std::uint32_t i = 0; i < sessionEventCapacity + 3; ++i)
        s.postEvent (note);
    EXPECT_EQ (s.eventCount(), sessionEventCapacity);
    EXPECT_EQ (s.eventsDropped, 3u);
    s.clearEvents();
    EXPECT_EQ (s.eventCount(), 0u);
}

TEST (Session, MemoryBudgetAcceptsWhatFitsAndRefusesTheRest)
{
    Session s;
    const auto inUse = static_cast<std::uint64_t> (s.memoryInUse());
    RequestVerdict ask;
    ask.extraMemory = 1000;
    ask.work = 10;
    EXPECT_EQ (s.checkMemoryBudget (ask), ask);

    // One byte too few: the request needs inUse + 1000. The refused verdict keeps its extraMemory
    // and reports the whole need in memoryNeeded.
    s.limits.memoryLimitBytes = inUse + 999;
    const RequestVerdict over = s.checkMemoryBudget (ask);
    EXPECT_EQ (over.status, refusedStatus (rejectedMemory));
    EXPECT_EQ (over.extraMemory, 1000u);
    EXPECT_EQ (over.memoryNeeded, static_cast<double> (inUse + 1000));

    s.limits = {};
    // Work beyond its limit, here 10 against 9, is answered with the memory refusal too.
    s.limits.workLimit = 9;
    EXPECT_EQ (s.checkMemoryBudget (ask).status, refusedStatus (rejectedMemory));

    RequestVerdict huge;
    huge.extraMemory = std::uint64_t { 1 } << 53;
    const RequestVerdict overflow = s.checkMemoryBudget (huge);
    EXPECT_EQ (overflow.status, refusedStatus (rejectedTooLong));
    EXPECT_EQ (overflow.extraMemory, 0u);

    // The work limit of 9 still holds here, yet work of 2^30 passes because this request leaves
    // extraMemory at its default.
    RequestVerdict nothing;
    nothing.work = 1u << 30;
    EXPECT_EQ (s.checkMemoryBudget (nothing), nothing);
}
