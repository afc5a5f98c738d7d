/*
 * Carries one master through a session in stages: open makes the session and loads the source,
 * queueMaster submits the master, render takes out its samples, settle waits for the late readings
 * and deliver has the damage graded. The stages share the session, the ids and the progress flags
 * held in the job, so they must run in that order. Work advances through runBatch, and the loops
 * test their flags again after each batch. Cancellation is looked at between batches, and a
 * failure passes through fail, which tells the observer once.
 */
#include "core/jobs/MasterJob.h"

#include "core/engine/Reading.h"
#include "core/jobs/MachineMemory.h"
#include "core/jobs/MeasuredSource.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/MasterMessages.h"
#include "core/session/CreateSession.h"
#include "core/session/Session.h"
#include "core/session/work/SessionWork.h"
#include "core/tuning/RefusalCode.h"

#include <atomic>
#include <cmath>

namespace tamblet::brimvale
{
namespace vs = vantrel::session;

namespace
{
// Cancellation and events wait for the end of a batch, so a larger number makes a cancel slower to
// take effect.
constexpr std::uint32_t stepsPerBatch = 16;

// Stands in for a null source. It is static, so the reference outlives whatever view is made from
// it.
const SourceAudio& emptySource()
{
    static const SourceAudio none;
    return none;
}

// Whole renders spare a grading its second render. The gradings of the process keep at most
// this many bytes of them at once (a song's pair fits), the others holding batches of theirs: so
// the masters of an hour-long mix, or many masters at once, hold no renders whole beside them.
constexpr std::uint64_t wholeRendersAllowance = std::uint64_t { 256 } << 20;

std::atomic<std::uint64_t>& wholeRendersLeft()
{
    static std::atomic<std::uint64_t> left { wholeRendersAllowance };
    return left;
}

/** A share of the process's allowance for whole renders, taken whole or not at all, given back
    when it goes. */
class WholeRendersShare
{
public:
    // Example: with 256 MiB left, a share of 100 MiB leaves 156 and a second leaves 56; a third
    // finds too little and keeps bytes at 0 without waiting.
    explicit WholeRendersShare (std::uint64_t wanted) noexcept
    {
        std::atomic<std::uint64_t>& left = wholeRendersLeft();
        std::uint64_t now = left.load();
        // A failed exchange loads the current amount into now, so the condition is tested afresh
        // against what other threads have left.
        while (wanted != 0 && now >= wanted && ! left.compare_exchange_weak (now, now - wanted))
        {
        }
        // A successful exchange leaves now at the amount before the subtraction, so this test
        // holds exactly when the share was taken.
        if (wanted != 0 && now >= wanted)
            bytes = wanted;
    }
    // A share that got nothing adds 0, so no test is needed. Copying is ruled out because two
    // copies would give the same bytes back twice.
    ~WholeRendersShare() { wholeRendersLeft().fetch_add (bytes); }
    WholeRendersShare (const WholeRendersShare&) = delete;
    WholeRendersShare& operator= (const WholeRendersShare&) = delete;

