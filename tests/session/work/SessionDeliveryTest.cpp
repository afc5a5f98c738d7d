/*
 * Drives a Session through requests and counted run steps, and checks what happens to a master
 * once it has finished. Two things can follow: a delivery render that measures the master and
 * fills its crest rows, and a grading that a deliver request puts in a queue. The tests build an
 * analysed session, finish a master, then read the outcome both from the events and from the
 * session's own records. Requests take effect inside apply, while renders and gradings advance
 * only through run. A freshly finished master may still have its delivery render under way, so
 * tests that need the next step to be a grading settle that first.
 */
#include "core/messages/MessageIds.h"
#include "core/numeric/ResamplerPlan.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/EngineHolder.h"
#include "core/session/GradingHolder.h"
#include "core/session/MasterRun.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace worksources;

namespace
{
/** A session holding `seconds` of music-like material at `rate`, analysed for `target`. */
std::unique_ptr<Session> analysedFor (const char* target, double seconds = 8.0, std::uint32_t rate = 48000)
{
    // The order is load, target, run, because the analysis is made for the chosen target. The
    // checks are EXPECT and not ASSERT since a fatal GoogleTest assertion cannot be used in a
    // function that returns a value; after a failure the session is still handed back.
    auto s = std::make_unique<Session>();
    Source source = musicLike (seconds, rate);
    EXPECT_EQ (s->apply (loadRequest (source)).code, notRejected);
    SessionRequest t = idRequest (RequestKind::setTarget);
    t.targetKey = target;
    EXPECT_EQ (s->apply (t).code, notRejected);
    runToEnd (*s);
    EXPECT_EQ (s->state, SessionState::analysed);
    return s;
}

/** Runs until the master `id` has finished; its delivered output is taken so later masters may run. */
bool runMaster (Session& s, std::uint32_t id)
{
    // The cap turns a session that never finishes into a false result instead of a hang: 200000
    // calls of 16 steps allow 3,200,000 steps.
    for (int call = 0; call < 200000; ++call)
    {
        s.run (16);
        for (const SessionEvent& e : eventsOf (s))
            if (e.kind == EventKind::masterFinished && e.masterId == id)
            {
                // Returning from inside the loop passes over the rest of this batch, so a test
                // that needs the events following masterFinished has to look at later runs.
                s.takeDeliveredPcm();
                return true;
            }
    }
    return false;
}

// Returns as soon as the master has finished, which can be while its delivery render is still
// running. Callers that need that render act on it straight away; the others call settleMasters or
// run the session to its end.
std::uint32_t finishedMaster (Session& s)
{
    const SessionResult r = s.apply (idRequest (RequestKind::master));
    EXPECT_EQ (r.code, notRejected);
    EXPECT_TRUE (runMaster (s, r.id));
    return r.id;
}

/** Runs the delivery render and the report rows of the finished masters to their end, one step
    at a time, so that the next step is a delivery's. */
void settleMasters (Session& s)
{
    // Both conditions are needed: the render can be gone while report rows are still to be filled
    // in. Steps of one keep the loop from running on into other work after the last row.
    for (int step = 0; step < 200000 && (s.deliveryRender != nullptr || s.reportRowsPending != 0); ++step)
        s.run (1);
}

/** The `deliveryFinished` events that end deliveries (state above 0), in order, over the run to the end. */
std::vector<SessionEvent> runDeliveries (Session& s, std::vector<SessionEvent>* all = nullptr)
{
    // Deliveries are recognised by their end events, so the state 0 event that only announces a
    // queued delivery is left out of the result but still goes into `all`.
    std::vector<SessionEvent> ends;
    // The loop goes on while the session has work of any kind, so a delivery render and its report
    // rows are also run to their end here, not just the gradings.
    for (int call = 0; call < 200000 && s.hasWork(); ++call)
    {
        s.run (16);
        for (const SessionEvent& e : eventsOf (s))
        {
            // Events are appended in the order they were told, and callers rely on that to check
            // what came before what.
            if (all != nullptr)
                all->push_back (e);
            if (e.kind == EventKind::deliveryFinished && e.deliveryState != 0)
                ends.push_back (e);
        }
    }
    return ends;
}
} // namespace

