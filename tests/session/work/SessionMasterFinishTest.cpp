/*
 * Runs mastering sessions over generated audio and checks what a finished master leaves behind:
 * its notes and their order, its progress, its stored record and whether output is held for
 * delivery. Most tests build a session from a source, apply a master request, step the session
 * until that request's finish event arrives, and then read the events and the session's fields.
 * The others hand filled-in plans, runs or results straight to the functions that build notes and
 * mix traces. Order matters in the session tests: a finished master may have let go of its engine,
 * so anything wanted from the engine or its plan is read before the events are gathered.
 */
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageWriter.h"
#include "core/messages/PassLog.h"
#include "core/chain/LandingRules.h"
#include "core/chain/LoudnessModes.h"
#include "core/chain/TuningLaws.h"
#include "core/session/EngineHolder.h"
#include "core/engine/GainSearch.h"
#include "core/session/work/MasterFinish.h"

#include "WorkSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace worksources;

namespace
{
// Counts the notes whose id lies in the closed range low to high, so it relies on a family of ids
// being numbered in one run; an id added inside the range is counted with the family. The kind is
// tested before the message is read. Passing the same id twice counts that id alone.
int countNotesIn (const std::vector<SessionEvent>& events, std::uint16_t low, std::uint16_t high)
{
    int n = 0;
    for (const SessionEvent& e : events)
        n += e.kind == EventKind::note && e.note.message.id >= low && e.note.message.id <= high ? 1 : 0;
    return n;
}

// Gives the position of the first matching note among all events, not among notes only, so that
// results can be compared with each other and with the list's size. It gives -1 when nothing
// matches, which would pass a "comes before" check, so a caller has to establish separately that
// the note exists.
int noteIndex (const std::vector<SessionEvent>& events, std::uint16_t low, std::uint16_t high)
{
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == EventKind::note && events[i].note.message.id >= low && events[i].note.message.id <= high)
            return static_cast<int> (i);
    return -1;
}
} // namespace

// Runs one plain target and one max mode target through the same checks, because each must post
// one note of its own family and none of the other's.
TEST (SessionMaster, AFinishedMasterPostsOnePassNoteEachPassAndItsResultNotes)
{
    struct Case
    {
        const char* target;
        bool maxMode;
    };
    Source source = musicLike();
    for (const Case c : { Case { "spotify", false }, Case { "maxNuke", true } })
    {
        SCOPED_TRACE (c.target);
        auto s = sessionFor (source, c.target);
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        // The holder is dereferenced on the next line, so a missing one has to stop the test here.
        // The plan is read now, while the engine is still alive; a kind of 0 means the master runs
        // passes instead of being delivered as it is.
        ASSERT_NE (s->engineHolder, nullptr);
        ASSERT_EQ (s->engineHolder->engine.plan.asIsKind, 0);
        const std::vector<SessionEvent> events = masterEvents (*s, r.id);
        ASSERT_FALSE (events.empty());
        ASSERT_EQ (events.back().kind, EventKind::masterFinished);

        // The passes are told once each, numbered 1, 2, ...
        std::int64_t expected = 1;
        for (const SessionEvent& e : events)
            if (e.kind == EventKind::note && e.note.message.id == messageId::masterPass)
            {
                // The argument count is asserted first because the next line reads argument 0.
                ASSERT_EQ (e.note.message.count, 1);
                EXPECT_EQ (e.note.message.arguments[0].integer, expected);
                ++expected;
            }
        // The counter holds the next number expected, so one pass leaves it at 2. Without this
        // check a run that posted no pass note would go through the loop unnoticed.
        EXPECT_GE (expected, 2);

        const int maxNotes = countNotesIn (events, messageId::masterMaxBudget, messageId::masterMaxFloor);
        // Three landing outcomes are counted by their own ids beside the solved-to-failed range.
        // The sum is a count of landing notes only as long as those three ids lie outside that
        // range, otherwise one note would count twice.
        const int landingNotes = countNotesIn (events, messageId::masterLandingSolved, messageId::masterLandingFailed)
                                 + countNotes (events, messageId::masterLandingBudget)
                                 + countNotes (events, messageId::masterLandingOverBudget)
                                 + countNotes (events, messageId::masterLandingWall);
        if (c.maxMode)
        {
            EXPECT_EQ (maxNotes, 1);
            EXPECT_EQ (landingNotes, 0);
        }
        else
        {
            EXPECT_EQ (maxNotes, 0);
            EXPECT_EQ (landingNotes, 1);
        }
        EXPECT_EQ (countNotesIn (events, messageId::masterDamage, messageId::masterDamageUnmeasured), 1);
        EXPECT_EQ (countNotesIn (events, messageId::masterLraChange, messageId::masterLraUnmeasured), 1);
        const int damage = noteIndex (events, messageId::masterDamage, messageId::masterDamageUnmeasured);
        const int range = noteIndex (events, messageId::masterLraChange, messageId::masterLraUnmeasured);
        const int ready = noteIndex (events, messageId::masterReady, messageId::masterReady);
        // Both positions are known to be real ones here, as the two counts above found one note of
        // each family. A missing ready note, at -1, would fail the next comparison.
        EXPECT_LT (damage, range);
        EXPECT_LT (range, ready);
        // The ready note comes directly before the finish event: with 12 events it sits at index
        // 10 and the finish at 11.
        EXPECT_EQ (ready + 1, static_cast<int> (events.size()) - 1);
    }
}

