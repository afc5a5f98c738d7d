#include "core/jobs/MasterPool.h"

#include "core/jobs/DamageRounds.h"
#include "core/jobs/DamageStopRule.h"
#include "core/jobs/FailReason.h"
#include "core/jobs/KneeRounds.h"
#include "core/jobs/MasterJob.h"
#include "core/jobs/MeasuredSource.h"
#include "core/messages/CoreTexts.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace tamblet::brimvale
{
using vantrel::session::coreText;

namespace
{
CancelFlag newFlag()
{
    return std::make_shared<std::atomic<bool>> (false);
}

std::string cancelledText()
{
    return coreText (failKeys::cancelled);
}
} // namespace

int poolTeamMembers (int busy, int workers, unsigned hardwareThreads) noexcept
{
    const int sharing = std::clamp (busy, 1, std::max (1, workers));
    return std::clamp (static_cast<int> (hardwareThreads) / sharing, 1, 64);
}

int poolWorkerCount (int requested, unsigned hardwareThreads) noexcept
{
    if (requested > 0)
        return requested;
    return std::max (1, static_cast<int> (hardwareThreads) - 1);
}

namespace
{
/** The measurement's progress as a queued master tells it: open while the master waits, closed
    for good once a worker takes the master up or it leaves the queue, so that nothing of the
    measurement reaches its observer after the job's own reports or its end. */
class QueuedReports
{
public:
    /** Tells `observer` the measurement's share, unless closed. */
    void tell (MasterObserver& observer, const MasterOrder& order, double share)
    {
        const std::lock_guard lock (mutex);
        if (! closed)
            observer.progress (waitingProgress (order, share));
    }

    /** Nothing more is told; waits for a report being told on another thread. */
    void close()
    {
        const std::lock_guard lock (mutex);
        closed = true;
    }

private:
    // Recursive: an observer may cancel its own job from within the report, which closes it.
    std::recursive_mutex mutex;
    bool closed = false;
};

// A share this much above the last one told is worth telling the queued masters again.
constexpr double queuedShareStep = 0.005;
} // namespace

struct MasterPool::Impl
{
    /** One queued entry: a master, a fit, a measurement or a task, told apart by its fields. */
    struct Waiting
    {
        std::int64_t id = 0;
        std::shared_ptr<const SourceAudio> source;
        MasterOrder order {};
        std::shared_ptr<MasterObserver> observer;
        std::shared_ptr<MeasuredSource> measured;
        std::shared_ptr<const FitOrder> fitOrder;
        std::function<void()> task;
        CancelFlag cancel;
        /** A master entry's reports of its source's measurement while it waits. */
        std::shared_ptr<QueuedReports> queued;

        bool isTask() const noexcept { return static_cast<bool> (task); }
        bool isFit() const noexcept { return ! isTask() && fitOrder != nullptr; }
        bool isMaster() const noexcept { return ! isTask() && ! isFit() && observer != nullptr; }
        bool isMeasure() const noexcept { return ! isTask() && ! isFit() && ! isMaster() && measured != nullptr; }
    };

    /** The next step of a job that goes on after its first entry. `dropped`, when set, runs
        (outside the lock) if the step is taken away before it ran, so that its job can end. */
    struct SearchStep
    {
        std::int64_t id = 0;
        std::function<void()> step;
        CancelFlag cancel;
        std::function<void()> dropped;
    };

    struct SourceEntry
    {
        std::weak_ptr<const SourceAudio> source;
        std::shared_ptr<MeasuredSource> measured;
    };

    struct Flagged
    {
        std::int64_t id = 0;
        CancelFlag cancel;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Waiting> waiting;
    std::deque<SearchStep> steps;
    std::vector<SourceEntry> sources;
    std::vector<Flagged> running;
    int measuring = 0;  ///< running entries that measure a source
    std::vector<Flagged> searches;
    /** The masters and fits taken up and not yet ended. Each holds its renders until it ends, so
        no more are taken up than there are workers: a request beyond that waits, holding only
        its order, while the others' later steps run. */
    std::set<std::int64_t> begun;
    /** The workers there are, set before the first starts. */
    std::size_t beginAtOnce = 1;
    std::int64_t lastId = 0;
    bool stopping = false;
    std::vector<std::thread> workers;

    void work();
    /** Runs a master entry; a plain master, and each take of a damage search, works on
        `teamMembers` threads at once. */
    void master (Waiting& entry, int teamMembers);
    void fit (Waiting& entry);

    /** Measures a source for its measure entry; the masters that wait in the queue for it hear
        how far it has come, since no job of theirs runs yet to tell it (with one worker, none
        can run before the measurement ends). */
    void measure (MeasuredSource& measured, const std::atomic<bool>& cancel, int teamMembers);

    /** Tells every master entry still queued for `measured` the measurement's share. */
    void tellQueued (const MeasuredSource& measured, double share);

    /** The source's shared measurement, found or made; a new one queues its measure entry ahead
        of every request. Called with the mutex held. */
    std::shared_ptr<MeasuredSource> measuredSource (const std::shared_ptr<const SourceAudio>& source);

    /** The flag the running entries of `id` share, or a new unset one. */
    CancelFlag cancelFlag (std::int64_t id);

    /** Appends a later step of job `id`; a stopping pool or a set flag drops it (and runs its
        `dropped`). */
    void queueStep (std::int64_t id, std::function<void()> step, CancelFlag flag, std::function<void()> dropped = {});

    /** Appends a task entry of a fit's take under the fit's id and flag. */
    void spawnTask (std::int64_t id, CancelFlag flag, std::function<void()> task);

    /** The fit `id` has ended. */
    void endSearch (std::int64_t id);

    /** The first waiting entry a worker may take now: a measurement or a task always, a master or
        a fit while fewer than the workers are begun. Called with the mutex held. */
    std::deque<Waiting>::iterator nextWaiting();
    /** Forgets job `id` as begun once nothing of it runs, waits or searches; true when it ended
        now, and a waiting master may be taken up. Called with the mutex held. */
    bool settleBegun (std::int64_t id);

    static void setFlags (std::vector<Flagged>& list, std::int64_t id);
};

std::shared_ptr<MeasuredSource> MasterPool::Impl::measuredSource (const std::shared_ptr<const SourceAudio>& source)
{
    std::erase_if (sources, [] (const SourceEntry& e) { return e.source.expired(); });
    for (const auto& e : sources)
        if (e.source.lock() == source)
            return e.measured;

    auto measured = std::make_shared<MeasuredSource> (source);
    sources.push_back ({ source, measured });
    Waiting entry;
    entry.id = ++lastId;
    entry.source = source;
    entry.measured = measured;
    waiting.push_front (std::move (entry));
    return measured;
}

CancelFlag MasterPool::Impl::cancelFlag (std::int64_t id)
{
    const std::lock_guard lock (mutex);
    for (const auto& r : running)
        if (r.id == id)
            return r.cancel;
    return newFlag();
}

void MasterPool::Impl::queueStep (std::int64_t id, std::function<void()> step, CancelFlag flag, std::function<void()> dropped)
{
    {
        std::unique_lock lock (mutex);
        if (! stopping && ! flag->load())
        {
            steps.push_back ({ id, std::move (step), std::move (flag), std::move (dropped) });
            lock.unlock();
            wake.notify_one();
            return;
        }
    }
    if (dropped)
        dropped();
}

void MasterPool::Impl::spawnTask (std::int64_t id, CancelFlag flag, std::function<void()> task)
{
    {
        const std::lock_guard lock (mutex);
        if (stopping)
            return;
        Waiting entry;
        entry.id = id;
        entry.task = std::move (task);
        entry.cancel = std::move (flag);
        waiting.push_back (std::move (entry));
    }
    wake.notify_one();
}

void MasterPool::Impl::endSearch (std::int64_t id)
{
    bool ended = false;
    {
        const std::lock_guard lock (mutex);
        std::erase_if (searches, [id] (const Flagged& f) { return f.id == id; });
        ended = settleBegun (id);
    }
    if (ended)
        wake.notify_all();
}

std::deque<MasterPool::Impl::Waiting>::iterator MasterPool::Impl::nextWaiting()
{
    const bool roomToBegin = begun.size() < beginAtOnce;
    return std::find_if (waiting.begin(), waiting.end(),
                         [roomToBegin] (const Waiting& w) { return roomToBegin || ! (w.isMaster() || w.isFit()); });
}

bool MasterPool::Impl::settleBegun (std::int64_t id)
{
    if (begun.count (id) == 0)
        return false;
    const auto ofId = [id] (const auto& e) { return e.id == id; };
    if (std::any_of (running.begin(), running.end(), ofId) || std::any_of (steps.begin(), steps.end(), ofId)
        || std::any_of (searches.begin(), searches.end(), ofId)
        || std::any_of (waiting.begin(), waiting.end(), [id] (const Waiting& w) { return w.id == id && w.isTask(); }))
        return false;
    begun.erase (id);
    return true;
}

void MasterPool::Impl::setFlags (std::vector<Flagged>& list, std::int64_t id)
{
    for (auto& f : list)
        if (f.id == id)
            f.cancel->store (true);
}

void MasterPool::Impl::work()
{
    for (;;)
    {
        Waiting entry;
        SearchStep step;
        bool isStep = false;
        CancelFlag flag;
        int teamMembers = 1;
        {
            std::unique_lock lock (mutex);
            wake.wait (lock, [this] { return stopping || nextWaiting() != waiting.end() || ! steps.empty(); });
            if (stopping)
                return;
            if (const auto taken = nextWaiting(); taken != waiting.end())
            {
                entry = std::move (*taken);
                waiting.erase (taken);
                if (entry.isMaster() || entry.isFit())
                    begun.insert (entry.id);
                flag = entry.cancel != nullptr ? entry.cancel : newFlag();
                // The machine's threads are shared among what runs now and what will start
                // beside it: a measurement counts what runs and the measurements queued, a master
                // the masters and fits running and queued, since a measurement ends before the
                // masters of its source start their work.
                int busy = static_cast<int> (running.size()) + 1;
                if (! entry.isMeasure())
                    busy -= measuring;
                for (const Waiting& w : waiting)
                    if (entry.isMeasure() ? w.isMeasure() : w.isMaster() || w.isFit())
                        ++busy;
                if (entry.isMeasure())
                    ++measuring;
                teamMembers = poolTeamMembers (busy, static_cast<int> (workers.size()), std::thread::hardware_concurrency());
            }
            else
            {
                step = std::move (steps.front());
                steps.pop_front();
                isStep = true;
                flag = step.cancel;
                entry.id = step.id;
            }
            running.push_back ({ entry.id, flag });
        }

        if (isStep)
        {
            try
            {
                step.step();
            }
            catch (const std::exception&)
            {
            }
        }
        else if (entry.isTask())
            entry.task();
        else if (entry.isFit())
            fit (entry);
        else if (entry.isMaster())
            master (entry, teamMembers);
        else if (entry.measured != nullptr)
            measure (*entry.measured, *flag, teamMembers);

        bool ended = false;
        {
            const std::lock_guard lock (mutex);
            std::erase_if (running, [id = entry.id] (const Flagged& f) { return f.id == id; });
            if (! isStep && entry.isMeasure())
                --measuring;
            ended = settleBegun (entry.id);
        }
        if (ended)
            wake.notify_all();
        // The entry and the step are released here, outside the lock.
    }
}

void MasterPool::Impl::measure (MeasuredSource& measured, const std::atomic<bool>& cancel, int teamMembers)
{
    double told = -1.0;
    measured.measure (cancel,
                      [this, &measured, &told] (double share)
                      {
                          // Told at the start, every step of the share and once at the end.
                          const bool end = share >= 1.0 && told < 1.0;
                          if (told >= 0.0 && ! end && share - told < queuedShareStep)
                              return;
                          told = share;
                          tellQueued (measured, share);
                      },
                      teamMembers);
}

void MasterPool::Impl::tellQueued (const MeasuredSource& measured, double share)
{
    struct Listener
    {
        std::shared_ptr<MasterObserver> observer;
        MasterOrder order;
        std::shared_ptr<QueuedReports> queued;
    };
    std::vector<Listener> listeners;
    {
        const std::lock_guard lock (mutex);
        for (const Waiting& w : waiting)
            if (w.isMaster() && w.measured.get() == &measured && w.queued != nullptr)
                listeners.push_back ({ w.observer, w.order, w.queued });
    }
    // Told outside the pool's lock: an observer may take its time, and the entry's own lock
    // keeps its reports before those of its job.
    for (const Listener& l : listeners)
        l.queued->tell (*l.observer, l.order, share);
}

void MasterPool::Impl::master (Waiting& entry, int teamMembers)
{
    if (entry.queued != nullptr)
        entry.queued->close();
    const CancelFlag flag = cancelFlag (entry.id);

    if (const std::optional<double> limit = damageStopLimit (entry.order))
    {
        // Every take of the search logs from the search's start, so its lines read as one job's.
        const auto start = std::chrono::steady_clock::now();
        auto makeTake = [source = entry.source, order = entry.order, measured = entry.measured, flag, start,
                         teamMembers] (double ceilingLufs, std::shared_ptr<MasterObserver> observer) -> std::unique_ptr<DamageTake>
        {
            auto take = std::make_unique<MasterJob> (source, order, std::move (observer), flag, measured, ceilingLufs, start);
            take->setTeamMembers (teamMembers);
            return take;
        };
        auto search = std::make_shared<DamageRounds> (*limit, entry.observer, flag, std::move (makeTake));
        bool started = false;
        try
        {
            started = search->start();
        }
        catch (const std::exception& e)
        {
            entry.observer->failed (failureText (e), FailReason::other);
            return;
        }
        if (started)
            queueStep (entry.id, [search] { search->step(); }, flag, [search] { search->dropped(); });
        return;
    }

    std::unique_ptr<MasterJob> job;
    bool made = false;
    try
    {
        job = std::make_unique<MasterJob> (entry.source, entry.order, entry.observer, flag, entry.measured,
                                           std::numeric_limits<double>::quiet_NaN(), std::chrono::steady_clock::now());
        job->setTeamMembers (teamMembers);
        made = job->runAlone();
    }
    catch (const std::exception& e)
    {
        entry.observer->failed (failureText (e), FailReason::other);
        return;
    }
    if (! made || ! entry.order.gradeDamage)
        return;

    std::shared_ptr<MasterJob> later = std::move (job);
    queueStep (entry.id, [later] { later->gradeStep(); }, flag, [later] { later->dropped(); });
}

void MasterPool::Impl::fit (Waiting& entry)
{
    const CancelFlag flag = cancelFlag (entry.id);
    const std::int64_t id = entry.id;
    {
        const std::lock_guard lock (mutex);
        searches.push_back ({ id, flag });
    }

    auto makeTake = [source = entry.source, order = entry.fitOrder->takeOrder(), measured = entry.measured,
                     flag] (double driveDb, std::shared_ptr<MasterObserver> observer) -> std::unique_ptr<DamageTake>
    {
        MasterOrder take = order;
        take.driveDb = driveDb;
        return std::make_unique<MasterJob> (source, take, std::move (observer), flag, measured,
                                            std::numeric_limits<double>::quiet_NaN(), std::chrono::steady_clock::now());
    };
    std::shared_ptr<KneeRounds> rounds;
    try
    {
        rounds = std::make_shared<KneeRounds> (*entry.fitOrder, entry.observer, flag, std::move (makeTake));
    }
    catch (const std::exception& e)
    {
        endSearch (id);
        entry.observer->failed (failureText (e), FailReason::other);
        return;
    }
    // The fit's end comes from whichever worker finishes its first round last.
    rounds->run ([this, id, flag] (std::function<void()> task) { spawnTask (id, flag, std::move (task)); },
                 [this, id] { endSearch (id); });
}

MasterPool::MasterPool (int count)
    : impl (std::make_unique<Impl>())
{
    const int n = poolWorkerCount (count, std::thread::hardware_concurrency());
    impl->beginAtOnce = static_cast<std::size_t> (n);
    impl->workers.reserve (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        impl->workers.emplace_back ([this] { impl->work(); });
}

MasterPool::~MasterPool()
{
    std::deque<Impl::Waiting> waiting;
    std::deque<Impl::SearchStep> steps;
    {
        const std::lock_guard lock (impl->mutex);
        impl->stopping = true;
        waiting.swap (impl->waiting);
        steps.swap (impl->steps);
        for (auto& r : impl->running)
            r.cancel->store (true);
        for (auto& s : impl->searches)
            s.cancel->store (true);
    }
    impl->wake.notify_all();
    for (auto& w : impl->workers)
        if (w.joinable())
            w.join();

    for (auto& entry : waiting)
    {
        if (entry.queued != nullptr)
            entry.queued->close();
        if ((entry.isMaster() || entry.isFit()) && entry.observer != nullptr)
            entry.observer->failed (cancelledText(), FailReason::other);
        else if (! entry.isTask() && entry.measured != nullptr)
            entry.measured->publish (nullptr);
    }
    for (auto& step : steps)
        if (step.dropped)
            step.dropped();
}

std::int64_t MasterPool::master (std::shared_ptr<const SourceAudio> source, MasterOrder order, std::shared_ptr<MasterObserver> observer)
{
    std::int64_t id = 0;
    {
        const std::lock_guard lock (impl->mutex);
        Impl::Waiting entry;
        entry.measured = impl->measuredSource (source);
        entry.id = id = ++impl->lastId;
        entry.source = std::move (source);
        entry.order = std::move (order);
        entry.observer = std::move (observer);
        entry.queued = std::make_shared<QueuedReports>();
        impl->waiting.push_back (std::move (entry));
    }
    impl->wake.notify_all();
    return id;
}

std::int64_t MasterPool::fit (std::shared_ptr<const SourceAudio> source, FitOrder order, std::shared_ptr<MasterObserver> observer)
{
    std::int64_t id = 0;
    {
        const std::lock_guard lock (impl->mutex);
        Impl::Waiting entry;
        entry.measured = impl->measuredSource (source);
        entry.id = id = ++impl->lastId;
        entry.source = std::move (source);
        entry.order = order;
        entry.fitOrder = std::make_shared<const FitOrder> (std::move (order));
        entry.observer = std::move (observer);
        impl->waiting.push_back (std::move (entry));
    }
    impl->wake.notify_all();
    return id;
}

void MasterPool::keepMeasured (std::shared_ptr<const SourceAudio> source)
{
    if (source == nullptr)
        return;
    {
        const std::lock_guard lock (impl->mutex);
        impl->measuredSource (source);
    }
    impl->wake.notify_one();
}

void MasterPool::cancel (std::int64_t id)
{
    std::optional<Impl::SearchStep> step;
    std::shared_ptr<MasterObserver> observer;
    std::shared_ptr<QueuedReports> queued;
    std::shared_ptr<MeasuredSource> unmeasured;
    bool ended = false;
    {
        const std::lock_guard lock (impl->mutex);
        auto s = std::find_if (impl->steps.begin(), impl->steps.end(), [id] (const Impl::SearchStep& e) { return e.id == id; });
        if (s != impl->steps.end())
        {
            step = std::move (*s);
            impl->steps.erase (s);
        }
        auto w = std::find_if (impl->waiting.begin(), impl->waiting.end(),
                               [id] (const Impl::Waiting& e) { return e.id == id && ! e.isTask(); });
        if (w != impl->waiting.end())
        {
            if (w->isMaster() || w->isFit())
            {
                observer = std::move (w->observer);
                queued = std::move (w->queued);
            }
            else if (w->measured != nullptr)
                unmeasured = w->measured;
            impl->waiting.erase (w);
        }
        Impl::setFlags (impl->running, id);
        Impl::setFlags (impl->searches, id);
        ended = impl->settleBegun (id);
    }
    if (ended)
        impl->wake.notify_all();
    // A measurement taken away before it ran still ends, without an analysis, so that the jobs
    // of its source stop waiting and analyse the source themselves.
    if (unmeasured != nullptr)
        unmeasured->publish (nullptr);
    if (queued != nullptr)
        queued->close();
    if (observer != nullptr)
        observer->failed (cancelledText(), FailReason::other);
    if (step && step->dropped)
        step->dropped();
}

void MasterPool::prefer (std::int64_t id)
{
    const std::lock_guard lock (impl->mutex);
    auto s = std::find_if (impl->steps.begin(), impl->steps.end(), [id] (const Impl::SearchStep& e) { return e.id == id; });
    if (s == impl->steps.end() || s == impl->steps.begin())
        return;
    Impl::SearchStep moved = std::move (*s);
    impl->steps.erase (s);
    impl->steps.push_front (std::move (moved));
}

int MasterPool::workerCount() const noexcept
{
    return static_cast<int> (impl->workers.size());
}
} // namespace tamblet::brimvale