// Follows one delivery through its whole life: queued by apply, reported as progress, graded, told
// in a note, ended, and finally refused when asked for again.
TEST (SessionDelivery, ADeliveryGradesAGentleMasterWithAGoodGrade)
{
    auto s = analysedFor ("spotify", 30.0);
    const std::uint32_t master = finishedMaster (*s);
    ASSERT_EQ (s->masterCount, 1u);
    ASSERT_EQ (s->masterRun (0)->grading.present, 1);

    const SessionResult d = s->apply (idRequest (RequestKind::deliver, master));
    ASSERT_EQ (d.code, notRejected);
    // The delivery's id is the newest value of the session's counter, so it can be told apart from
    // the master's id, which the event carries separately.
    EXPECT_EQ (d.id, s->idCounter);
    // Read before any run call, which shows that the queued event comes from apply itself.
    const auto queued = eventsOf (*s);
    ASSERT_EQ (countKind (queued, EventKind::deliveryFinished), 1);
    for (const SessionEvent& e : queued)
        if (e.kind == EventKind::deliveryFinished)
        {
            EXPECT_EQ (e.itemId, d.id);
            EXPECT_EQ (e.deliveryMasterId, master);
            EXPECT_EQ (e.deliveryState, 0);
            EXPECT_EQ (e.deliveryReason, MeasureReason::pending);
        }
    ASSERT_EQ (s->deliveryCount, 1u);
    // The phase already reads grading while the delivery is only waiting, so the phase alone does
    // not tell whether work has begun.
    EXPECT_EQ (s->deliveries[0].status.phase, WorkPhase::grading);
    // A second delivery of a master already queued is refused.
    EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, master)).code, rejectedDamageQueued);

    std::vector<SessionEvent> all;
    const auto ends = runDeliveries (*s, &all);
    ASSERT_EQ (ends.size(), 1u);
    bool sawGrading = false;
    bool sawDone = false;
    for (const SessionEvent& e : all)
        if (e.kind == EventKind::progress && e.itemId == d.id)
        {
            if (e.status.phase == WorkPhase::grading || e.status.phase == WorkPhase::gradingWindows)
            {
                // Unfinished phases stay at 0.99 or below, so a fraction of 1.0 is kept for the
                // done phase checked next.
                EXPECT_LE (e.status.fraction, 0.99);
                sawGrading = true;
            }
            if (e.status.phase == WorkPhase::done)
            {
                EXPECT_EQ (e.status.fraction, 1.0);
                sawDone = true;
            }
        }
    EXPECT_TRUE (sawGrading);
    EXPECT_TRUE (sawDone);

    // The end event must repeat what the master's record holds, since a listener sees the event
    // and a later reader sees the record.
    const MasterRecord& record = s->masters[0];
    EXPECT_EQ (ends[0].itemId, d.id);
    EXPECT_EQ (ends[0].deliveryMasterId, master);
    EXPECT_EQ (ends[0].deliveryState, record.result.grading.state);
    EXPECT_EQ (ends[0].deliveryReason, record.result.grading.reason);
    EXPECT_EQ (static_cast<GradeStatus> (record.result.grading.state), GradeStatus::graded);
    ASSERT_TRUE (record.result.grade.worstOdg.present);
    EXPECT_GE (record.result.grade.grade, 4u);
    EXPECT_LE (record.result.grade.grade, 5u);
    EXPECT_GT (record.result.grade.gradedWindows, 0u);
    // The grade is told in a damage note just before the delivery's end.
    const auto finished = std::find_if (all.begin(), all.end(), [&] (const SessionEvent& e)
                                        { return e.kind == EventKind::deliveryFinished && e.itemId == d.id && e.deliveryState != 0; });
    // The next line steps back one event, which is only possible when the end is not the first.
    // That one end exists was asserted above through `ends`.
    ASSERT_NE (finished, all.begin());
    const SessionEvent& told = *(finished - 1);
    EXPECT_EQ (told.kind, EventKind::note);
    EXPECT_EQ (told.itemId, d.id);
    // The note depends on the grade: 5 is told as inaudible damage, while a 4 gets the general
    // damage message.
    EXPECT_EQ (told.note.message.id, record.result.grade.grade == 5 ? messageId::masterDamageInaudible : messageId::masterDamage);
    // The queue entry, the active id, the grader and its bytes are all given back at the end; only
    // the result in the master's record remains.
    EXPECT_EQ (s->deliveryCount, 0u);
    EXPECT_EQ (s->activeDeliveryId, 0u);
    EXPECT_EQ (s->gradingHolder, nullptr);
    EXPECT_EQ (s->activeDeliveryBytes, 0u);
    // A settled grading is not graded again; an unknown master is not one.
    EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, master)).code, rejectedDamageSettled);
    EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, master + 100)).code, rejectedUnknownMaster);
}

// Queue order follows the deliver requests and not the order in which the masters were made, so
// the requests are sent in reverse to tell the two apart.
TEST (SessionDelivery, TwoDeliveriesGradeInRequestOrder)
{
    auto s = analysedFor ("spotify", 5.0);
    const std::uint32_t first = finishedMaster (*s);
    const std::uint32_t second = finishedMaster (*s);
    ASSERT_EQ (s->masterCount, 2u);
    // Asked for the second master first: that one grades first.
    const std::uint32_t d2 = s->apply (idRequest (RequestKind::deliver, second)).id;
    const std::uint32_t d1 = s->apply (idRequest (RequestKind::deliver, first)).id;
    ASSERT_NE (d1, 0u);
    ASSERT_NE (d2, 0u);
    std::vector<SessionEvent> all;
    const auto ends = runDeliveries (*s, &all);
    ASSERT_EQ (ends.size(), 2u);
    EXPECT_EQ (ends[0].itemId, d2);
    EXPECT_EQ (ends[0].deliveryMasterId, second);
    EXPECT_EQ (ends[1].itemId, d1);
    EXPECT_EQ (ends[1].deliveryMasterId, first);
    // The later delivery reports no progress before the earlier one has finished.
    bool firstDone = false;
    // One pass is enough because `all` is in the order of telling: progress of d1 seen before the
    // end of d2 finds firstDone still false and fails.
    for (const SessionEvent& e : all)
    {
        if (e.kind == EventKind::deliveryFinished && e.itemId == d2)
            firstDone = true;
        if (e.kind == EventKind::progress && e.itemId == d1)
        {
            EXPECT_TRUE (firstDone);
        }
    }
    // The records stay in the order the masters were made, whichever was graded first, so indices
    // 0 and 1 cover both.
    for (std::uint64_t m = 0; m < 2; ++m)
        EXPECT_EQ (static_cast<GradeStatus> (s->masters[m].result.grading.state), GradeStatus::graded) << m;
}