// A master whose glue and saturation are switched on and given shares of the loudness work by
// hand keeps the engine's share plan: what each stage was asked (the limiter the rest) and what it
// took of the landing pass's total reduction, which its pass details tell. One without hand-set
// shares keeps none.
TEST (SessionMaster, AMasterWithHandSetSharesKeepsItsSharePlan)
{
    Source source = musicLike (8.0);
    for (const bool shares : { true, false })
    {
        SCOPED_TRACE (shares);
        auto s = sessionFor (source, "maxClean");
        if (shares)
        {
            s->settings.stages.glue.hand.on = { 1, true };
            // The 0.3 here and the 0.2 given to saturation leave the limiter 1 - 0.3 - 0.2 = 0.5,
            // which the plan is checked for below.
            s->settings.stages.glue.hand.share = { 0.3, true };
            s->settings.stages.saturation.hand.on = { 1, true };
            s->settings.stages.saturation.hand.share = { 0.2, true };
        }
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        const std::vector<SessionEvent> events = masterEvents (*s, r.id);
        ASSERT_FALSE (events.empty());
        ASSERT_EQ (events.back().kind, EventKind::masterFinished);
        // The newest record is at masterCount - 1. The finish event is asserted before this, since
        // the index needs a count of at least one.
        const DeviceShares& plan = s->masters[s->masterCount - 1].result.shares;
        EXPECT_EQ (plan.planned, shares);
        if (! shares)
            continue;
        const DeviceShare& glue = plan.entries[DeviceShares::glue];
        const DeviceShare& saturation = plan.entries[DeviceShares::saturation];
        const DeviceShare& limiter = plan.entries[DeviceShares::limiter];
        // The three asked shares are optional and are dereferenced below, so all of them must be
        // present before the test goes on.
        ASSERT_TRUE (glue.asked && saturation.asked && limiter.asked);
        EXPECT_DOUBLE_EQ (*glue.asked, 0.3);
        EXPECT_DOUBLE_EQ (*saturation.asked, 0.2);
        EXPECT_DOUBLE_EQ (*limiter.asked, 0.5) << "the limiter is asked the rest";
        EXPECT_EQ (limiter.stop, 8);
        const std::vector<std::string> lines = passDetailLines (plan);
        ASSERT_GE (lines.size(), 4u);
        EXPECT_EQ (lines[0].rfind ("Glue: asked 30", 0), 0u) << lines[0];
        EXPECT_EQ (lines[3].rfind ("Limiter: asked 50", 0), 0u) << lines[3];
        ASSERT_TRUE (plan.totalReduction.has_value());
        EXPECT_GE (*plan.totalReduction, 0.0);
        // With no reduction there is no total to divide, so the parts need not add up to 1. A
        // stage without a take counts as 0 in the sum.
        if (*plan.totalReduction > 0.0)
        {
            // Every stage's take is its part of the one total.
            double took = 0.0;
            for (const DeviceShare& d : plan.entries)
                took += d.took.value_or (0.0);
            EXPECT_NEAR (took, 1.0, 1e-9);
        }
    }
}