    std::uint64_t bytes = 0;
};

// The id goes into both id fields, so one helper serves the delivery of a master and the cancel of
// either a master or a delivery.
vs::SessionRequest idRequest (vs::RequestKind kind, std::uint64_t tag, std::uint32_t id)
{
    vs::SessionRequest r;
    r.tag = tag;
    r.kind = kind;
    r.jobId = id;
    r.masterId = id;
    return r;
}
} // namespace

// The target is looked up before the session is made, so an unknown key costs no session. On false
// the failure has already been passed to fail, and the later stages must not run.
bool MasterJob::open()
{
    const vs::TargetCatalogue& catalogue = vs::TargetCatalogue::instance();
    if (catalogue.find (order.targetKey) == nullptr)
        return fail (vs::coreText (failKeys::noTarget, { std::string_view (order.targetKey) }), FailReason::other);

    vs::CreateSessionResult made = vs::createSession();
    if (made.status == vs::CreateStatus::floatEnvironment)
        return fail (vs::coreText (failKeys::sessionFlushes), FailReason::other);
    if (made.status != vs::CreateStatus::made || made.session == nullptr)
        return fail (vs::coreText (failKeys::sessionNotCreated), FailReason::other);
    session = std::move (made.session);
    if (team.prepare (teamMembers) > 1)
        session->team = &team;
    // The session sizes its work against what this machine can give beside the source it was
    // handed and the master the job will hold once it is made, so that a source too large for
    // it is refused before its work, not after minutes in swap or in a failed allocation.
    const std::uint64_t sourceBytes = source != nullptr ? sampleBytes (source->channels) : 0;
    const double masterRate = static_cast<double> (targetEntry().sampleRate);
    session->limits.memoryLimitBytes =
        sessionMemoryLimit (sourceBytes, masterBytes (sourceBytes, source != nullptr ? source->sampleRate : 0.0, masterRate));

    // Blocks until the shared measurement ends, feeding its share to this job's tracker. The
    // analysis may come back null, and the load below then goes ahead without one.
    if (measured != nullptr)
        analysis = measured->wait (*cancel, [this] (double fraction) { tracker.measured (fraction); });
    if (cancelIfAsked())
        return false;

    view = std::make_unique<SourceView> (source != nullptr ? *source : emptySource());
    const vs::SessionRequest load = view->loadRequest (nextRequestId++);
    // The session reads the source where the pool keeps it: every master of a file shares one
    // copy of its samples.
    session->lendingSource = source;
    const vs::SessionResult answer = vs::applyWithSharedAnalysis (*session, load.tag, load.load, analysis.get());
    // The loan ends before the answer is examined, so it is dropped whether or not the load was
    // refused.
    session->lendingSource.reset();
    readEvents();
    if (answer.code != vs::notRejected)
        return fail (describeRefusal (answer, load, false, static_cast<double> (session->limits.memoryLimitBytes)), FailReason::other);
    if (analysis != nullptr)
        recordObservations();

    const vs::TargetOverrides overrides { order.ownLufs, order.ownDbtp };
    for (const vs::SessionRequest& request : catalogue.jobRecords (order.targetKey, overrides, nextRequestId))
        if (! applyRequest (request))
            return false;

    // The pool passes NaN for a plain master and for a fit's take, which leaves the session
    // without this limit; a damage search passes a real ceiling for its takes.
    if (std::isfinite (ceilingLufs))
        session->setOptionalLimit (ceilingLufs);
    if (order.driveDb)
        session->setDrive (*order.driveDb);
    if (const auto levels = vs::targetLoudnessAndCeiling (order.targetKey, order.ownLufs, order.ownDbtp))
        session->setTargetLoudnessAndCeiling (levels->lufs, levels->dbtp);
    return true;
}

// Needs a session that open has loaded. The plan and saturation records go in only once measuring
// is over, and before the master request, so that they are in place when the master is asked for.
bool MasterJob::queueMaster()
{
    while (session->state == vs::SessionState::measuring)
    {
        if (cancelIfAsked())
            return false;
        // The batch that completes the measuring may also leave the session idle, so the state is
        // read again before a false return counts as failure.
        if (! runBatch() && session->state == vs::SessionState::measuring)
            return fail (failureText.empty() ? vs::coreText (failKeys::sourceNotMeasured) : failureText, FailReason::other);
    }

    for (const vs::SessionRequest& request : vs::planJobRecords (vs::targetLevelsForPlan (order.targetKey, order.ownLufs), nextRequestId))
        if (! applyRequest (request))
            return false;
    for (const vs::SessionRequest& request : vs::saturationShapeRecords (order.targetKey, order.warm, nextRequestId))
        if (! applyRequest (request))
            return false;

    // Kept in the job because render needs the same request to describe a refusal that arrives
    // after queueing.
    masterRequest = {};
    masterRequest.tag = nextRequestId++;
    masterRequest.kind = vs::RequestKind::master;
    masterRequest.master.tag = masterRequest.tag;
    masterRequest.master.clippedConsent = order.clippedConsent ? 1 : 0;
    const vs::SessionResult answer = session->apply (masterRequest);
    if (answer.code == vs::notRejected)
        masterId = static_cast<std::int32_t> (answer.id);
    readEvents();
    // Passing this test means only that the request was taken in; render still watches
    // queuedRefusal.
    if (answer.code != vs::notRejected)
        return fail (describeRefusal (answer, masterRequest, false, static_cast<double> (session->limits.memoryLimitBytes)),
                     answer.code == vs::rejectedClippedGain ? FailReason::clippedRefused : FailReason::other);
    return true;
}

// Runs batches until the master is finished, then moves the result out of the session into the
// job. It succeeds only if a result is recorded and the session still holds this master's output.
bool MasterJob::render()
{
    while (! masterFinished)
    {
        if (cancelIfAsked())
            return false;
        if (queuedRefusal != vs::notRejected)
        {
            // The master waited in the session's queue and was refused when its turn came.
            vs::SessionResult answer;
            answer.tag = masterRequest.tag;
            answer.code = queuedRefusal;
            return fail (describeRefusal (answer, masterRequest, false, static_cast<double> (session->limits.memoryLimitBytes)),
                         queuedRefusal == vs::rejectedClippedGain ? FailReason::clippedRefused : FailReason::other);
        }
        // The last batch can finish the master and report idle at once, so masterFinished decides.
        if (! runBatch() && ! masterFinished)
            return fail (currentFailureText(), FailReason::other);
    }
    madeAt = logSeconds();

    const vs::MasterRecord* record = masterRecord();
    // The third part of the key must equal this master's id, so that output held for another
    // master is not taken for this one.
    const bool held = session->deliveredOutputHeld && session->deliveredKey[2] == static_cast<std::uint64_t> (masterId)
                      && session->deliveredPcm != nullptr;
    if (record == nullptr || record->hasResult == 0 || ! held)
        return fail (currentFailureText(), FailReason::other);
    // A negative frame count becomes 0 here instead of wrapping to a huge unsigned number.
    pcmFrames = session->deliveredFrames > 0 ? static_cast<std::uint64_t> (session->deliveredFrames) : 0;
    pcmChannels = session->deliveredChannels;
    pcmRate = session->deliveredRate;
    // Frames, channels and rate are copied first, while the session still holds the output they
    // describe.
    pcm = session->takeDeliveredPcm();
    tracker.finish();
    return true;
}

// Runs on until the crest is known and the whole impact loss is no longer pending; absent costs do
// not count as pending. A missing record or an idle session also ends the wait with true, so
// readings may still be open. Only a cancel gives false.
bool MasterJob::settle()
{
    for (;;)
    {
        const vs::MasterRecord* record = masterRecord();
        if (record == nullptr)
            break;
        const bool costsPending = record->result.costsPresent != 0
                                  && record->result.costs[vs::impactLossWhole].status == vs::readingPending;
        if (record->crest.message().known() && ! costsPending)
            break;
        if (cancelIfAsked())
            return false;
        if (! runBatch())
            break;
    }
    settledAt = logSeconds();
    settled = true;
    return true;
}

// With checkCancel a cancel is reported to the observer as a failure; without it the delivery is
// withdrawn and false returned, with no report from here. A refused grading does not fail the job.
bool MasterJob::deliver (bool checkCancel)
{
    const vs::MasterRun* run = session->masterRun (session->masterIndex (static_cast<std::uint32_t> (masterId)));
    // Lives until the function returns, so the allowance is given back on each way out, cancels
    // included.
    const WholeRendersShare share (run != nullptr ? run->grading.outputCopyBytes : 0);
    session->wholeRendersAllowance = share.bytes;
    const vs::SessionRequest request = idRequest (vs::RequestKind::deliver, nextRequestId++, static_cast<std::uint32_t> (masterId));
    const vs::SessionResult answer = session->apply (request);
    deliveryId = static_cast<std::int32_t> (answer.id);
    // Without an id in the answer, the delivery rows are searched for this master, so that a later
    // cancel can still name its delivery.
    if (deliveryId == 0)
        for (std::uint32_t i = 0; i < session->deliveryCount && i < vs::deliveryRowCapacity; ++i)
            if (session->deliveries[i].masterId == static_cast<std::uint32_t> (masterId))
            {
                deliveryId = static_cast<std::int32_t> (session->deliveries[i].id);
                break;
            }
    readEvents();
    // Damage already settled or queued is no refusal here: the loop below waits for it. Another
    // refusal is logged and marks the delivery done, which skips the loop.
    if (answer.code != vs::notRejected && answer.code != vs::rejectedDamageSettled && answer.code != vs::rejectedDamageQueued)
    {
        log.addNow (describeRefusal (answer, request, true));
        delivered = true;
    }

    tracker.setStage (MasterStage::gradingDamage);
    while (! delivered)
    {
        if (checkCancel)
        {
            if (cancelIfAsked())
                return false;
        }
        else if (cancel->load())
        {
            if (deliveryId != 0)
            {
                session->apply (idRequest (vs::RequestKind::cancel, nextRequestId++, static_cast<std::uint32_t> (deliveryId)));
                readEvents();
            }
            return false;
        }
        if (! runBatch())
            break;
    }
    if (delivered)
        tracker.graded();
    recordObservations();
    return true;
}

// False means no work is left or the float environment was refused, not that the awaited event is
// missing: the same batch may have brought it. Callers therefore test their own flag as well.
bool MasterJob::runBatch()
{
    if (session == nullptr)
        return false;
    const vs::RunResult result = session->run (stepsPerBatch);
    readEvents();
    if (observationsPending)
        recordObservations();
    if (result.floatRefused != 0)
    {
        // Only stored; the caller decides whether the stop is a failure and reports this text.
        failureText = vs::coreText (failKeys::floatEnvironment);
        return false;
    }
    return result.idle == 0;
}

bool MasterJob::cancelIfAsked()
{
    if (! cancel->load())
        return false;
    // Before the master is finished the work to stop is the master, afterwards its delivery. An id
    // of 0 means nothing was queued, and no request is sent.
    const std::int32_t id = masterFinished ? deliveryId : masterId;
    if (session != nullptr && id != 0)
    {
        session->apply (idRequest (vs::RequestKind::cancel, nextRequestId++, static_cast<std::uint32_t> (id)));
        readEvents();
    }
    fail (vs::coreText (failKeys::cancelled), FailReason::other);
    return true;
}

// The first failure wins and later ones are dropped. It returns false so that callers can report
// and leave in one statement.
bool MasterJob::fail (const std::string& text, FailReason reason)
{
    if (! reported)
    {
        reported = true;
        observer->failed (text, reason);
    }
    return false;
}

// A refusal for clipped gain carries the reason the caller chose, other refusals
// FailReason::other.
bool MasterJob::applyRequest (const vs::SessionRequest& request, FailReason refusedClippingReason)
{
    const vs::SessionResult answer = session->apply (request);
    readEvents();
    if (answer.code == vs::notRejected)
        return true;
    return fail (describeRefusal (answer, request, false),
                 answer.code == vs::rejectedClippedGain ? refusedClippingReason : FailReason::other);
}

// The session goes before the view its load request was built from. The samples taken by render
// belong to the job and stay.
void MasterJob::endSession()
{
    session.reset();
    view.reset();
}
} // namespace tamblet::brimvale
