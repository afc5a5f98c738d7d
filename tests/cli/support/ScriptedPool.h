#pragma once

#include "cli/BatchPool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clitests
{
/** One request a scripted pool took: what it was given and whether it has ended. */
struct ScriptedJob
{
    std::int64_t id = 0;
    std::shared_ptr<const tamblet::brimvale::SourceAudio> source;
    tamblet::brimvale::MasterOrder order;
    std::optional<tamblet::brimvale::FitOrder> fit;
    std::shared_ptr<tamblet::brimvale::MasterObserver> observer;
    bool ended = false;
};

/** What a scripted pool records, kept by the test beyond the pool's life. */
struct ScriptLog
{
    std::vector<ScriptedJob> jobs;
    std::vector<std::int64_t> cancelled;
    int poolsMade = 0;
    int workers = -1;
    /** What the pool says it runs at once; 0: it does not say. */
    int runsAtOnce = 0;
};

/** A batch's pool that runs nothing: each request is handed to the script at once, on the
    caller's thread, and the script calls the observer as a real job would. A job the script did
    not end is failed with "cancelled" when it is cancelled or the pool is destroyed. */
class ScriptedPool final : public tamblet::cli::BatchPool
{
public:
    using Script = std::function<void (ScriptedJob&)>;

    ScriptedPool (ScriptLog& log_, Script onMaster_, Script onFit_)
        : log (log_), onMaster (std::move (onMaster_)), onFit (std::move (onFit_))
    {
    }

    ~ScriptedPool() override
    {
        // As a real pool does, the observers are let go of before the batch's boards end.
        for (ScriptedJob& job : log.jobs)
        {
            end (job);
            job.observer.reset();
        }
    }

    std::int64_t master (std::shared_ptr<const tamblet::brimvale::SourceAudio> source, tamblet::brimvale::MasterOrder order,
                         std::shared_ptr<tamblet::brimvale::MasterObserver> observer) override
    {
        ScriptedJob& job = log.jobs.emplace_back();
        job.id = static_cast<std::int64_t> (log.jobs.size());
        job.source = std::move (source);
        job.order = std::move (order);
        job.observer = std::move (observer);
        if (onMaster)
            onMaster (job);
        return job.id;
    }

    std::int64_t fit (std::shared_ptr<const tamblet::brimvale::SourceAudio> source, tamblet::brimvale::FitOrder order,
                      std::shared_ptr<tamblet::brimvale::MasterObserver> observer) override
    {
        ScriptedJob& job = log.jobs.emplace_back();
        job.id = static_cast<std::int64_t> (log.jobs.size());
        job.source = std::move (source);
        job.order = order;
        job.fit = std::move (order);
        job.observer = std::move (observer);
        if (onFit)
            onFit (job);
        return job.id;
    }

    void cancel (std::int64_t id) override
    {
        log.cancelled.push_back (id);
        if (id >= 1 && static_cast<std::size_t> (id) <= log.jobs.size())
            end (log.jobs[static_cast<std::size_t> (id - 1)]);
    }

    int workerCount() const override { return log.runsAtOnce; }

    /** A maker of scripted pools that record into `log`. */
    static tamblet::cli::BatchPoolMaker maker (ScriptLog& log, Script onMaster, Script onFit = {})
    {
        return [&log, onMaster, onFit] (int workers) -> std::unique_ptr<tamblet::cli::BatchPool>
        {
            ++log.poolsMade;
            log.workers = workers;
            return std::make_unique<ScriptedPool> (log, onMaster, onFit);
        };
    }

private:
    static void end (ScriptedJob& job)
    {
        if (job.ended || job.observer == nullptr)
            return;
        job.ended = true;
        job.observer->failed ("cancelled", tamblet::brimvale::FailReason::other);
    }

    ScriptLog& log;
    Script onMaster;
    Script onFit;
};
} // namespace clitests
