#include "core/jobs/MasterJob.h"

#include "core/analysis/ObservationStore.h"
#include "core/chain/LoudnessModes.h"
#include "core/engine/Reading.h"
#include "core/jobs/BuildInfo.h"
#include "core/jobs/DamageFromOdg.h"
#include "core/jobs/MachineMemory.h"
#include "core/jobs/MasterNoteFacts.h"
#include "core/jobs/MeasuredSource.h"
#include "core/jobs/RefusalMessage.h"
#include "core/jobs/TargetKeys.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/HelpNotes.h"
#include "core/messages/MasterMessages.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageTexts.h"
#include "core/messages/PassLog.h"
#include "core/session/CreateSession.h"
#include "core/session/DeviceTraces.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/Session.h"
#include "core/session/SessionReport.h"
#include "core/session/work/SessionWork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tamblet::brimvale
{
namespace vs = vantrel::session;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t stepsPerBatch = 16;
constexpr std::uint8_t refusedClipping = 39;
constexpr std::uint8_t refusedDamageSettled = 36;
constexpr std::uint8_t refusedDamageQueued = 37;
constexpr std::uint8_t memoryRefusal = 30;

/** How much memory a refused request needed against what this machine can give. */
std::string memoryFigures (double neededBytes, double availableBytes)
{
    if (! (neededBytes > 0.0))
        return {};
    const auto gigabytes = [] (double bytes) {
        char text[32];
        std::snprintf (text, sizeof text, "%.1f GB", bytes / 1e9);
        return std::string (text);
    };
    return gigabytes (neededBytes) + " needed" + (availableBytes >= 0.0 ? ", " + gigabytes (availableBytes) + " available" : std::string());
}

/** Receives nothing: stands in for a job made without an observer. */
class SilentObserver final : public MasterObserver
{
public:
    void progress (const MasterProgress&) override {}
    void mastered (MasterResult) override {}
    void settled (SettledResult) override {}
    void damaged (DamageResult) override {}
    void stopped (StopResult) override {}
    void fitted (FitResult) override {}
    void failed (std::string, FailReason) override {}
};

MasterProgress masterProgressOf (const vs::TrackedProgress& p)
{
    MasterProgress out;
    out.fraction = p.fraction;
    out.stageFraction = p.stageFraction;
    out.step = p.step;
    out.steps = p.steps;
    out.pass = p.pass;
    out.expectedPasses = p.expectedPasses;
    out.stage = p.stage;
    out.take = p.take;
    out.complete = p.complete;
    out.gradeFraction = p.gradeFraction;
    return out;
}

const SourceAudio& emptySource()
{
    static const SourceAudio none;
    return none;
}

std::int64_t nanosecondsOf (std::chrono::steady_clock::time_point t)
{
    return static_cast<std::int64_t> (std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count());
}

std::string currentText (const vs::StoredMessage& message)
{
    const std::vector<std::string> texts = vs::messageTexts ({ &message, 1 });
    return texts.empty() ? std::string() : texts.front();
}

std::string englishText (const vs::StoredMessage& message)
{
    std::vector<std::string> texts;
    vs::appendEnglishTexts (texts, { &message, 1 });
    return texts.empty() ? std::string() : texts.front();
}

std::optional<double> headline (const vs::MasterRecord& record, vs::SearchEndResults::Headline which)
{
    const vs::HeadlineReading& h = record.result.block.headline[which];
    if (record.hasResult == 0 || h.valid == 0 || ! std::isfinite (h.value))
        return std::nullopt;
    return h.value;
}

bool holdsMessage (const std::vector<vs::StoredMessage>& notes, std::initializer_list<std::uint16_t> ids)
{
    return std::any_of (notes.begin(), notes.end(), [ids] (const vs::StoredMessage& m)
                        { return std::find (ids.begin(), ids.end(), m.message.id) != ids.end(); });
}

vs::SessionRequest idRequest (vs::RequestKind kind, std::uint64_t tag, std::uint32_t id)
{
    vs::SessionRequest r;
    r.tag = tag;
    r.kind = static_cast<std::uint8_t> (kind);
    r.jobId = id;
    r.masterId = id;
    return r;
}
} // namespace

std::vector<const float*> channelPointers (const SourceAudio& source)
{
    std::vector<const float*> pointers;
    for (const std::vector<float>& channel : source.channels)
        pointers.push_back (channel.data());
    return pointers;
}

