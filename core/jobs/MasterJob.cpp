/*
 * Drives one master through a session of its own and tells the observer what came of it. A plain
 * master goes through `runAlone` and, when damage is graded, `gradeStep`; a search take goes
 * through `run`, then `finish`, `grade`, `announce` or `stop` as its caller decides. Both paths
 * chain the same steps, and a step that returns false skips the rest and frees the session.
 * `reported` marks that the job's end has been told, and `logMark` separates log lines already
 * sent from new ones. The free functions build load requests and put refusals into words.
 */
#include "core/jobs/MasterJob.h"

#include "core/jobs/MeasuredSource.h"
#include "core/jobs/RefusalMessage.h"
#include "core/jobs/TargetKeys.h"
#include "core/measure/MeasureSource.h"
#include "core/measure/PcmSource.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/MessageTexts.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/Session.h"
#include "core/tuning/RefusalCode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace tamblet::brimvale
{
namespace vs = vantrel::session;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/** How much memory a refused request needed against what this machine can give. */
std::string memoryFigures (double neededBytes, double availableBytes)
{
    // The negated comparison also catches NaN, so a need that is zero, negative or unknown gives
    // no figures.
    if (! (neededBytes > 0.0))
        return {};
    const auto gigabytes = [] (double bytes) {
        char text[32];
        std::snprintf (text, sizeof text, "%.1f GB", bytes / 1e9);
        return std::string (text);
    };
    // A NaN `availableBytes` fails the `>= 0.0` test and leaves out the second part: 12.34e9
    // against 8e9 gives "12.3 GB needed, 8.0 GB available", against NaN just "12.3 GB needed".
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

std::int64_t nanosecondsOf (std::chrono::steady_clock::time_point t)
{
    // The count runs from the steady clock's own epoch, so it has meaning only as a difference to
    // another instant of that clock.
    return static_cast<std::int64_t> (std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count());
}
} // namespace

std::vector<const float*> channelPointers (const SourceAudio& source)
{
    // The pointers stay valid only while the source's channel vectors are neither resized nor
    // destroyed.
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
    // Channels of 48000 and 47990 samples give 47990 frames, and one empty channel gives 0.
    for (const std::vector<float>& channel : source.channels)
        frames = std::min<std::uint64_t> (frames, channel.size());
    const double rate = source.sampleRate;
    // The range is tested before the conversion, since casting NaN or an out-of-range double to an
    // integer is undefined. 44099.6 becomes 44100, a negative or infinite rate becomes 0, and 0.3
    // passes the test but still rounds to 0.
    const std::uint32_t wholeRate = std::isfinite (rate) && rate > 0.0 && rate < 4294967295.0
                                        ? static_cast<std::uint32_t> (std::lround (rate))
                                        : 0u;
    vs::SessionRequest request;
    request.tag = requestId;
    request.kind = vs::RequestKind::loadSource;
    vs::LoadSourcePayload& payload = request.load;
    payload.channelData = pointers.data();
    payload.channels = static_cast<std::uint32_t> (pointers.size());
    payload.frames = frames;
    payload.sampleRate = wholeRate;
    // The name travels as bytes with a length, still owned by the source's string.
    payload.name = reinterpret_cast<const std::uint8_t*> (source.name.data());
    payload.nameLength = source.name.size();
    payload.bitDepth = source.bits;
    return request;
}

// Holds the source by reference, so a view must not outlive it.
SourceView::SourceView (const SourceAudio& s)
    : source (s), pointers (channelPointers (s))
{
}

vs::SessionRequest SourceView::loadRequest (std::uint64_t requestId)
{
    const vs::SessionRequest request = loadSourceRequest (source, pointers, requestId);
    // The view keeps a copy of the latest payload; the next call replaces it.
    payload = request.load;
    return request;
}

// The ceiling argument wins when finite, then the order's, else NaN: an argument of NaN with -9 in
// the order gives -9. A null observer or cancel flag is replaced here, so later code can use both
// without a test. The tracker's callback captures `this`, so the job must stay at one address;
// `observer` is declared before `tracker` and is therefore ready before a callback can need it.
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

// Defined here because the header only forward-declares `Session`, and destroying the `unique_ptr`
// needs the complete type.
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
    // The callback writes into the local `told`, so the report is there as soon as `measured`
    // returns; if nothing is sent, `told` keeps its defaults.
    vs::ProgressTracker tracker ([&told] (const vs::TrackedProgress& p) { told = masterProgressOf (p); }, expected,
                                 vs::isModeKey (order.targetKey));
    tracker.measured (measuredShare);
    return told;
}