// A new master takes precedence over a grading under way. The delivery keeps its place in the
// queue but loses its progress, and the grading starts from nothing once the master is through.
TEST (SessionDelivery, BeginningAMasterSuspendsTheGradingWhichLaterStartsAgain)
{
    auto s = analysedFor ("spotify", 5.0);
    const std::uint32_t master = finishedMaster (*s);
    // Without this the few steps below would be spent on the delivery render and the grading would
    // not have begun.
    settleMasters (*s);
    const std::uint32_t d = s->apply (idRequest (RequestKind::deliver, master)).id;
    // Three calls of two steps make six steps, enough to start the grading and complete some units
    // but not to end it. The assertions below confirm that the test really is in the middle of a
    // grading.
    for (int call = 0; call < 3; ++call)
        s->run (2);
    ASSERT_EQ (s->activeDeliveryId, d);
    ASSERT_NE (s->gradingHolder, nullptr);
    ASSERT_GT (s->deliveryStatus.unitsDone, 0u);

    // The suspension happens within this apply, so it is checked before the session runs again.
    const SessionResult next = s->apply (idRequest (RequestKind::master));
    ASSERT_EQ (next.code, notRejected);
    int suspended = 0;
    for (const SessionEvent& e : eventsOf (*s))
        if (e.kind == EventKind::progress && e.itemId == d)
        {
            // The listener is told once that the delivery is back at zero units, still in the
            // grading phase; otherwise its last known progress would stay too high.
            EXPECT_EQ (e.status.phase, WorkPhase::grading);
            EXPECT_EQ (e.status.unitsDone, 0u);
            ++suspended;
        }
    EXPECT_EQ (suspended, 1);
    EXPECT_EQ (s->activeDeliveryId, 0u);
    EXPECT_EQ (s->gradingHolder, nullptr);
    EXPECT_EQ (s->activeDeliveryBytes, 0u);
    // The delivery is still queued but marked as not started, while the grader and its memory are
    // gone. Nothing of the partial grading is carried over.
    ASSERT_EQ (s->deliveryCount, 1u);
    EXPECT_EQ (s->deliveries[0].started, 0);
    EXPECT_EQ (s->deliveries[0].status.unitsDone, 0u);

    // The new master runs first; then the grading begins again and completes.
    ASSERT_TRUE (runMaster (*s, next.id));
    // The same delivery id ends here, so the client that asked for it need not ask again.
    const auto ends = runDeliveries (*s);
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_EQ (ends[0].itemId, d);
    EXPECT_EQ (static_cast<GradeStatus> (ends[0].deliveryState), GradeStatus::graded);
}

// Covers four ways for a delivery to end without a grade. Cancelling it or dropping its master
// takes effect within the request; lack of memory and an unusable plan show only when the grading
// is run.
TEST (SessionDelivery, DeliveriesEndedBeforeTheirGradingCompletes)
{
    struct Case
    {
        const char* name;
        int how;                // 0 cancelled, 1 dropped with its master, 2 no memory, 3 grader not prepared
        // The cases use two values: 3 when a request ended the delivery, 2 when the grading itself
        // could not be made.
        std::uint8_t state;
        MeasureReason reason;
        int damageNotes;        // the "not measured" damage notes told with the ending
    };
    // Dropping the master is the one case without a damage note, as there is no longer a master
    // for the note to speak of.
    const Case cases[] = {
        { "cancelled", 0, 3, MeasureReason::cancelled, 1 },
        { "dropped", 1, 3, MeasureReason::masterForgotten, 0 },
        { "no memory", 2, 2, MeasureReason::memory, 1 },
        { "not prepared", 3, 2, MeasureReason::unsupported, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = analysedFor ("spotify", 3.0);
        const std::uint32_t master = finishedMaster (*s);
        settleMasters (*s);
        const std::uint32_t d = s->apply (idRequest (RequestKind::deliver, master)).id;
        ASSERT_NE (d, 0u);
        // The limit is lowered only after the request was accepted, so the failure comes when the
        // grading asks for memory. What is in use now plus 1024 bytes lets the session go on but
        // leaves no room for a grader.
        if (c.how == 2)
            s->limits.memoryLimitBytes = static_cast<std::uint64_t> (s->memoryInUse()) + 1024;
        if (c.how == 3)
            s->runs[0].grading.damage.valid = 0; // a plan the grader cannot be prepared with
        std::vector<SessionEvent> ends;
        std::vector<SessionEvent> all;
        // One step makes the delivery the active one, so the request has to end a grading that has
        // begun and not just remove a queue entry. The events are then read without another run.
        if (c.how <= 1)
        {
            s->run (1);
            ASSERT_EQ (s->activeDeliveryId, d);
            // The two requests take different ids: cancel names the delivery, dropMaster names the
            // master it belongs to.
            ASSERT_EQ (s->apply (idRequest (c.how == 0 ? RequestKind::cancel : RequestKind::dropMaster, c.how == 0 ? d : master)).code, notRejected);
            all = eventsOf (*s);
            for (const SessionEvent& e : all)
                if (e.kind == EventKind::deliveryFinished)
                    ends.push_back (e);
        }
        else
            ends = runDeliveries (*s, &all);
        // Exactly one end in each case: a second one would tell the client twice that the same
        // delivery is over.
        ASSERT_EQ (ends.size(), 1u);
        int damageNotes = 0;
        for (const SessionEvent& e : all)
            damageNotes += e.kind == EventKind::note && e.itemId == d && e.note.message.id == messageId::masterDamageUnmeasured ? 1 : 0;
        EXPECT_EQ (damageNotes, c.damageNotes);
        EXPECT_EQ (ends[0].itemId, d);
        EXPECT_EQ (ends[0].deliveryMasterId, master);
        EXPECT_EQ (ends[0].deliveryState, c.state);
        EXPECT_EQ (ends[0].deliveryReason, c.reason);
        EXPECT_EQ (s->deliveryCount, 0u);
        EXPECT_EQ (s->gradingHolder, nullptr);
        EXPECT_EQ (s->activeDeliveryId, 0u);
        // After a drop the record is no longer there to read, so the stored state is compared only
        // for the other three cases.
        if (c.how != 1)
        {
            EXPECT_EQ (s->masters[0].result.grading.state, c.state);
            EXPECT_EQ (s->masters[0].result.grading.reason, c.reason);
        }
        // A grading that could not get its memory may be asked for again.
        if (c.how == 2)
        {
            // Default limits lift the cap set above. An end for lack of memory does not settle the
            // grading, so the request is accepted here, whereas a graded master is refused with
            // rejectedDamageSettled.
            s->limits = SessionLimits {};
            EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, master)).code, notRejected);
        }
    }
}