vs::SessionRequest loadSourceRequest (const SourceAudio& source, const std::vector<const float*>& pointers,
                                      std::uint64_t requestId)
{
    // The session reads every channel for the frame count, so a shorter channel bounds it.
    std::uint64_t frames = source.channels.empty() ? 0 : source.channels.front().size();
    for (const std::vector<float>& channel : source.channels)
        frames = std::min<std::uint64_t> (frames, channel.size());
    const double rate = source.sampleRate;
    const std::uint32_t wholeRate = std::isfinite (rate) && rate > 0.0 && rate < 4294967295.0
                                        ? static_cast<std::uint32_t> (std::lround (rate))
                                        : 0u;
    vs::SessionRequest request;
    request.tag = requestId;
    request.kind = static_cast<std::uint8_t> (vs::RequestKind::loadSource);
    vs::LoadSourcePayload& payload = request.load;
    payload.channelData = pointers.data();
    payload.channels = static_cast<std::uint32_t> (pointers.size());
    payload.frames = frames;
    payload.sampleRate = wholeRate;
    payload.name = reinterpret_cast<const std::uint8_t*> (source.name.data());
    payload.nameLength = source.name.size();
    payload.reservedRate = wholeRate;
    payload.reservedFlag = 1;
    payload.bitDepth = source.bits;
    return request;
}

SourceView::SourceView (const SourceAudio& s)
    : source (s), pointers (channelPointers (s))
{
}

vs::SessionRequest SourceView::loadRequest (std::uint64_t requestId)
{
    const vs::SessionRequest request = loadSourceRequest (source, pointers, requestId);
    payload = request.load;
    return request;
}

MasterJob::MasterJob (std::shared_ptr<const SourceAudio> source_, const MasterOrder& order_,
                      std::shared_ptr<MasterObserver> observer_, CancelFlag cancel_,
                      std::shared_ptr<MeasuredSource> measured_, double ceilingLufs_,
                      std::chrono::steady_clock::time_point start)
    : source (std::move (source_)),
      order (order_),
      ceilingLufs (std::isfinite (ceilingLufs_) ? ceilingLufs_
                   : order_.ceilingLufs && std::isfinite (*order_.ceilingLufs) ? *order_.ceilingLufs
                                                                             : nan),
      observer (observer_ != nullptr ? std::move (observer_) : std::make_shared<SilentObserver>()),
      cancel (cancel_ != nullptr ? std::move (cancel_) : std::make_shared<std::atomic<bool>> (false)),
      measured (std::move (measured_)),
      log (nanosecondsOf (start)),
      tracker ([this] (const vs::TrackedProgress& p) { sendProgress (p); },
               vs::TargetCatalogue::instance().expectedPasses (order_.targetKey), vs::isModeKey (order_.targetKey))
{
}

MasterJob::~MasterJob() = default;

double MasterJob::logSeconds() const
{
    return vs::secondsSince (log.startInstant());
}

void MasterJob::sendProgress (const vs::TrackedProgress& p)
{
    observer->progress (masterProgressOf (p));
}

MasterProgress waitingProgress (const MasterOrder& order, double measuredShare)
{
    MasterProgress told;
    const std::int32_t expected = vs::TargetCatalogue::instance().expectedPasses (order.targetKey);
    vs::ProgressTracker tracker ([&told] (const vs::TrackedProgress& p) { told = masterProgressOf (p); }, expected,
                                 vs::isModeKey (order.targetKey));
    tracker.measured (measuredShare);
    return told;
}

//==============================================================================
bool MasterJob::runAlone()
{
    vs::resetFloatEnvironment();
    if (! (open() && queueMaster() && render()))
    {
        endSession();
        return false;
    }
    reportMastered();
    if (! settle())
    {
        endSession();
        return false;
    }
    reportSettled();
    if (order.gradeDamage)
        tracker.setStage (static_cast<std::uint8_t> (MasterStage::gradingDamage));
    else
    {
        // Nothing follows a master that is not graded: it has ended.
        reported = true;
        endSession();
    }
    return true;
}