// A master whose stage-share rebalancing moved its stages stores the settings its landed pass
// rendered with: the glue's mix the rebalancing settled, not the plan's, with everything else the
// chain ran the pass with, so that a master rendered again from them is the one delivered.
TEST (SessionMaster, AMasterStoresTheStagesItsRebalancedLandingRanWith)
{
    Source source = musicLike (8.0);
    auto s = sessionFor (source, "maxClean");
    s->settings.stages.glue.hand.on = { 1, true };
    s->settings.stages.glue.hand.share = { 0.3, true };
    s->settings.stages.saturation.hand.on = { 1, true };
    s->settings.stages.saturation.hand.share = { 0.2, true };
    const SessionResult r = s->apply (masterRequest (4));
    ASSERT_EQ (r.code, notRejected);
    // What the chain last rendered once the search has landed, before anything renders again.
    ChainSettings ran;
    double plannedMix = std::nan ("");
    std::int32_t rebalances = 0;
    bool finished = false;
    // The call limit turns a master that never finishes into a failed assertion instead of an
    // endless loop.
    for (int call = 0; call < 400000 && ! finished; ++call)
    {
        s->run (16);
        if (s->engineHolder != nullptr)
        {
            const MasterEngine& e = s->engineHolder->engine;
            // The snapshot is taken again after every call in which the search has landed and the
            // engine is between its trace pass and the end, so the last one before the finish
            // remains. It is a copy, and can be read after the loop whatever has become of the
            // engine.
            if (e.state >= EngineState::tracePass && e.state <= EngineState::mastered && e.search.state == GainSearchState::landed)
            {
                ran = e.plan.chain;
                // Rebalancing moves the stages in the running chain and leaves the plan's as they
                // were. The snapshot therefore takes the plan's settings and replaces their stages
                // with the chain's, while the plan's own mix is kept beside it for comparison.
                ran.stages = e.chain.stages;
                plannedMix = e.plan.chain.stages.glueRouting.glueMix;
                rebalances = e.search.rebalanceCount;
            }
        }
        // Only this request's finish counts, and once seen it stays set for the rest of the loop.
        for (const SessionEvent& e : eventsOf (*s))
            finished = finished || (e.itemId == r.id && e.kind == EventKind::masterFinished);
    }
    ASSERT_TRUE (finished);
    // If nothing was rebalanced, the planned and the landed stages could be equal, and the
    // comparisons below would pass even for a master that stored the plan's.
    ASSERT_GT (rebalances, 0);
    ASSERT_EQ (s->masterCount, 1u);
    const ChainSettings& stored = s->masterRun (0)->chain;
    EXPECT_NE (ran.stages.glueRouting.glueMix, plannedMix) << "the fixture's rebalancing moves the glue's mix";
    // These values are compared exactly, without a tolerance, because the record has to hold the
    // very numbers the pass ran with.
    EXPECT_EQ (stored.stages.glueRouting.glueMix, ran.stages.glueRouting.glueMix);
    EXPECT_EQ (stored.stages.saturation.mix, ran.stages.saturation.mix);
    EXPECT_EQ (stored.stages.saturation.liftDb, ran.stages.saturation.liftDb);
    EXPECT_EQ (stored.stages.secondGainDb, ran.stages.secondGainDb);
    EXPECT_EQ (MasterPlan::fingerprint (stored), MasterPlan::fingerprint (ran));
}

// A master's progress is its whole run's share, rising through its passes: a mode master climbs
// through its approach and renders (by the rule-4 weights) and a plain one through its expected
// passes, never back and never to 1 before it is done, instead of standing at each phase's end.
TEST (SessionMaster, AMastersProgressRisesThroughItsWholeRun)
{
    Source source = musicLike (8.0);
    for (const char* target : { "curve4Dense", "maxClean" })
    {
        SCOPED_TRACE (target);
        // Both sessions are made for the same target, and the mode override alone makes them
        // differ. The loop's string only chooses the override and labels failures.
        auto s = sessionFor (source, "youtube");
        if (std::string (target) == "curve4Dense")
            s->settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::curve4Dense), true };
        else
            s->settings.modeOverride = { static_cast<std::uint8_t> (config::LoudnessMode::maxClean), true };
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        ASSERT_EQ (s->engineHolder->engine.plan.asIsKind, 0);
        std::vector<double> running;
        // Only reports from the rendering phase are gathered; those of other phases would mix
        // other bars into the sequence.
        for (const SessionEvent& e : masterEvents (*s, r.id))
            if (e.kind == EventKind::progress && e.status.phase == WorkPhase::rendering)
                running.push_back (e.status.fraction);
        // The first and last elements are read below, so the list may not be empty, and a bar told
        // in only a few reports would prove little about rising.
        ASSERT_GT (running.size(), 20u);
        EXPECT_LT (running.front(), 0.1);
        // Equal neighbours are allowed, since a step may add nothing visible; only a fall is
        // wrong. The assertion ends the test at the first fall instead of reporting those after it
        // too.
        for (std::size_t i = 1; i < running.size(); ++i)
            ASSERT_GE (running[i], running[i - 1]) << i;
        EXPECT_LT (running.back(), 1.0);
        // Its middle is told on the way, not jumped over.
        const auto within = std::count_if (running.begin(), running.end(), [] (double f) { return f > 0.2 && f < 0.7; });
        EXPECT_GT (within, 5);
    }
}