// The refusal comes from apply before any rendering. The answer carries the format that would do,
// here 24 bits at 48000, so that the caller can ask again with it.
TEST (SessionDelivery, AFormatTheTargetDoesNotAllowIsRefusedWithItsNote)
{
    auto s = analysedFor ("spotify", 2.0);
    SessionRequest r = idRequest (RequestKind::master);
    r.master.chain.bitDepth = 16;
    const SessionResult answer = s->apply (r);
    EXPECT_EQ (answer.code, rejectedDeliveryFormat);
    EXPECT_EQ (answer.deliveryBits, 24);
    EXPECT_EQ (answer.deliveryRate, 48000u);
    int notes = 0;
    for (const SessionEvent& e : eventsOf (*s))
        if (e.kind == EventKind::note && e.note.message.id == messageId::rejectedDeliveryFormat)
            ++notes;
    EXPECT_EQ (notes, 1);
    // A refused request must leave no master active, or it would stand in the way of the next one.
    EXPECT_EQ (s->masterActive, 0);
}

// The delivered output has the target's rate and not the source's.
TEST (SessionDelivery, A44100SourceForA48000TargetIsDeliveredAt48000)
{
    auto s = analysedFor ("youtube", 3.0, 44100);
    const SessionResult r = s->apply (idRequest (RequestKind::master));
    ASSERT_EQ (r.code, notRejected);
    bool finished = false;
    // The loop is written out because runMaster takes the delivered output, and this test needs it
    // still held when the loop ends.
    for (int call = 0; call < 200000 && ! finished; ++call)
    {
        s->run (16);
        for (const SessionEvent& e : eventsOf (*s))
            finished = finished || (e.kind == EventKind::masterFinished && e.masterId == r.id);
    }
    ASSERT_TRUE (finished);
    ASSERT_TRUE (s->deliveredOutputHeld);
    EXPECT_EQ (s->deliveredRate, 48000u);
    // The frame count follows the rate change: three seconds at 44100 are 132300 frames, and
    // 132300 * 48000 / 44100 gives 144000.
    EXPECT_EQ (s->deliveredFrames, resampledFrames (44100.0, 48000.0, static_cast<std::int64_t> (s->frames)));
    EXPECT_EQ (s->deliveredChannels, 2u);
}

// Masters the same 30 seconds for a gentle and a hard target and compares their worst windows. A
// lower value is the worse one, so the hard target's must lie below the other.
TEST (SessionDelivery, AHarderMasterOfTheSameMaterialGradesWorse)
{
    double odg[2] {};
    const char* targets[] = { "spotify", "maxNuke" };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (targets[i]);
        auto s = analysedFor (targets[i], 30.0);
        const std::uint32_t master = finishedMaster (*s);
        ASSERT_EQ (s->apply (idRequest (RequestKind::deliver, master)).code, notRejected);
        const auto ends = runDeliveries (*s);
        ASSERT_EQ (ends.size(), 1u);
        // The status is asserted before the value is read, since a delivery can also end without a
        // grade and the comparison below would then mean nothing.
        ASSERT_EQ (static_cast<GradeStatus> (s->masters[0].result.grading.state), GradeStatus::graded);
        ASSERT_TRUE (s->masters[0].result.grade.worstOdg.present);
        odg[i] = s->masters[0].result.grade.worstOdg.value;
    }
    EXPECT_LT (odg[1], odg[0]);
}

// Loading another source forgets the masters, so their deliveries end within the load request with
// the same state and reason as when a master is dropped.
TEST (SessionDelivery, ANewSourceEndsEveryDeliveryAsDropped)
{
    auto s = analysedFor ("spotify", 3.0);
    const std::uint32_t master = finishedMaster (*s);
    settleMasters (*s);
    const std::uint32_t d = s->apply (idRequest (RequestKind::deliver, master)).id;
    s->run (1);
    ASSERT_EQ (s->activeDeliveryId, d);
    // Two seconds against the three already loaded make this a different source; loading the same
    // material again can leave the session reading what it had.
    Source other = musicLike (2.0);
    ASSERT_EQ (s->apply (loadRequest (other)).code, notRejected);
    int ended = 0;
    for (const SessionEvent& e : eventsOf (*s))
        if (e.kind == EventKind::deliveryFinished)
        {
            EXPECT_EQ (e.itemId, d);
            EXPECT_EQ (e.deliveryState, 3);
            EXPECT_EQ (e.deliveryReason, MeasureReason::masterForgotten);
            ++ended;
        }
    EXPECT_EQ (ended, 1);
    EXPECT_EQ (s->deliveryCount, 0u);
    EXPECT_EQ (s->gradingHolder, nullptr);
    EXPECT_EQ (s->activeDeliveryId, 0u);
}

namespace
{
// Keeps the order of the notes and any repeats, so a comparison with a whole vector also checks
// that no further note was told for this id.
std::vector<std::uint16_t> notesOf (const std::vector<SessionEvent>& events, std::uint32_t id)
{
    std::vector<std::uint16_t> ids;
    for (const SessionEvent& e : events)
        if (e.kind == EventKind::note && e.itemId == id)
            ids.push_back (e.note.message.id);
    return ids;
}

// Keeps the events of each batch, since the next run call brings new ones. If the cap is reached
// it returns what it has without failing, so callers check the final state themselves.
std::vector<SessionEvent> runToIdle (Session& s)
{
    std::vector<SessionEvent> all;
    for (int call = 0; call < 200000 && s.hasWork(); ++call)
    {
        s.run (16);
        const auto events = eventsOf (s);
        all.insert (all.end(), events.begin(), events.end());
    }
    return all;
}
} // namespace