void MasterJob::gradeStep()
{
    vs::resetFloatEnvironment();
    if (session != nullptr && ! reported && ! cancelIfAsked())
    {
        if (deliver (false))
        {
            reported = true;
            observer->damaged (damageResult());
        }
        else
            fail (vs::coreText (failKeys::cancelled), FailReason::other);
    }
    else if (! reported)
        fail (vs::coreText (failKeys::cancelled), FailReason::other);
    endSession();
}

void MasterJob::dropped()
{
    vs::resetFloatEnvironment();
    fail (vs::coreText (failKeys::cancelled), FailReason::other);
    endSession();
}

bool MasterJob::run()
{
    vs::resetFloatEnvironment();
    if (open() && queueMaster() && render() && settle())
        return true;
    endSession();
    return false;
}

bool MasterJob::grade()
{
    vs::resetFloatEnvironment();
    if (session != nullptr && deliver (true))
        return true;
    endSession();
    return false;
}

void MasterJob::finish()
{
    vs::resetFloatEnvironment();
    reportMastered();
    reportSettled();
    tracker.setStage (static_cast<std::uint8_t> (MasterStage::gradingDamage));
}

void MasterJob::announce()
{
    vs::resetFloatEnvironment();
    reported = true;
    if (order.gradeDamage)
        observer->damaged (damageResult());
    logMark = log.size();
}

void MasterJob::addNote (std::string line)
{
    log.addNow (std::move (line));
}

void MasterJob::stop (int choice, std::vector<std::string> lines)
{
    vs::resetFloatEnvironment();
    reported = true;
    StopResult result;
    result.choice = choice;
    if (choice > 0 && masterRecord() != nullptr)
    {
        MasterResult master = masterResult();
        master.readings = helpNotes();
        addCrestLine();
        for (std::string& line : lines)
            log.addNow (std::move (line));
        master.lines = log.since (0);
        result.master = std::move (master);
        result.damage = damageResult();
    }
    else
    {
        const double now = logSeconds();
        for (std::string& line : lines)
            log.add (std::move (line), now);
        result.lines = log.since (logMark);
    }
    logMark = log.size();
    observer->stopped (std::move (result));
    endSession();
}

//==============================================================================
bool MasterJob::open()
{
    const vs::TargetCatalogue& catalogue = vs::TargetCatalogue::instance();
    if (catalogue.find (order.targetKey) == nullptr)
        return fail (vs::coreText (failKeys::noTarget, { std::string_view (order.targetKey) }), FailReason::other);

    vs::CreateSessionResult made = vs::createSession();
    if (made.status == 1)
        return fail (vs::coreText (failKeys::sessionFlushes), FailReason::other);
    if (made.status != 0 || made.session == nullptr)
        return fail (vs::coreText (failKeys::sessionNotCreated), FailReason::other);
    session = std::move (made.session);
    // The session sizes its work against what this machine can give beside the source it was
    // handed, so that a source too large for it is refused before its analysis, not after minutes
    // in swap.
    session->limits.memoryLimitBytes = sessionMemoryLimit (source != nullptr ? sampleBytes (source->channels) : 0);

    if (measured != nullptr)
        analysis = measured->wait (*cancel, [this] (double fraction) { tracker.measured (fraction); });
    if (cancelIfAsked())
        return false;

    view = std::make_unique<SourceView> (source != nullptr ? *source : emptySource());
    const vs::SessionRequest load = view->loadRequest (nextRequestId++);
    const vs::SessionResult answer = vs::applyWithSharedAnalysis (*session, load.tag, load.load, analysis.get());
    readEvents();
    if (answer.code != 0)
        return fail (describeRefusal (answer, load, false, static_cast<double> (session->limits.memoryLimitBytes)), FailReason::other);
    if (analysis != nullptr)
        recordObservations();

    const vs::TargetOverrides overrides { order.ownLufs, order.ownDbtp };
    for (const vs::SessionRequest& request : catalogue.jobRecords (order.targetKey, overrides, nextRequestId))
        if (! applyRequest (request))
            return false;

    if (std::isfinite (ceilingLufs))
        session->setOptionalLimit (ceilingLufs);
    if (order.driveDb)
        session->setDrive (*order.driveDb);
    if (const auto levels = vs::targetLoudnessAndCeiling (order.targetKey, order.ownLufs, order.ownDbtp))
        session->setTargetLoudnessAndCeiling (levels->lufs, levels->dbtp);
    return true;
}