// While a master runs, its progress carries how far its current stage has come (the scan or the
// pass under way); once it is done it carries none. A curve master that follows the level rules
// then tells its delivery render the same way, its bar moving while the render runs.
TEST (SessionMaster, AMastersProgressCarriesItsStagesShareUntilItIsDone)
{
    Source source = musicLike (8.0);
    const struct
    {
        const char* name;
        std::uint8_t mode;
        bool tellsDelivery;
    } cases[] { { "curve4Dense", static_cast<std::uint8_t> (config::LoudnessMode::curve4Dense), true },
                { "maxClean", static_cast<std::uint8_t> (config::LoudnessMode::maxClean), false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = sessionFor (source, "youtube");
        s->settings.modeOverride = { c.mode, true };
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        int running = 0;
        int withShare = 0;
        int done = 0;
        for (const SessionEvent& e : masterEvents (*s, r.id))
        {
            if (e.kind != EventKind::progress)
                continue;
            if (e.status.phase == WorkPhase::rendering)
            {
                ++running;
                // The detail is read only when its flag is set. Reports without one are allowed
                // while rendering, which is why they are counted apart from the total.
                if (e.status.hasDetail != 0)
                {
                    ++withShare;
                    EXPECT_GE (e.status.detail, 0.0);
                    EXPECT_LE (e.status.detail, 1.0);
                }
            }
            else if (e.status.phase == WorkPhase::done)
            {
                ++done;
                EXPECT_EQ (e.status.hasDetail, 0);
            }
        }
        // The loop checks only the done reports it meets, so their number is checked here: none
        // would leave the missing detail untested.
        EXPECT_EQ (done, 1);
        ASSERT_GT (running, 20);
        EXPECT_GT (withShare, 20) << "the passes tell how far they have come, of " << running;

        std::vector<SessionEvent> delivery;
        // The delivery render goes on after the master's finish, for as long as its pointer is
        // set. The session is run one step at a time so that the reports of each step are
        // collected, and the limit ends a render that never completes.
        for (int call = 0; call < 200000 && s->deliveryRender != nullptr; ++call)
        {
            s->run (1);
            for (const SessionEvent& e : eventsOf (*s))
                if (e.itemId == r.id && e.kind == EventKind::progress && e.status.phase == WorkPhase::deliveryRender)
                    delivery.push_back (e);
        }
        // A master that does not tell its delivery must have posted no such report at all, and the
        // checks below would have nothing to read.
        if (! c.tellsDelivery)
        {
            EXPECT_TRUE (delivery.empty());
            continue;
        }
        ASSERT_GT (delivery.size(), 3u);
        const SessionEvent& last = delivery.back();
        EXPECT_EQ (last.status.fraction, 1.0);
        EXPECT_EQ (last.status.hasDetail, 0);
        int rendering = 0;
        // The last report has been checked already and follows other rules, full and without a
        // detail, so the loop ends one before it.
        for (std::size_t i = 0; i + 1 < delivery.size(); ++i)
        {
            const WorkStatus& st = delivery[i].status;
            if (i > 0)
            {
                EXPECT_GE (st.fraction, delivery[i - 1].status.fraction) << i;
            }
            // During the delivery the stage is the whole job, so a detail, where there is one,
            // equals the fraction exactly.
            if (st.hasDetail != 0)
            {
                EXPECT_EQ (st.detail, st.fraction) << i;
            }
            // Reports above 0 and below 0.4 are taken as the render's part of the bar, and each
            // must carry a detail. Beyond that range a report may go without.
            if (st.fraction > 0.0 && st.fraction < 0.4)
            {
                ++rendering;
                EXPECT_EQ (st.hasDetail, 1) << i;
            }
        }
        // 8 s rendered 1024 frames a step: the render's part of the bar is told step by step.
        EXPECT_GT (rendering, 100);
    }
}

TEST (SessionMaster, AnAsIsMasterPostsExactlyOneDeliveryNoteThenReadyAndFinished)
{
    Source hot = sine (2, 6.0, 1000.0, -1.2);
    auto s = sessionFor (hot, "spotify");
    const SessionResult r = s->apply (masterRequest (6));
    ASSERT_EQ (r.code, notRejected);
    ASSERT_NE (s->engineHolder, nullptr);
    // Makes sure the source really led to an as-is plan, or the checks below would describe the
    // wrong route. It has to come before the events are gathered, because the holder is expected
    // to be null afterwards.
    ASSERT_NE (s->engineHolder->engine.plan.asIsKind, 0);
    const std::vector<SessionEvent> events = masterEvents (*s, r.id);
    ASSERT_GE (events.size(), 3u);
    // Adds up the different notes that can tell an as-is delivery; whichever applies, the sum must
    // be 1.
    const int delivery = countNotesIn (events, messageId::rule4AsIs, messageId::rule4AsIsPeaksGain)
                         + countNotes (events, messageId::rule4Quiet) + countNotes (events, messageId::sourceDeliveryAsIs)
                         + countNotes (events, messageId::sourceDeliveryPeaksOnly);
    EXPECT_EQ (delivery, 1);
    EXPECT_EQ (countNotes (events, messageId::masterPass), 0);
    // At least three events were asserted above, so n - 3 cannot wrap below zero.
    const std::size_t n = events.size();
    EXPECT_EQ (events[n - 1].kind, EventKind::masterFinished);
    EXPECT_EQ (events[n - 2].kind, EventKind::note);
    EXPECT_EQ (events[n - 2].note.message.id, messageId::masterReady);
    EXPECT_EQ (events[n - 3].kind, EventKind::note);
    // The finished samples outlive the engine: the output is held and its PCM is present although
    // the holder has been released.
    EXPECT_TRUE (s->deliveredOutputHeld);
    EXPECT_NE (s->deliveredPcm, nullptr);
    EXPECT_EQ (s->engineHolder, nullptr);
    ASSERT_EQ (s->masterCount, 1u);
    const MasterRecord& record = s->masters[0];
    EXPECT_EQ (record.hasResult, 1);
    EXPECT_EQ (record.hasLanding, 0);
    EXPECT_EQ (record.landing.kind, LandingOutcome::Kind::otherEnd);
    const MasterReadings& readings = record.result.readings;
    // The passes row is the last but one, so the index needs two rows or more.
    ASSERT_GE (readings.count, 2);
    // An as-is master ran no landing pass.
    EXPECT_EQ (readings.rows[readings.count - 2].code, readingCode::passes);
    EXPECT_EQ (readings.rows[readings.count - 2].message.arguments[0].number, 0.0);
}

TEST (SessionMaster, TheAsIsDeliveryNoteFollowsTheLevelRulesDecision)
{
    struct Case
    {
        std::uint8_t decided;
        std::uint8_t quiet;
        std::uint8_t kind;
        double remainder;
        std::vector<std::uint16_t> ids;
        std::uint8_t approach = 0;   // the quiet landing went by the approach route, its remainder kept there
    };
    // Each row gives the plan's fields and the exact notes in order. A quiet landing is told by
    // the quiet note whether the level rules decided it or the approach route did, and a remainder
    // above 0 adds the held note: 0.8 gives two notes, 0.0 gives one. In the last row the approach
    // flag without the quiet flag changes nothing, and the plain peaks-only note is posted.
    const Case cases[] = {
        { 1, 1, 2, 0.8, { messageId::rule4Quiet, messageId::rule4QuietHeld } },
        { 1, 1, 2, 0.0, { messageId::rule4Quiet } },
        { 1, 1, 1, 0.0, { messageId::rule4Quiet } },
        { 1, 0, 1, 0.0, { messageId::rule4AsIs } },
        { 1, 0, 2, 0.0, { messageId::rule4AsIsPeaks } },
        { 0, 0, 1, 0.0, { messageId::sourceDeliveryAsIs } },
        { 0, 0, 2, 0.0, { messageId::sourceDeliveryPeaksOnly } },
        { 0, 1, 2, 0.8, { messageId::rule4Quiet, messageId::rule4QuietHeld }, 1 },
        { 0, 1, 2, 0.0, { messageId::rule4Quiet }, 1 },
        { 0, 0, 2, 0.0, { messageId::sourceDeliveryPeaksOnly }, 1 },
    };
    for (const Case& c : cases)
    {
        EnginePlan plan;
        plan.landingDecided = c.decided;
        plan.landingQuiet = c.quiet;
        plan.asIsKind = c.kind;
        plan.approach = c.approach;
        (c.approach != 0 ? plan.approachRemainderDb : plan.asIsRemainderDb) = c.remainder;
        plan.asIsPushDb = 1.0;
        plan.landingTargetLufs = -16.0;
        // No reading of the finished master is passed here, so the plan's own remainder decides
        // whether the held note is added.
        const LandingNotes notes = asIsDeliveryNotes (plan);
        std::vector<std::uint16_t> ids;
        for (std::uint8_t i = 0; i < notes.count; ++i)
            ids.push_back (notes.messages[i].id);
        EXPECT_EQ (ids, c.ids) << int (c.decided) << int (c.quiet) << int (c.kind) << " " << c.remainder << " " << int (c.approach);
    }

    // With the master's own reading, the quiet note quotes how far the file stays under its
    // target, whatever the plan estimated: a plan that held nothing back, a master 10.9 LU under.
    EnginePlan quiet;
    quiet.landingDecided = 1;
    quiet.landingQuiet = 1;
    quiet.asIsKind = 2;
    quiet.asIsPushDb = 0.4;
    quiet.asIsRemainderDb = 0.0;
    quiet.landingTargetLufs = -14.0;
    // The distance comes from the reading: -14.0 - (-24.93) = 10.93, quoted as 10.9. The plan's
    // remainder of 0.0 would have given only one note.
    const LandingNotes held = asIsDeliveryNotes (quiet, -24.93);
    ASSERT_EQ (held.count, 2);
    // The numbers and their units are joined by no-break spaces, so a text with plain spaces would
    // not match.
    EXPECT_EQ (renderMessage (held.messages[1], 0), "The limiter stops at 0.4\u00a0dB: the master stays 10.9\u00a0LU under the target.");
    // The opposite case: the plan expects 2.7 dB to be left, but a reading of -13.98 is 0.02 above
    // the target, so the reading wins and the held note is dropped.
    quiet.asIsRemainderDb = 2.7;
    EXPECT_EQ (asIsDeliveryNotes (quiet, -13.98).count, 1) << "a master at its target stays under it by nothing";
}

TEST (SessionMaster, ALandingThatFailedOrWasCancelledFinishesWithItsNotesButDeliversNothing)
{
    struct Case
    {
        std::int32_t code;
        LandingOutcome::Kind kind;
        int failedNotes;
    };
    Source source = musicLike (8.0);
    // Code 8 must end as a failed landing with its note, and code 9 as a cancelled one without;
    // apart from that both go through the same checks.
    for (const Case c : { Case { 8, LandingOutcome::Kind::failed, 1 }, Case { 9, LandingOutcome::Kind::cancelled, 0 } })
    {
        SCOPED_TRACE (c.code);
        auto s = sessionFor (source, "spotify");
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        // A second request waits behind the first, so the test can also see that an undelivered
        // master does not block the queue.
        const std::uint32_t next = s->apply (masterRequest (5)).id;
        ASSERT_NE (s->engineHolder, nullptr);
        for (int i = 0; i < 40; ++i)
            s->run (1);
        // The search is ended by hand below, so the first master must still be the active one
        // after the 40 steps; otherwise the wrong search, or none, would be ended.
        ASSERT_EQ (s->activeMasterId, r.id);
        ASSERT_NE (s->engineHolder, nullptr);
        s->engineHolder->engine.endGainSearch (c.code);

        const std::vector<SessionEvent> events = masterEvents (*s, r.id);
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.back().kind, EventKind::masterFinished);
        int failures = 0;
        for (const SessionEvent& e : events)
            failures += e.kind == EventKind::failed ? 1 : 0;
        // A landing that fails is still a finished master: it ends with the finish event and a
        // stored record, and no failed event is posted.
        EXPECT_EQ (failures, 0);
        EXPECT_EQ (countNotes (events, messageId::masterLandingFailed), c.failedNotes);
        EXPECT_EQ (countNotesIn (events, messageId::masterDamage, messageId::masterDamageUnmeasured), 1);
        EXPECT_EQ (countNotesIn (events, messageId::masterLraChange, messageId::masterLraUnmeasured), 1);
        EXPECT_EQ (countNotes (events, messageId::masterReady), 0);
        EXPECT_FALSE (s->deliveredOutputHeld);
        EXPECT_EQ (s->deliveredPcm, nullptr);
        EXPECT_EQ (slotStatus (*s, r.id), MasterSlotStatus::finished);
        ASSERT_EQ (s->masterCount, 1u);
        const MasterRecord& record = s->masters[0];
        EXPECT_EQ (record.hasLanding, 1);
        EXPECT_EQ (record.landing.kind, c.kind);
        EXPECT_EQ (record.landing.deliverPcm, 0);
        EXPECT_EQ (record.hasResult, 1);
        // Nothing is held, so the next master may begin at once.
        EXPECT_TRUE (s->canStartNextMaster() || s->activeMasterId == next);
    }
}