// Follows the work after a master has finished: the delivery render, then the report rows, then
// the five quantiles, then the notes.
TEST (SessionDelivery, AFinishedMasterIsRenderedForDeliveryAndItsCrestReported)
{
    auto s = analysedFor ("spotify");
    const std::uint32_t master = finishedMaster (*s);
    ASSERT_NE (s->deliveryRender, nullptr);
    EXPECT_EQ (s->deliveryRenderMasterId, master);
    // The master's engine is given up before the delivery render's is counted: one byte count is
    // zero and the other is not.
    EXPECT_EQ (s->engineHolder, nullptr);
    EXPECT_EQ (s->masterEngineBytes, 0u);
    EXPECT_GT (s->deliveryEngineBytes, 0u);
    EXPECT_EQ (s->masters[0].crest.state, CrestState::pending);
    // The finished render makes the readings again, with the landing's passes.
    s->masters[0].result.readings = MasterReadings {};

    const auto all = runToIdle (*s);
    EXPECT_EQ (s->deliveryRender, nullptr);
    EXPECT_EQ (s->deliveryEngineBytes, 0u);
    EXPECT_EQ (s->reportRowsPending, 0);
    const MasterRecord& record = s->masters[0];
    EXPECT_EQ (record.crest.state, CrestState::known);
    EXPECT_EQ (record.crest.reason, MeasureReason::none);
    EXPECT_GT (record.crest.rowCount, 0u);
    // Each row holds five values, so ten rows would make rowValues 50.
    EXPECT_EQ (record.crest.rowValues, 5 * record.crest.rowCount);
    EXPECT_EQ (record.crest.rate, 48000u);
    EXPECT_EQ (s->masterRun (0)->progress.quantilesDone, 5);
    ASSERT_EQ (record.hasLanding, 1);
    // The expected readings are worked out again from the record's own block and passes. Since the
    // stored ones were cleared above, equal codes show that the end of the render filled them in.
    const MasterReadings readings = masterReadings (record.result.block, record.landing.readingPasses, record.result.checkPasses);
    ASSERT_GT (readings.count, 0u);
    ASSERT_EQ (record.result.readings.count, readings.count);
    for (std::uint8_t i = 0; i < readings.count; ++i)
        EXPECT_EQ (record.result.readings.rows[i].code, readings.rows[i].code) << int (i);
    // The check passes come last in the readings; the count was asserted to be above zero, so the
    // index cannot wrap round.
    EXPECT_EQ (record.result.readings.rows[readings.count - 1].code, readingCode::checkPasses);
    // The crest note comes first and the cost note second. More notes may follow, which is why the
    // size is only bounded from below.
    const std::vector<std::uint16_t> notes = notesOf (all, master);
    ASSERT_GE (notes.size(), 2u);
    EXPECT_EQ (notes[0], messageId::masterCrestDelivered);
    EXPECT_EQ (notes[1], messageId::masterCostCrest);
}