bool MasterJob::queueMaster()
{
    while (session->state == 1)
    {
        if (cancelIfAsked())
            return false;
        if (! runBatch() && session->state == 1)
            return fail (failureText.empty() ? vs::coreText (failKeys::sourceNotMeasured) : failureText, FailReason::other);
    }

    for (const vs::SessionRequest& request : vs::planJobRecords (vs::targetLevelsForPlan (order.targetKey, order.ownLufs), nextRequestId))
        if (! applyRequest (request))
            return false;
    for (const vs::SessionRequest& request : vs::saturationShapeRecords (order.targetKey, order.warm, nextRequestId))
        if (! applyRequest (request))
            return false;

    masterRequest = {};
    masterRequest.tag = nextRequestId++;
    masterRequest.kind = static_cast<std::uint8_t> (vs::RequestKind::master);
    masterRequest.master.tag = masterRequest.tag;
    masterRequest.master.clippedConsent = order.clippedConsent ? 1 : 0;
    const vs::SessionResult answer = session->apply (masterRequest);
    if (answer.code == 0)
        masterId = static_cast<std::int32_t> (answer.id);
    readEvents();
    if (answer.code != 0)
        return fail (describeRefusal (answer, masterRequest, false, static_cast<double> (session->limits.memoryLimitBytes)),
                     answer.code == refusedClipping ? FailReason::clippedRefused : FailReason::other);
    return true;
}

bool MasterJob::render()
{
    while (! masterFinished)
    {
        if (cancelIfAsked())
            return false;
        if (queuedRefusal != 0)
        {
            // The master waited in the session's queue and was refused when its turn came.
            vs::SessionResult answer;
            answer.tag = masterRequest.tag;
            answer.code = queuedRefusal;
            return fail (describeRefusal (answer, masterRequest, false, static_cast<double> (session->limits.memoryLimitBytes)),
                         queuedRefusal == refusedClipping ? FailReason::clippedRefused : FailReason::other);
        }
        if (! runBatch() && ! masterFinished)
            return fail (currentFailureText(), FailReason::other);
    }
    madeAt = logSeconds();

    const vs::MasterRecord* record = masterRecord();
    const bool held = session->deliveredOutputHeld && session->deliveredKey[2] == static_cast<std::uint64_t> (masterId)
                      && session->deliveredPcm != nullptr;
    if (record == nullptr || record->hasResult == 0 || ! held)
        return fail (currentFailureText(), FailReason::other);
    pcmFrames = session->deliveredFrames > 0 ? static_cast<std::uint64_t> (session->deliveredFrames) : 0;
    pcmChannels = session->deliveredChannels;
    pcmRate = session->deliveredRate;
    pcm = session->takeDeliveredPcm();
    tracker.finish();
    return true;
}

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

bool MasterJob::deliver (bool checkCancel)
{
    const vs::SessionRequest request = idRequest (vs::RequestKind::deliver, nextRequestId++, static_cast<std::uint32_t> (masterId));
    const vs::SessionResult answer = session->apply (request);
    deliveryId = static_cast<std::int32_t> (answer.id);
    if (deliveryId == 0)
        for (std::uint32_t i = 0; i < session->deliveryCount && i < vs::deliveryRowCapacity; ++i)
            if (session->deliveries[i].masterId == static_cast<std::uint32_t> (masterId))
            {
                deliveryId = static_cast<std::int32_t> (session->deliveries[i].id);
                break;
            }
    readEvents();
    if (answer.code != 0 && answer.code != refusedDamageSettled && answer.code != refusedDamageQueued)
    {
        log.addNow (describeRefusal (answer, request, true));
        delivered = true;
    }

    tracker.setStage (static_cast<std::uint8_t> (MasterStage::gradingDamage));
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
        failureText = vs::coreText (failKeys::floatEnvironment);
        return false;
    }
    return result.idle == 0;
}

bool MasterJob::cancelIfAsked()
{
    if (! cancel->load())
        return false;
    const std::int32_t id = masterFinished ? deliveryId : masterId;
    if (session != nullptr && id != 0)
    {
        session->apply (idRequest (vs::RequestKind::cancel, nextRequestId++, static_cast<std::uint32_t> (id)));
        readEvents();
    }
    fail (vs::coreText (failKeys::cancelled), FailReason::other);
    return true;
}