TEST (SessionMaster, AKeptGlueTraceShowsTheGlueThroughItsMix)
{
    struct Case
    {
        std::uint64_t glueRows; // 0: the run kept no glue trace
        double mix;
        std::uint8_t kind;
        bool mixed;
    };
    // The first row mixes by half and the second asks for 1.7, which is taken as 1. The last two
    // must leave the trace alone, one because no glue rows were kept, the other because the
    // summary's kind is not 0.
    const Case cases[] = { { 2, 0.5, 0, true }, { 2, 1.7, 0, true }, { 0, 0.5, 0, false }, { 2, 0.5, 1, false } };
    for (const Case& c : cases)
    {
        auto run = std::make_unique<MasterRun>();
        // One buffer holds two traces: points 0 and 1 belong to the glue, points 2 and 3 to the
        // limiter. All start alike, so any difference afterwards comes from the mixing.
        run->buffers.gainReduction.assign (4, CopiedTracePoint { -1.0, 6.0, 0.0, 3, 0 });
        run->buffers.glueTrace.assign (c.glueRows, CopiedTracePoint {});
        run->chain.stages.glueRouting.glueMix = c.mix;
        LandingReport report;
        TraceHeader& glue = report.outcome.summaries[0];
        glue.present = 1;
        glue.kind = c.kind;
        // The header points into the run's own buffer, so the mixing changes the points in place.
        // The two rows copied are its limit; going past them would alter the limiter's points.
        glue.rows = run->buffers.gainReduction.data();
        glue.rowsCopied = 2;
        mixGlueTrace (*run, report);

        const double mix = std::min (c.mix, 1.0);
        // The expected value goes through float so that it is rounded to the precision the trace
        // keeps. Without that the exact comparison could fail in the last digits.
        const double expected = c.mixed ? static_cast<double> (static_cast<float> (mixGainDb (6.0, mix))) : 6.0;
        const CopiedTracePoint& first = run->buffers.gainReduction[0];
        EXPECT_EQ (first.maximum, expected) << c.glueRows << " " << c.mix << " " << int (c.kind);
        EXPECT_EQ (first.minimum, -1.0);  // no reduction: left as it is
        EXPECT_EQ (first.mean, 0.0);
        EXPECT_EQ (run->buffers.gainReduction[2].maximum, 6.0); // the limiter's trace beside it
    }
}