// The delivery render measures the master the session kept instead of rendering it through the
// chain again, and its statistics and floor rows are that render's to the bit: a plain search
// and a curve-4 master (its approach and renders) alike, on a team and alone. What the chain
// would not render again is rendered: this Dense master, lowered under its loudness ceiling
// after the chain, and a 44.1 kHz source for a 48 kHz target, whose master is at another rate.
TEST (SessionDelivery, AKeptMasterGivesTheDeliveryRowsOfItsRenderThroughTheChain)
{
    // `kept` tells whether the delivery render is expected to read the stored master when the
    // engine was asked to store it. It is false where a render through the chain is expected
    // whatever was asked.
    struct Case
    {
        const char* target;
        config::LoudnessMode mode;
        std::uint32_t rate;
        std::int32_t members;
        bool kept;
    };
    const Case cases[] { { "spotify", config::LoudnessMode::manual, 48000, 1, true },
                         { "youtube", config::LoudnessMode::curve4Extreme, 48000, 4, true },
                         { "youtube", config::LoudnessMode::curve4Dense, 48000, 4, false },
                         { "youtube", config::LoudnessMode::manual, 44100, 1, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (std::string (c.target) + " " + std::to_string (static_cast<int> (c.mode)) + " at " + std::to_string (c.rate));
        // Index 0 holds the rows of the run that was asked to keep the PCM, index 1 those of the
        // run that was not.
        std::vector<double> rows[2];
        std::vector<double> floors[2];
        for (const bool keep : { true, false })
        {
            auto s = analysedFor (c.target, 3.0, c.rate);
            if (c.mode != config::LoudnessMode::manual)
            {
                SessionRequest levels = idRequest (RequestKind::setLevels);
                levels.levels.loudnessMode = static_cast<std::uint8_t> (c.mode);
                levels.levels.setMode = 1;
                ASSERT_EQ (s->apply (levels).code, notRejected);
            }
            WorkerTeam team;
            ASSERT_EQ (team.prepare (c.members), c.members);
            // One member means no team at all, so those cases take the path of a session working
            // alone.
            s->team = c.members > 1 ? &team : nullptr;
            const SessionResult r = s->apply (idRequest (RequestKind::master));
            ASSERT_EQ (r.code, notRejected);
            // Run until the engine is there, then ask it not to keep the PCM.
            for (int call = 0; call < 200000 && s->engineHolder == nullptr; ++call)
                s->run (16);
            // The engine appears only after some steps, and the keep flag has to be changed
            // between then and the end of the master, as the delivery render decides by what was
            // kept.
            ASSERT_NE (s->engineHolder, nullptr);
            ASSERT_NE (s->engineHolder->keepPcm, nullptr);
            s->engineHolder->keepPcm[s->engineHolder->job.currentMaster] = keep ? 1 : 0;
            ASSERT_TRUE (runMaster (*s, r.id));
            ASSERT_NE (s->deliveryRender, nullptr);
            // Reads as one condition: 1 only when the PCM was asked for and the case can use it.
            // The Dense and 44100 cases therefore expect 0 in both runs.
            EXPECT_EQ (s->deliveryRender->engine.delivery.keep, keep && c.kept ? 1 : 0);
            runToIdle (*s);
            const MasterRecord& record = s->masters[0];
            ASSERT_EQ (record.crest.state, CrestState::known);
            const MasterRun& run = *s->masterRun (0);
            const double* delivered = record.crest.delivered.statisticsRows;
            ASSERT_NE (delivered, nullptr);
            // There are ten statistics to a row, twice the five of a report row. They are copied
            // because the session that owns them goes away with this pass of the loop.
            rows[keep ? 0 : 1].assign (delivered, delivered + 10 * record.crest.rowCount);
            const double* floor = record.crest.delivered.floorRows;
            // Floor rows may be absent, which leaves the vector empty; the size comparison below
            // then requires the other run to have none either.
            if (floor != nullptr)
                floors[keep ? 0 : 1].assign (floor, floor + record.crest.delivered.floorDoubles);
            EXPECT_GT (run.buffers.deliveredRows.length(), 0u);
        }
        ASSERT_EQ (rows[0].size(), rows[1].size());
        ASSERT_GT (rows[0].size(), 0u);
        // Comparing bytes is stricter than comparing values: 0.0 and -0.0 would count as
        // different, which a double comparison would let through.
        EXPECT_EQ (std::memcmp (rows[0].data(), rows[1].data(), rows[0].size() * sizeof (double)), 0);
        ASSERT_EQ (floors[0].size(), floors[1].size());
        EXPECT_EQ (std::memcmp (floors[0].data(), floors[1].data(), floors[0].size() * sizeof (double)), 0);
    }
}

// Unlike a grading, which is suspended and starts again, a delivery render interrupted by a new
// master is given up. The first master's crest stays stopped, and its note says so.
TEST (SessionDelivery, BeginningAMasterStopsTheDeliveryRenderWithItsCrestNote)
{
    auto s = analysedFor ("spotify", 5.0);
    const std::uint32_t master = finishedMaster (*s);
    ASSERT_NE (s->deliveryRender, nullptr);
    ASSERT_EQ (s->deliveryRenderMasterId, master);

    const SessionResult next = s->apply (idRequest (RequestKind::master));
    ASSERT_EQ (next.code, notRejected);
    EXPECT_EQ (s->deliveryRender, nullptr);
    EXPECT_EQ (s->deliveryRenderMasterId, 0u);
    EXPECT_EQ (s->deliveryEngineBytes, 0u);
    const MasterRecord& record = s->masters[0];
    EXPECT_EQ (record.crest.state, CrestState::stopped);
    EXPECT_EQ (record.crest.reason, MeasureReason::cancelled);
    // The quantiles are made from the crest rows, so each block has to carry the reason too and
    // not look as if it were still to come.
    for (const TraceQuantileBlock& b : record.quantiles.blocks)
        EXPECT_EQ (b.state, MeasureReason::cancelled);
    // Compared as a whole vector: one note for the first master, and neither a crest nor a cost
    // note beside it.
    EXPECT_EQ (notesOf (eventsOf (*s), master), std::vector<std::uint16_t> { messageId::masterCrestUnavailable });
}

// A client that cancels or drops the master itself is not told that the crest is unavailable,
// whereas the same stop caused by a new master is noted.
TEST (SessionDelivery, TheDeliveryRenderStopsForItsMasterWithoutANote)
{
    struct Case
    {
        const char* name;
        RequestKind kind;
        CrestState state;
        MeasureReason reason;
    };
    // The state and reason of the dropped case are not compared, because its record is gone; only
    // the cancelled case uses them.
    const Case cases[] = {
        { "cancelled", RequestKind::cancel, CrestState::stopped, MeasureReason::cancelled },
        { "dropped", RequestKind::dropMaster, CrestState::pending, MeasureReason::none },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = analysedFor ("spotify", 3.0);
        const std::uint32_t master = finishedMaster (*s);
        ASSERT_NE (s->deliveryRender, nullptr);
        ASSERT_EQ (s->apply (idRequest (c.kind, master)).code, notRejected);
        EXPECT_EQ (s->deliveryRender, nullptr);
        EXPECT_EQ (s->deliveryEngineBytes, 0u);
        int crestNotes = 0;
        // Only the crest note is counted, so other notes the request may bring for this master do
        // not disturb the test.
        for (const std::uint16_t id : notesOf (eventsOf (*s), master))
            crestNotes += id == messageId::masterCrestUnavailable ? 1 : 0;
        EXPECT_EQ (crestNotes, 0);
        if (c.kind == RequestKind::cancel)
        {
            EXPECT_EQ (s->masters[0].crest.state, c.state);
            EXPECT_EQ (s->masters[0].crest.reason, c.reason);
        }
        else
            EXPECT_EQ (s->masterCount, 0u);
    }
}

TEST (SessionDelivery, AFailingDeliveryRenderMakesTheCrestUnavailableWithItsNote)
{
    auto s = analysedFor ("spotify", 3.0);
    const std::uint32_t master = finishedMaster (*s);
    ASSERT_NE (s->deliveryRender, nullptr);
    // A render told to read a kept master that is not there fails at its next block.
    s->deliveryRender->engine.delivery.keep = 1;
    // With `keep` set and no PCM behind it, the render has nothing to read. This changes the
    // running engine directly, as no request leads to that state.
    s->deliveryRender->engine.keptPcm.reset();
    const auto all = runToIdle (*s);
    // A failed render is released just as a completed one is; if it stayed, the session would go
    // on having work.
    EXPECT_EQ (s->deliveryRender, nullptr);
    const MasterRecord& record = s->masters[0];
    EXPECT_EQ (record.crest.state, CrestState::unavailable);
    // The failure is recorded with the nonFinite reason, and the blocks below must give the same
    // one.
    EXPECT_EQ (record.crest.reason, MeasureReason::nonFinite);
    for (const TraceQuantileBlock& b : record.quantiles.blocks)
        EXPECT_EQ (b.state, MeasureReason::nonFinite);
    EXPECT_EQ (notesOf (all, master), std::vector<std::uint16_t> { messageId::masterCrestUnavailable });
}

// The render's own statistics are not enough for a crest: the source's crest analysis must be done
// and must match. Each case changes that analysis after the master has finished and before the
// render ends.
TEST (SessionDelivery, TheDeliveryRenderJudgesItsStatisticsByTheCrestAnalysis)
{
    struct Case
    {
        const char* name;
        int how;                // 0 as analysed, 1 a report of other frames, 2 not run, 3 still pending
        CrestState state;       // the crest once the render and the report rows are through
        MeasureReason reason;
        std::uint16_t note;     // the crest note, 0 for none
    };
    const Case cases[] = {
        { "as analysed", 0, CrestState::known, MeasureReason::none, messageId::masterCrestDelivered },
        { "a report of other frames", 1, CrestState::unavailable, MeasureReason::unsupported, messageId::masterCrestUnavailable },
        { "not run", 2, CrestState::unavailable, MeasureReason::tooShort, messageId::masterCrestUnavailable },
        { "still pending", 3, CrestState::pending, MeasureReason::pending, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = analysedFor ("spotify", 3.0);
        const std::uint32_t master = finishedMaster (*s);
        ASSERT_NE (s->deliveryRender, nullptr);
        // Taken by reference, so the changes below reach the session's own item, and the pending
        // case can complete the same item later.
        AnalysisItem& crest = s->item (AnalysisKind::crest);
        ASSERT_EQ (crest.state, ItemState::done);
        // A single frame of difference is enough to make the report unusable for this master, and
        // the crest ends as unsupported.
        if (c.how == 1)
            crest.frames += 1;
        if (c.how == 2)
        {
            // The analysis's own reason is passed on, so the crest says tooShort rather than
            // something general.
            crest.state = ItemState::notRun;
            crest.reason = MeasureReason::tooShort;
        }
        if (c.how == 3)
            crest.state = ItemState::pending;
        const auto all = runToIdle (*s);
        const MasterRecord& record = s->masters[0];
        EXPECT_EQ (record.crest.state, c.state);
        EXPECT_EQ (record.crest.reason, c.reason);
        int crestNotes = 0;
        // Looks at the four crest messages only and lets others, such as the cost note, pass. For
        // the pending case the expected id is 0, which none of them should equal, and the count
        // must stay zero.
        for (const std::uint16_t id : notesOf (all, master))
            if (id == messageId::masterCrestDelivered || id == messageId::masterCrestSourceRate
                || id == messageId::masterCrestUnavailable || id == messageId::masterCrestPending)
            {
                EXPECT_EQ (id, c.note);
                ++crestNotes;
            }
        EXPECT_EQ (crestNotes, c.note != 0 ? 1 : 0);
        // A known crest comes with its five quantiles (7 for a band no window was loud enough
        // in), an unavailable one with the reason in each.
        for (const TraceQuantileBlock& b : record.quantiles.blocks)
            if (c.state == CrestState::known)
                EXPECT_TRUE (b.state == MeasureReason::none || b.state == MeasureReason::noSignal) << int (b.state);
            else
                EXPECT_EQ (b.state, c.state == CrestState::unavailable ? c.reason : MeasureReason::notImplemented);

        // A pending crest is not a failure: the master waits with its delivered statistics, and
        // publishing the analysis sets its report rows going without another render.
        if (c.how == 3)
        {
            // The crest analysis ending later copies the source's floor rows in.
            crest.state = ItemState::done;
            s->postEvent (s->publishResult (s->analysisId, crest));
            // Publishing only marks the rows of the one waiting master as pending; it takes
            // further steps to fill them, which the next line runs.
            EXPECT_EQ (s->reportRowsPending, 1);
            const auto later = runToIdle (*s);
            EXPECT_EQ (record.crest.state, CrestState::known);
            EXPECT_EQ (record.crest.reason, MeasureReason::none);
            EXPECT_EQ (record.crest.rowValues, 5 * record.crest.rowCount);
            // The row counter has reached the row count, so the crest did not become known with
            // rows still to be copied.
            EXPECT_EQ (s->masterRun (0)->progress.nextReportRow, record.crest.rowCount);
            EXPECT_EQ (s->masterRun (0)->progress.quantilesDone, 5);
            const std::vector<std::uint16_t> notes = notesOf (later, master);
            ASSERT_FALSE (notes.empty());
            EXPECT_EQ (notes[0], messageId::masterCrestDelivered);
        }
    }
}

// A source lent by its caller is read where the caller keeps it: the session holds no copy and
// keeps the caller's samples alive, and its analysis, master and grade are those of a copy.
TEST (SessionDelivery, ALentSourceMastersAndGradesAsACopyDoesWithoutHoldingOne)
{
    // The session is kept beside its results because the tests below compare its keys and go on
    // using the lent one.
    struct Made
    {
        std::unique_ptr<Session> session;
        std::vector<float> pcm;
        GradeResult grade;
        double inUseAnalysed = 0.0;
    };
    const auto make = [] (bool lend) {
        Made m;
        m.session = std::make_unique<Session>();
        Session& s = *m.session;
        // The source is shared so that ownership can be observed: the session has to take its own
        // share during apply.
        auto source = std::make_shared<Source> (musicLike (12.0));
        const SessionRequest load = loadRequest (*source);
        if (lend)
            s.lendingSource = source;
        EXPECT_EQ (s.apply (load).code, notRejected);
        // The loan is offered for the one load only. Clearing the member shows that the session
        // does not depend on it afterwards.
        s.lendingSource.reset();
        if (lend)
        {
            EXPECT_TRUE (s.samples.empty());
            EXPECT_EQ (s.sourceChannel (0), source->channels[0].data());
            EXPECT_EQ (s.sourceChannel (1), source->channels[1].data());
            // The caller lets go; the session keeps what it reads.
            const std::weak_ptr<Source> caller = source;
            // The weak pointer does not keep the source alive, so it would expire here if the
            // session held no share of its own.
            source.reset();
            EXPECT_FALSE (caller.expired());
        }
        SessionRequest t = idRequest (RequestKind::setTarget);
        t.targetKey = "spotify";
        EXPECT_EQ (s.apply (t).code, notRejected);
        runToEnd (s);
        EXPECT_EQ (s.state, SessionState::analysed);
        // Measured after the analysis and before the master, so that the two sessions differ only
        // in how they hold the source.
        m.inUseAnalysed = s.memoryInUse();

        const SessionResult r = s.apply (idRequest (RequestKind::master));
        EXPECT_EQ (r.code, notRejected);
        EXPECT_FALSE (masterEvents (s, r.id).empty());
        EXPECT_NE (s.deliveredPcm, nullptr);
        // The samples of both channels are copied out, channels times frames in number, so that
        // the comparison does not depend on how long the session holds its output.
        if (s.deliveredPcm != nullptr)
            m.pcm.assign (s.deliveredPcm.get(), s.deliveredPcm.get() + s.deliveredChannels * s.deliveredFrames);
        EXPECT_EQ (s.apply (idRequest (RequestKind::deliver, r.id)).code, notRejected);
        runDeliveries (s);
        m.grade = s.masters[0].result.grade;
        return m;
    };

    const Made copied = make (false);
    const Made lent = make (true);
    // The keys depend on the material and not on how it is held, so a lent source and its copy are
    // the same source to the session.
    EXPECT_EQ (copied.session->sourceKey, lent.session->sourceKey);
    EXPECT_EQ (copied.session->analysisKey, lent.session->analysisKey);
    // Two channels of 12 seconds at 48000 are 1,152,000 samples, and at four bytes each 4,608,000
    // bytes. The difference must be exactly that, so nothing else may be held on account of the
    // loan.
    const double copyBytes = 2.0 * 12.0 * 48000.0 * sizeof (float);
    EXPECT_EQ (copied.inUseAnalysed - lent.inUseAnalysed, copyBytes);
    ASSERT_FALSE (copied.pcm.empty());
    ASSERT_EQ (copied.pcm.size(), lent.pcm.size());
    EXPECT_EQ (std::memcmp (copied.pcm.data(), lent.pcm.data(), copied.pcm.size() * sizeof (float)), 0);
    ASSERT_EQ (copied.grade.status, GradeStatus::graded);
    EXPECT_EQ (lent.grade.status, copied.grade.status);
    EXPECT_EQ (lent.grade.grade, copied.grade.grade);
    EXPECT_EQ (lent.grade.gradedWindows, copied.grade.gradedWindows);
    ASSERT_TRUE (lent.grade.worstOdg.present);
    EXPECT_EQ (lent.grade.worstOdg.value, copied.grade.worstOdg.value);

    // Loaded again as a copy, the same source keeps being read where it was lent.
    Session& s = *lent.session;
    // Taken before the load so that the address can be compared: equal contents in another place
    // would not be enough.
    const float* before = s.sourceChannel (0);
    Source again = musicLike (12.0);
    ASSERT_EQ (s.apply (loadRequest (again)).code, notRejected);
    EXPECT_TRUE (s.samples.empty());
    EXPECT_EQ (s.sourceChannel (0), before);
}

// A grading keeps its renders whole within its owner's allowance; past it, with a team of lanes,
// it holds batches of them and renders them again; the grade is the same bits either way. Two
// masters of one session, the same master twice, are graded one way each.
TEST (SessionDelivery, AGradingPastItsAllowanceHoldsBatchesOfItsRendersAndGradesTheSame)
{
    WorkerTeam team;
    ASSERT_EQ (team.prepare (4), 4);
    auto s = analysedFor ("spotify", 30.0);
    // A team of two lanes' worth, lent before the masters are planned.
    s->team = &team;
    const std::uint32_t first = finishedMaster (*s);
    const std::uint32_t second = finishedMaster (*s);

    // Which way a grading went is read from the buffers its grader holds, since the grade is meant
    // to be the same and cannot tell.
    struct Graded
    {
        bool whole = false;
        bool batches = false;
        std::int64_t batchFrames = 0;
    };
    // The allowance is set before the request, as the grader chooses its way when it is prepared.
    // Single steps then stop at the first moment it is prepared, while its buffers can still be
    // looked at.
    const auto gradeWithin = [&s] (std::uint32_t master, std::uint64_t allowance) {
        Graded g;
        s->wholeRendersAllowance = allowance;
        EXPECT_EQ (s->apply (idRequest (RequestKind::deliver, master)).code, notRejected);
        for (int step = 0; step < 200000 && (s->gradingHolder == nullptr || s->gradingHolder->prepared == 0); ++step)
            s->run (1);
        // If the cap was reached without a grader, the result keeps its false and zero defaults
        // and the expectations below fail instead of a null pointer being read.
        if (s->gradingHolder != nullptr)
        {
            const DamageGrader& grader = s->gradingHolder->grader;
            g.whole = grader.keptMaster != nullptr;
            g.batches = grader.batchMaster != nullptr;
            g.batchFrames = grader.batchFrames;
        }
        // Running to the end releases this grader, so the loop of the next call waits for its own
        // and does not find the old one.
        runDeliveries (*s);
        return g;
    };
    // The literal is made 64 bits wide before the shift, as a shift by 40 would not fit an int.
    // The result, 1,099,511,627,776, is far more than these renders need, while the 0 below leaves
    // room for none.
    const Graded whole = gradeWithin (first, std::uint64_t { 1 } << 40);
    const Graded batched = gradeWithin (second, 0);
    EXPECT_TRUE (whole.whole);
    EXPECT_FALSE (whole.batches);
    EXPECT_FALSE (batched.whole);
    EXPECT_TRUE (batched.batches);
    // A batch must hold something and yet be shorter than the whole master; a batch of full length
    // would be the whole render under another name.
    EXPECT_GT (batched.batchFrames, 0);
    EXPECT_LT (batched.batchFrames, s->masterRun (1)->grading.damage.frames48);

    // Both records come from the same settings and material, so a difference between them can only
    // come from the way the renders were held.
    const GradeResult& a = s->masters[0].result.grade;
    const GradeResult& b = s->masters[1].result.grade;
    ASSERT_EQ (a.status, GradeStatus::graded);
    EXPECT_EQ (b.status, a.status);
    EXPECT_EQ (b.grade, a.grade);
    EXPECT_EQ (b.gradedWindows, a.gradedWindows);
    ASSERT_TRUE (b.worstOdg.present);
    // Compared by bytes, so a difference in the last bit, as from adding in another order, would
    // show.
    EXPECT_EQ (std::memcmp (&b.worstOdg.value, &a.worstOdg.value, sizeof (double)), 0);
    EXPECT_EQ (b.worstStartSeconds.value, a.worstStartSeconds.value);
}