bool MasterJob::fail (const std::string& text, FailReason reason)
{
    if (! reported)
    {
        reported = true;
        observer->failed (text, reason);
    }
    return false;
}

bool MasterJob::applyRequest (const vs::SessionRequest& request, FailReason refusedClippingReason)
{
    const vs::SessionResult answer = session->apply (request);
    readEvents();
    if (answer.code == 0)
        return true;
    return fail (describeRefusal (answer, request, false),
                 answer.code == refusedClipping ? refusedClippingReason : FailReason::other);
}

void MasterJob::endSession()
{
    session.reset();
    view.reset();
}

//==============================================================================
void MasterJob::readEvents()
{
    if (session == nullptr)
        return;
    const vs::SessionEvent* events = session->events();
    const std::uint32_t count = session->eventCount();
    for (std::uint32_t i = 0; events != nullptr && i < count; ++i)
    {
        const vs::SessionEvent& e = events[i];
        switch (e.kind)
        {
            case vs::EventKind::progress:
                takeProgress (e);
                break;
            case vs::EventKind::note:
                takeNote (e);
                break;
            case vs::EventKind::masterFinished:
                if (masterId != 0 && e.masterId == static_cast<std::uint32_t> (masterId))
                    masterFinished = true;
                break;
            case vs::EventKind::failed:
                failureText = currentText (e.failure);
                break;
            case vs::EventKind::analysisFinished:
                observationsPending = true;
                break;
            case vs::EventKind::deliveryFinished:
                if (masterId != 0 && e.deliveryMasterId == static_cast<std::uint32_t> (masterId) && e.deliveryState != 0)
                    delivered = true;
                break;
            case vs::EventKind::answered:
                if (masterId != 0 && e.itemId == static_cast<std::uint32_t> (masterId) && e.answerCode != 0)
                    queuedRefusal = e.answerCode;
                break;
            case vs::EventKind::measured:
                break;
        }
    }
}

void MasterJob::takeProgress (const vs::SessionEvent& e)
{
    const bool ownMaster = masterId != 0 && e.itemId == static_cast<std::uint32_t> (masterId);
    const bool ownDelivery = deliveryId != 0 && e.itemId == static_cast<std::uint32_t> (deliveryId);
    vs::SessionProgress progress;
    progress.kind = e.status.phase;
    progress.fraction = e.status.fraction;
    progress.pass = 0;
    progress.value = e.status.detail;
    progress.hasValue = e.status.hasDetail != 0;
    if (! masterFinished)
    {
        if (ownMaster)
        {
            // The session tells each pass by a note; the render's progress carries the pass it is in.
            progress.pass = static_cast<std::int32_t> (passesSeen);
            tracker.pass (vs::ProgressTracker::render, progress);
        }
        else
            tracker.pass (vs::ProgressTracker::sourceWork, progress);
    }
    else
        tracker.pass (ownDelivery || settled ? vs::ProgressTracker::grading : vs::ProgressTracker::afterRender, progress);
}

void MasterJob::takeNote (const vs::SessionEvent& e)
{
    if (masterId != 0 && e.itemId == static_cast<std::uint32_t> (masterId))
    {
        notes.push_back (e.note);
        // "Pass n" says that pass n has ended: the next one, numbered n from 0, begins now.
        const vs::EngineMessage& m = e.note.message;
        if (m.id == vs::messageId::masterPass && m.count > 0 && m.arguments[0].integer > 0
            && m.arguments[0].integer <= static_cast<std::int64_t> (vs::passRecordCapacity))
        {
            const auto n = static_cast<std::uint32_t> (m.arguments[0].integer);
            if (n > passesSeen)
            {
                passesSeen = n;
                if (passStarts.size() <= n)
                    passStarts.resize (n + 1, 0.0);
                passStarts[n] = logSeconds();
            }
        }
    }
    else if (deliveryId != 0 && e.itemId == static_cast<std::uint32_t> (deliveryId))
    {
        deliveryNotes.push_back (e.note);
        const std::string text = englishText (e.note);
        log.addOnce ("damage/" + text, text, logSeconds());
    }
}

