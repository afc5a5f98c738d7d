#include "core/jobs/MeasuredSource.h"

#include "core/jobs/MachineMemory.h"
#include "core/jobs/MasterJob.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/CreateSession.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/Session.h"
#include "core/session/work/SessionWork.h"
#include "core/session/work/SourceAnalysis.h"
#include "core/tuning/RefusalCode.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tamblet::brimvale
{
using namespace vantrel::session;

MeasuredSource::MeasuredSource (std::weak_ptr<const SourceAudio> s)
    : source (std::move (s))
{
}

void MeasuredSource::measure (const std::atomic<bool>& cancel, const Progress& progress, std::int32_t teamMembers)
{
    resetFloatEnvironment();
    // Made before the session, which borrows it, so that it outlives the session.
    WorkerTeam team;
    auto made = createSession();
    if (made.status != CreateStatus::made || made.session == nullptr)
    {
        publish (nullptr);
        return;
    }
    Session& session = *made.session;
    if (team.prepare (teamMembers) > 1)
        session.team = &team;
    // The package leaves the excursion item out: each master session runs it for its target.
    session.excursionsWanted = 0;

    const auto audio = source.lock();
    if (audio == nullptr)
    {
        publish (nullptr);
        return;
    }
    // Beside the source, room for a master of it at its own rate, rendered and then moved into its
    // result: a source that could not be mastered is refused here, before minutes of measuring.
    const std::uint64_t sourceBytes = sampleBytes (audio->channels);
    session.limits.memoryLimitBytes = sessionMemoryLimit (sourceBytes, 2 * masterBytes (sourceBytes, audio->sampleRate, 0.0));
    // Whoever waits hears of the measurement from its start, not only from its first batch.
    if (progress)
        progress (0.0);
    SourceView view (*audio);
    session.lendingSource = audio;
    const bool loaded = session.apply (view.loadRequest (1)).code == notRejected;
    session.lendingSource.reset();
    if (! loaded)
    {
        publish (nullptr);
        return;
    }

    while (session.state != SessionState::analysed)
    {
        if (cancel.load())
        {
            publish (nullptr);
            return;
        }
        const RunResult result = session.run (16);
        for (std::uint32_t i = 0; i < session.eventCount(); ++i)
        {
            const SessionEvent& event = session.events()[i];
            if (event.kind != EventKind::progress)
                continue;
            // The measurement fills the first half and the analysis the second. Each event says by
            // its own phase which it belongs to: the measurement's last event comes in the batch
            // in which the analysis begins, and read by the session's state it would count as the
            // analysis, lifting the share by the measurement's fraction and stalling it there.
            const double fraction = std::isnan (event.status.fraction) ? 0.0 : std::clamp (event.status.fraction, 0.0, 1.0);
            double share = 0.0;
            if (event.status.phase == WorkPhase::measuring)
                share = 0.5 * fraction;
            else if (event.status.phase == WorkPhase::analysing)
                share = 0.5 + 0.5 * fraction;
            else if (event.status.phase == WorkPhase::done)
                share = 1.0;
            else
                continue;
            double kept = share;
            {
                const std::lock_guard lock (mutex);
                progressDone = std::max (progressDone, share);
                kept = progressDone;
            }
            // An item's own fraction may start low after another's ended: the share told never falls.
            if (progress)
                progress (kept);
        }
        if (result.floatRefused != 0 || ((result.idle != 0 || ! session.hasWork()) && session.state != SessionState::analysed))
        {
            publish (nullptr);
            return;
        }
    }

    std::shared_ptr<const SourceAnalysis> analysis = takeSourceAnalysis (session);
    made.session.reset();
    const bool measuredWhole = analysis != nullptr;
    publish (std::move (analysis));
    if (measuredWhole && progress)
        progress (1.0);
}

std::shared_ptr<const SourceAnalysis> MeasuredSource::wait (const std::atomic<bool>& cancel, const Progress& progress)
{
    std::unique_lock lock (mutex);
    while (! done)
    {
        if (cancel.load())
            return nullptr;
        if (progress)
        {
            const double now = progressDone;
            lock.unlock();
            progress (now);
            lock.lock();
            if (done)
                break;
        }
        changed.wait_for (lock, std::chrono::milliseconds (50));
    }
    // A measurement that ended before the wait began, or between two looks, is still told at its
    // end, so that the waiter's bar holds the measurement's share before its own work starts.
    if (progress)
    {
        const double now = progressDone;
        std::shared_ptr<const SourceAnalysis> result = analysis;
        lock.unlock();
        progress (now);
        return result;
    }
    return analysis;
}

void MeasuredSource::publish (std::shared_ptr<const SourceAnalysis> a)
{
    {
        const std::lock_guard lock (mutex);
        if (a != nullptr)
            progressDone = 1.0;
        analysis = std::move (a);
        done = true;
    }
    changed.notify_all();
}
} // namespace tamblet::brimvale
