#pragma once

#include "brimvale/desk/runner/MasterJobs.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace scriptedjobs
{
using tamblet::brimvale::FitOrder;
using tamblet::brimvale::MasterJobs;
using tamblet::brimvale::MasterObserver;
using tamblet::brimvale::MasterOrder;
using tamblet::brimvale::SourceAudio;

/** A master pool that masters nothing: it keeps every job it is given, so that a test reports
    for it from a thread of its own, and notes every cancel. */
class ScriptedJobs final : public MasterJobs
{
public:
    struct Job
    {
        std::int64_t id = 0;
        MasterOrder order;
        bool fit = false;
        std::shared_ptr<MasterObserver> observer;
    };

    std::vector<Job> jobs;
    std::vector<std::int64_t> cancelled;

    std::int64_t master (std::shared_ptr<const SourceAudio>, MasterOrder order, std::shared_ptr<MasterObserver> observer) override
    {
        jobs.push_back ({ nextId, std::move (order), false, std::move (observer) });
        return nextId++;
    }

    std::int64_t fit (std::shared_ptr<const SourceAudio>, FitOrder order, std::shared_ptr<MasterObserver> observer) override
    {
        jobs.push_back ({ nextId, std::move (order), true, std::move (observer) });
        return nextId++;
    }

    void cancel (std::int64_t id) override { cancelled.push_back (id); }
    void keepMeasured (std::shared_ptr<const SourceAudio> source) override { measured.push_back (std::move (source)); }
    void prefer (std::int64_t id) override { preferred.push_back (id); }

    std::vector<std::shared_ptr<const SourceAudio>> measured;
    std::vector<std::int64_t> preferred;

private:
    std::int64_t nextId = 100;
};

/** Runs the report on a thread of the test's, as a pool worker would, and waits for it. */
template <typename Report>
void fromWorker (Report report)
{
    std::thread worker (std::move (report));
    worker.join();
}
} // namespace scriptedjobs