void MasterJob::recordObservations()
{
    observationsPending = false;
    if (session == nullptr)
        return;
    vs::SessionReport report = session->report();
    const double now = logSeconds();
    for (std::uint8_t i = 0; i < report.findingMessages.count && i < report.findingMessages.slots.size(); ++i)
    {
        const vs::FindingMessage& slot = report.findingMessages.slots[i];
        const vs::Finding& finding = vs::findingSlot (report.findings, slot.kind);
        const bool graded = finding.state != vs::FindingState::notGraded;
        if (! graded && finding.reason == 1)
            continue;
        std::string text = vs::translateEnglish (slot.message);
        if (graded && finding.doubtful)
            text += " (disputable)";
        log.addOnce ("observation/" + std::to_string (static_cast<unsigned> (slot.kind)), std::move (text), now);
    }
    vs::destroySessionReport (report);
}

std::string MasterJob::currentFailureText() const
{
    const vs::MessageGroups groups = vs::groupMessages (notes);
    for (const vs::StoredMessage& m : groups.groups[0])
        if (m.message.id == vs::messageId::masterLandingFailed)
            return currentText (m);
    if (! groups.groups[2].empty())
        return currentText (groups.groups[2].front());
    if (! failureText.empty())
        return failureText;
    return vs::translateMessage (vs::makeMessage (vs::messageId::masterReportUnavailable));
}

//==============================================================================
const vs::MasterRecord* MasterJob::masterRecord() const
{
    if (session == nullptr || masterId == 0)
        return nullptr;
    const std::uint64_t index = session->masterIndex (static_cast<std::uint32_t> (masterId));
    if (index >= session->masterCount || session->masters == nullptr)
        return nullptr;
    return &session->masters[index];
}

const vs::MasterRun* MasterJob::planItem() const
{
    if (session == nullptr || masterId == 0)
        return nullptr;
    const std::uint64_t index = session->masterIndex (static_cast<std::uint32_t> (masterId));
    return index < session->masterCount ? session->masterRun (index) : nullptr;
}

vs::CatalogueEntry MasterJob::targetEntry() const
{
    vs::CatalogueEntry entry = vs::TargetCatalogue::instance().entryFor (order.targetKey).value_or (vs::CatalogueEntry {});
    if (order.ownLufs)
        entry.lufs = *order.ownLufs;
    if (order.ownDbtp)
        entry.dbtp = *order.ownDbtp;
    return entry;
}

vs::DeviceSummary MasterJob::chainFacts() const
{
    const vs::MasterRecord* record = masterRecord();
    if (record == nullptr)
        return {};
    const vs::MasterRun* run = planItem();
    return vs::chainSummaryOf (*record, run != nullptr ? run->chain : vs::ChainSettings {});
}

bool MasterJob::asIs() const
{
    if (holdsMessage (notes, { vs::messageId::rule4AsIs, vs::messageId::rule4AsIsPeaks, vs::messageId::rule4AsIsPeaksGain }))
        return true;
    const vs::MasterRun* run = planItem();
    return run == nullptr || run->curve4.rule == 0;
}

double MasterJob::startLufs() const
{
    const vs::MasterRun* run = planItem();
    if (run == nullptr || session == nullptr)
        return nan;
    double source = nan;
    if (! vs::findReading (&session->item (vs::AnalysisKind::loudness), "integratedLufs", source))
        return nan;
    return source + run->curve4.startOffsetDb;
}

double MasterJob::deliveredLufs() const
{
    const vs::MasterRun* run = planItem();
    return run != nullptr && run->curve4.rule != 0 ? run->curve4.deliveredLufs : nan;
}

double MasterJob::integratedLufs() const
{
    const vs::MasterRecord* record = masterRecord();
    return record != nullptr ? headline (*record, vs::SearchEndResults::loudness).value_or (nan) : nan;
}

double MasterJob::damage() const
{
    const vs::MasterRecord* record = masterRecord();
    return record != nullptr ? damageFromOdg (record->result.grade) : nan;
}

//==============================================================================
void MasterJob::reportMastered()
{
    tracker.markComplete();
    MasterResult result = masterResult();
    masteredSent = true;
    observer->mastered (std::move (result));
}

void MasterJob::reportSettled()
{
    recordObservations();
    if (masterRecord() == nullptr)
        return;
    SettledResult result;
    result.readings = helpNotes();
    addCrestLine();
    result.lines = log.since (logMark);
    logMark = log.size();
    observer->settled (std::move (result));
}

