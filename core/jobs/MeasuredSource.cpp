#include "core/jobs/MeasuredSource.h"

#include "core/jobs/MasterJob.h"
#include "core/session/CreateSession.h"
#include "core/session/FloatEnvironment.h"
#include "core/session/Session.h"
#include "core/session/work/SessionWork.h"
#include "core/session/work/SourceAnalysis.h"

#include <algorithm>
#include <chrono>

namespace tamblet::brimvale
{
using namespace vantrel::session;

MeasuredSource::MeasuredSource (std::weak_ptr<const SourceAudio> s)
    : source (std::move (s))
{
}

void MeasuredSource::measure (const std::atomic<bool>& cancel, const Progress& progress)
{
    resetFloatEnvironment();
    auto made = createSession();
    if (made.status != 0 || made.session == nullptr)
    {
        publish (nullptr);
        return;
    }
    Session& session = *made.session;

    const auto audio = source.lock();
    if (audio == nullptr)
    {
        publish (nullptr);
        return;
    }
    SourceView view (*audio);
    if (session.apply (view.loadRequest (1)).code != 0)
    {
        publish (nullptr);
        return;
    }

    while (session.state != 3)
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
            const double share = std::clamp (event.status.fraction, 0.0, 1.0) * 0.5 + (session.state != 1 ? 0.5 : 0.0);
            {
                const std::lock_guard lock (mutex);
                progressDone = std::max (progressDone, share);
            }
            if (progress)
                progress (share);
        }
        if (result.floatRefused != 0 || ((result.idle != 0 || ! session.hasWork()) && session.state != 3))
        {
            publish (nullptr);
            return;
        }
    }

    std::shared_ptr<const SourceAnalysis> analysis = takeSourceAnalysis (session);
    made.session.reset();
    publish (std::move (analysis));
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
    return analysis;
}

void MeasuredSource::publish (std::shared_ptr<const SourceAnalysis> a)
{
    {
        const std::lock_guard lock (mutex);
        analysis = std::move (a);
        done = true;
    }
    changed.notify_all();
}
} // namespace tamblet::brimvale