TEST (SessionMaster, TheResultNotesOpenWithTheTooHotNoteAndCloseWithTheVinylAndQuietNotes)
{
    struct Case
    {
        std::uint8_t overLimit;
        std::uint8_t assessed;
        std::uint8_t delivered;
        std::vector<std::uint16_t> ids;
    };
    // The lists fix the order as well as the choice of notes. Both cases ask for vinyl and mark
    // the input as quiet, but only the second, which is assessed and delivered, gets the quiet
    // note; the first, not assessed, can only say that vinyl could not be checked.
    const Case cases[] = {
        { 1, 0, 0, { messageId::rule4AsIsTooHot, messageId::masterDamageUnmeasured, messageId::masterLraUnmeasured,
                     messageId::masterVinylUncheckable } },
        { 0, 1, 1, { messageId::masterDamageUnmeasured, messageId::masterLraUnmeasured, messageId::masterVinylDeparts,
                     messageId::masterQuietInput } },
    };
    for (const Case& c : cases)
    {
        auto engine = std::make_unique<MasterEngine>();
        engine->plan.overLimit = c.overLimit;
        engine->plan.asIsAtLufs = -9.0;
        engine->plan.asIsRemainderDb = 2.5;
        engine->plan.vinyl.wanted = 1;
        engine->plan.vinyl.assessed = c.assessed;
        engine->plan.vinyl.quietInput = 1;
        // Apart from the delivered flag and the applied gain the result stays at its defaults,
        // which is why both lists carry the unmeasured forms of the damage and range notes.
        EngineResult result;
        result.block.delivered = c.delivered;
        result.block.headline[SearchEndResults::gainApplied] = { 20.0, 1 };
        const LandingReport report; // kind 4: no landing note
        const MasterResultNotes notes = masterResultNotes (*engine, report, result);
        std::vector<std::uint16_t> ids;
        for (std::uint8_t i = 0; i < notes.count; ++i)
            ids.push_back (notes.messages[i].id);
        EXPECT_EQ (ids, c.ids) << int (c.overLimit);
    }
}