MasterResult MasterJob::masterResult()
{
    recordObservations();
    const vs::CatalogueEntry entry = targetEntry();
    const vs::MasterRecord* record = masterRecord();
    const vs::DeviceSummary summary = chainFacts();
    const vs::MessageGroups groups = vs::groupMessages (notes);

    MasterResult out;
    out.targetKey = entry.key;
    out.targetName = entry.name;
    out.targetLufs = entry.lufs;
    out.ceilingDbtp = entry.dbtp;

    const std::uint64_t frames = pcmFrames;
    out.channels.resize (pcm != nullptr ? pcmChannels : 0);
    for (std::uint32_t c = 0; c < out.channels.size(); ++c)
        out.channels[c].assign (pcm.get() + c * frames, pcm.get() + (c + 1) * frames);
    pcm.reset();
    pcmFrames = 0;
    pcmChannels = 0;
    out.sampleRate = static_cast<double> (pcmRate);

    out.bitDepth = record != nullptr ? record->request.outputBits : 0u;
    if (out.bitDepth == 0)
        if (const vs::config::TargetRecord* row = vs::TargetCatalogue::instance().find (order.targetKey))
            out.bitDepth = row->bitDepth > 0 ? static_cast<std::uint32_t> (row->bitDepth) : 0u;

    if (record != nullptr)
    {
        out.integratedLufs = headline (*record, vs::SearchEndResults::loudness).value_or (nan);
        out.truePeakDbtp = headline (*record, vs::SearchEndResults::truePeak).value_or (nan);
        out.plrDb = headline (*record, vs::SearchEndResults::peakToLoudness).value_or (nan);
        out.gainAppliedDb = headline (*record, vs::SearchEndResults::gainApplied).value_or (nan);
        if (const auto lra = headline (*record, vs::SearchEndResults::loudnessRange))
            out.lraLu = *lra;
    }
    if (! std::isfinite (out.lraLu))
    {
        if (! lraCache)
        {
            const double measuredLra = measureLra (out.channels, out.sampleRate);
            if (std::isfinite (measuredLra))
                lraCache = measuredLra;
        }
        out.lraLu = lraCache.value_or (nan);
    }
    // A master landed by the curve-4 rule keeps its drive and start, so that a fit can take it
    // again at other drives.
    const vs::MasterRun* run = planItem();
    if (run != nullptr && run->curve4.rule != 0 && std::isfinite (run->curve4.driveDb) && ! asIs())
    {
        Rule4Facts facts;
        facts.driveDb = run->curve4.driveDb;
        facts.startLufs = startLufs();
        if (std::isfinite (ceilingLufs))
            facts.ceilingLufs = ceilingLufs;
        facts.fixedDrive = run->curve4.fixedDrive != 0;
        out.rule4 = facts;
    }
    out.devicesUsed = summary.used;
    out.devicesOffered = summary.total;
    formatRate = out.sampleRate;
    formatBits = out.bitDepth;
    formatChannels = static_cast<std::uint32_t> (out.channels.size());
    out.readings = helpNotes();

    // The log of the made master: its devices, one line per pass, the share plan and the summary.
    for (std::string& line : vs::devicesLine (summary))
        log.add (std::move (line), madeAt);
    if (record != nullptr)
    {
        const std::vector<vs::MasterPassRecord> passes = vs::passRecordsOf (*record);
        for (std::size_t n = 1; n <= passes.size(); ++n)
        {
            // Pass n's line carries the start of pass n + 1 (index n from 0), the last one the making.
            const bool later = n < passes.size() && n < passStarts.size() && passStarts[n] > 0.0;
            const double at = later ? passStarts[n] : madeAt;
            log.add (vs::passLogLine (n, passes[n - 1]), at);
        }
        const vs::DeviceFigures figures = vs::deviceFiguresOf (*record);
        for (std::string& line : vs::passDetailLines (figures.shares))
            log.add (std::move (line), madeAt);
        for (std::string& line : vs::masterSummaryLines (record->result.grade.status, groups))
            log.add (std::move (line), madeAt);
        addCrestLine();

        out.gainTraces = vs::deviceTraces (*session, record->request.sourceKey, masterId, frames,
                                           pcmRate > 0 ? static_cast<std::int32_t> (std::min<std::uint32_t> (pcmRate, 0x7FFFFFFF)) : 0);
        out.deviceTakes = vs::passLevels (figures);
        out.regrownPeaksDb = vs::limiterLevelOf (figures);
    }
    out.lines = log.since (0);
    logMark = log.size();
    return out;
}