//==============================================================================
bool MasterJob::runAlone()
{
    // The floating-point environment belongs to the thread, so each step sets it anew for
    // whichever worker it runs on.
    vs::resetFloatEnvironment();
    if (! (open() && queueMaster() && render()))
    {
        endSession();
        return false;
    }
    // `mastered` goes out before settling, so the listener has the audio while the rest is worked
    // out. A settle that fails afterwards still returns false, with `mastered` already sent.
    reportMastered();
    if (! settle())
    {
        endSession();
        return false;
    }
    reportSettled();
    // With grading to come, the session stays open for `gradeStep` and `reported` stays false, so
    // a cancel or a drop in between can still be told.
    if (order.gradeDamage)
        tracker.setStage (MasterStage::gradingDamage);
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
    // `reported` is tested again in the `else` branch, after `cancelIfAsked` has run, so that an
    // end already told there is not told twice.
    if (session != nullptr && ! reported && ! cancelIfAsked())
    {
        if (deliver (false))
        {
            // Set before the observer is called, so the job already counts as ended while
            // `damaged` is being handled.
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
    // Unlike `runAlone`, nothing is reported as mastered or settled here, and success leaves the
    // session open: the getters, `finish` and `grade` still read from it.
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
    // `masterResult`, called in here, moves `logMark` to the end of the log, so the settled report
    // after it carries just the lines added since.
    reportMastered();
    reportSettled();
    tracker.setStage (MasterStage::gradingDamage);
}

void MasterJob::announce()
{
    vs::resetFloatEnvironment();
    reported = true;
    if (order.gradeDamage)
        observer->damaged (damageResult());
    // The mark moves even when no damage was sent; `damageResult` has read from the old mark by
    // then.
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
    // A positive choice with a master on record sends the whole result; otherwise only the log
    // lines not sent yet go out.
    if (choice > 0 && masterRecord() != nullptr)
    {
        MasterResult master = masterResult();
        master.readings = helpNotes();
        addCrestLine();
        for (std::string& line : lines)
            log.addNow (std::move (line));
        // Read again from the start, because the lines `masterResult` gathered lack the crest line
        // and the caller's lines added since.
        master.lines = log.since (0);
        result.master = std::move (master);
        result.damage = damageResult();
    }
    else
    {
        // One reading of the clock gives all the lines of this batch the same time.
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
std::string failureText (const std::exception& error)
{
    // The cast on a pointer gives null for other types instead of throwing, and also matches
    // classes derived from `bad_alloc`.
    if (dynamic_cast<const std::bad_alloc*> (&error) == nullptr)
        return error.what();
    vs::SessionResult answer;
    answer.code = vs::rejectedMemory;
    vs::SessionRequest request;
    request.kind = vs::RequestKind::master;
    return describeRefusal (answer, request, false);
}

std::string describeRefusal (const vs::SessionResult& answer, const vs::SessionRequest& request, bool english,
                             double availableBytes)
{
    if (const std::optional<vs::EngineMessage> message = vs::rejectionMessage (answer, request))
    {
        std::string text = english ? vs::translateEnglish (*message) : vs::translateMessage (*message);
        // A refusal for memory says how much was asked of how much there is.
        if (const std::string figures = answer.code == vs::rejectedMemory ? memoryFigures (answer.memoryNeeded, availableBytes) : std::string();
            ! text.empty() && ! figures.empty())
        {
            // The figures go inside a closing full stop: "Out of memory." becomes "Out of memory
            // (12.3 GB needed, 8.0 GB available)."
            const bool stop = text.back() == '.';
            text.insert (text.size() - (stop ? 1 : 0), " (" + figures + ")");
        }
        if (! text.empty())
            return text;
    }
    // Reached when there is no message and also when its translation is empty.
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
    // The source gets pointers into the caller's channels, which have to stay in place until the
    // measurement returns.
    PcmSource pcm (sampleRate, std::move (pointers), static_cast<std::int64_t> (frames));
    // This flag is never set, so a cancel of the job does not cut the measurement short.
    std::atomic<bool> neverCancelled { false };
    const MeterRun run = measureSource (neverCancelled, pcm, nullptr);
    return run.kind == MeterRun::Kind::done && run.report.lraLu ? *run.report.lraLu : nan;
}
} // namespace tamblet::brimvale