TEST (SessionMaster, ALandingReportSpansStepsAndTheFinishKeepsTheEnginesOwnAnswer)
{
    // The engine's answer when the report began decides the delivery, not the 1 the steps
    // that only build the report take it as.
    Source source = musicLike (8.0);
    // Answer 1 delivers and answer 2 does not, while the report is set up identically for both.
    for (const std::int32_t answer : { 1, 2 })
    {
        SCOPED_TRACE (answer);
        auto s = sessionFor (source, "spotify");
        const SessionResult r = s->apply (masterRequest (4));
        ASSERT_EQ (r.code, notRejected);
        for (int i = 0; i < 5; ++i)
            s->run (1);
        ASSERT_NE (s->engineHolder, nullptr);
        GainSearch& search = s->engineHolder->engine.search;
        // The limiter's and the peak cut's views, which every master copies; no glue or saturation.
        for (const std::size_t t : { copiedTraceViews[0], copiedTraceViews[1] })
        {
            search.reductionTraces[t].points.assign (2000, SearchTracePoint {});
            search.reductionTraces[t].frameCount = 8 * 48000;
            search.reductionTraces[t].means = 1;
        }
        search.reductionTraces[copiedTraceViews[2]].points.clear();
        search.reductionTraces[copiedTraceViews[3]].points.clear();
        MasterRun& run = s->runs[0];
        // The two filled views share this buffer and need 2 * 2000 = 4000 points. The glue and
        // saturation buffers are empty to match their cleared views.
        run.buffers.gainReduction.assign (4000, CopiedTracePoint {});
        run.buffers.glueTrace.assign (0, CopiedTracePoint {});
        run.buffers.saturationTrace.assign (0, CopiedTracePoint {});
        ASSERT_TRUE (beginLandingReport (search, 0, 0, run, s->landingReport));
        // The report says deliver in both runs and only the stored engine answer differs. If the
        // finish trusted the report, answer 2 would wrongly hold output.
        s->landingReport.deliverPcm = 1;
        s->landingInProgress = 1;
        s->landingCounter = 0;
        s->landingEngineResult = answer;

        s->run (1);
        // After one step the count stands at 1024 of 2000, and the master must still be active;
        // the second step completes the report and finishes the master.
        EXPECT_EQ (s->landingCounter, 1024u);
        EXPECT_EQ (s->landingInProgress, 1);
        EXPECT_EQ (s->activeMasterId, r.id);
        s->run (1);
        EXPECT_EQ (s->landingInProgress, 0);
        EXPECT_EQ (s->masterActive, 0);
        const auto events = eventsOf (*s);
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.back().kind, EventKind::masterFinished);
        EXPECT_EQ (countNotes (events, messageId::masterReady), answer == 1 ? 1 : 0);
        EXPECT_EQ (s->deliveredOutputHeld, answer == 1);
        ASSERT_EQ (s->masterCount, 1u);
        // The record's deliver flag, set to 1 before the steps, has to be 0 again for answer 2.
        EXPECT_EQ (s->masters[0].landing.deliverPcm, answer == 1 ? 1 : 0);
        // All 2000 points arrived, so the break between the two steps lost none.
        EXPECT_EQ (s->masters[0].landing.outcome.summaries[1].rowsCopied, 2000u);
    }
}