std::vector<vs::HelpNote> MasterJob::helpNotes()
{
    const vs::CatalogueEntry entry = targetEntry();
    vs::HelpNotes inputs;
    inputs.targetName = entry.name;
    inputs.targetCeiling = entry.dbtp;
    inputs.modeNote = vs::TargetCatalogue::instance().maxModeNote (order.targetKey);
    if (const vs::MasterRecord* record = masterRecord())
        inputs.master = vs::masterResultsOf (*record);
    inputs.groups = vs::groupMessages (notes);
    inputs.chain = chainFacts();
    inputs.sampleRate = formatRate;
    inputs.bitDepth = static_cast<std::int32_t> (formatBits);
    inputs.channels = static_cast<std::int32_t> (formatChannels);
    inputs.elapsed = madeAt;
    inputs.ownLra = lraCache;
    if (const vs::BuildComponent* core = vs::buildInfo().component ("vantrel-mastering-core"))
        inputs.coreVersion = std::string (core->version);
    return inputs.allNotes();
}

DamageResult MasterJob::damageResult()
{
    DamageResult result;
    if (const vs::MasterRecord* record = masterRecord())
    {
        const vs::GradeFigures grade = vs::gradeFiguresOf (record->result.grade);
        result.reading = vs::peaqLine (grade, deliveryNotes);
        if (grade.status == vs::GradeResult::graded)
        {
            const std::string_view words = vs::gradeWords (grade.grade);
            if (! words.empty())
            {
                result.gradeWords = std::string (words);
                result.grade = static_cast<std::uint8_t> (grade.grade);
            }
            if (result.grade != 0 && grade.worstOdg)
            {
                DamageScore score;
                score.odg = *grade.worstOdg;
                const vs::OptionalNumber& share = record->result.grade.belowFloorShare;
                if (share.present)
                    score.audibleShare = share.value;
                result.score = score;
            }
        }
    }
    result.lines = log.since (logMark);
    return result;
}

void MasterJob::addCrestLine()
{
    const vs::MasterRecord* record = masterRecord();
    if (record == nullptr)
        return;
    const vs::CrestResult crest = record->crest.message();
    // A crest known before the master settled is stamped at the making, not at a time of 0.
    if (crest.known())
        log.addOnce ("crest", vs::translateEnglish (vs::crestMessage (crest)), settled ? settledAt : madeAt);
}

//==============================================================================
std::string describeRefusal (const vs::SessionResult& answer, const vs::SessionRequest& request, bool english,
                             double availableBytes)
{
    if (const std::optional<vs::EngineMessage> message = vs::rejectionMessage (answer, request))
    {
        std::string text = english ? vs::translateEnglish (*message) : vs::translateMessage (*message);
        // A refusal for memory says how much was asked of how much there is.
        if (const std::string figures = answer.code == memoryRefusal ? memoryFigures (answer.memoryNeeded, availableBytes) : std::string();
            ! text.empty() && ! figures.empty())
        {
            const bool stop = text.back() == '.';
            text.insert (text.size() - (stop ? 1 : 0), " (" + figures + ")");
        }
        if (! text.empty())
            return text;
    }
    const std::string code = std::to_string (static_cast<unsigned> (answer.code));
    return vs::coreText (failKeys::refused, { std::string_view (code) });
}

double measureLra (const std::vector<std::vector<float>>& channels, double sampleRate)
{
    if (channels.empty() || channels.front().empty())
        return nan;
    std::size_t frames = channels.front().size();
    std::vector<const float*> pointers;
    for (const std::vector<float>& channel : channels)
    {
        pointers.push_back (channel.data());
        frames = std::min (frames, channel.size());
    }
    PcmSource pcm (sampleRate, std::move (pointers), static_cast<std::int64_t> (frames));
    std::atomic<bool> neverCancelled { false };
    const MeterRun run = measureSource (neverCancelled, pcm, nullptr);
    return run.kind == MeterRun::done && run.report.lraLu ? *run.report.lraLu : nan;
}
} // namespace tamblet::brimvale
