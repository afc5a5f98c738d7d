#pragma once

#include "core/jobs/DamageResult.h"
#include "core/jobs/FailReason.h"
#include "core/jobs/FitResult.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/MasterOrder.h"
#include "core/jobs/MasterProgress.h"
#include "core/jobs/MasterResult.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** What a master board keeps of one job: the made master with its damage, the try a Damage-stop
    search kept, a Knee fit's end or the failure, and when the master's stages came. */
struct MasterOutcome
{
    /** The made master; a later try kept by a Damage-stop search replaces it. */
    std::optional<brimvale::MasterResult> master;
    /** Its damage grade, when graded. */
    std::optional<brimvale::DamageResult> damage;
    /** The try a Damage-stop search kept, 0 the first. */
    std::int32_t keptTry = 0;
    /** A Knee fit's end. */
    std::optional<brimvale::FitResult> fit;
    /** Why the job failed; empty when it did not. */
    std::string failure;
    /** What the caller can do about the failure. */
    brimvale::FailReason reason = brimvale::FailReason::other;
    /** Seconds since the board was made when the master came, when its impact settled and when
        its damage was graded; 0 until then. */
    double masteredAt = 0.0;
    double settledAt = 0.0;
    double gradedAt = 0.0;
};

/** Watches one round of master jobs: hands the pool one observer per job, keeps each job's
    outcome and progress, counts the jobs not yet done and tells a listener of every event. One
    mutex guards everything, and the listener is called under it, so a listener needs no lock of
    its own; the condition variable wakes `wait` on every event but progress. */
class MasterBoard
{
public:
    /** Told of every job's progress and events, with the board's mutex held. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A job reported how far it has got; its `fraction` is the job's bar as the board keeps
            it, which never falls. */
        virtual void progress (std::size_t job, const brimvale::MasterProgress& progress) = 0;

        /** A job reported an event, in words ("mastered", "failed: cancelled", ...). */
        virtual void message (std::size_t job, const std::string& text) = 0;
    };

    /** The receiver of one job's events, turning them into the job's outcome. A first-round job
        that the pool runs as a Damage-stop search is done at `stopped` (or `failed`), any other
        first-round job once its last plain stage came; a precise job is done at `fitted` or
        `failed`. */
    class Observer final : public brimvale::MasterObserver
    {
    public:
        /** The observer of `job` on `board`, which must outlive it; `endsWithStop` says that the
            pool runs the job's order as a Damage-stop search (`endsWithStop` of its order). */
        Observer (MasterBoard& board, std::size_t job, bool precise, bool endsWithStop);

        /** A job that the pool lets go of before its last event can report nothing more: it is
            counted done here, so the round never waits for it. */
        ~Observer() override;

        void progress (const brimvale::MasterProgress& progress) override;
        void mastered (brimvale::MasterResult result) override;
        void settled (brimvale::SettledResult result) override;
        void damaged (brimvale::DamageResult result) override;
        void stopped (brimvale::StopResult result) override;
        void fitted (brimvale::FitResult result) override;
        void failed (std::string text, brimvale::FailReason reason) override;

    private:
        MasterBoard& board;
        const std::size_t job;
        const bool precise;
        const bool expectsStop;
    };

    /** A board of `jobs` jobs, none done; `grading` says its jobs grade their damage, so a plain
        job is not done before `damaged`. The listener may be null and is not owned. */
    MasterBoard (std::size_t jobs, bool grading, Listener* listener);

    MasterBoard (const MasterBoard&) = delete;
    MasterBoard& operator= (const MasterBoard&) = delete;

    /** A new observer of `job`; `endsWithStop` as the observer takes it. */
    std::shared_ptr<brimvale::MasterObserver> observer (std::size_t job, bool precise, bool endsWithStop);

    /** Waits until every job is done or `milliseconds` have passed; true when no job remains. */
    bool wait (int milliseconds);

    /** Waits until a job is done that was not handed out yet, every job is done, or `deadline`
        has passed; appends the jobs done since the last call to `done` (each job once, in the
        order they were done) and returns true when no job remains. Lets the batch finish each
        job as it ends rather than when the round is over. */
    bool waitForDone (std::chrono::steady_clock::time_point deadline, std::vector<std::size_t>& done);

    /** Takes a done job's outcome out of the board, under the mutex, leaving an empty one: its
        master is then the caller's to write and release. */
    MasterOutcome take (std::size_t job);

    /** Tells the listener `text` for the job, under the mutex; nothing when there is none. */
    void tell (std::size_t job, const std::string& text);

    /** The mean of the jobs' fractions (each the largest its job reported; a done job counts
        1); 1 for a board of no jobs. */
    double progress() const;

    /** The jobs' outcomes, by job index; read them only once the round is over. */
    const std::vector<MasterOutcome>& outcomes() const noexcept { return jobOutcomes; }
    std::vector<MasterOutcome>& outcomes() noexcept { return jobOutcomes; }

    /** Applies `change` to the job's outcome, tells the listener `text`, and when `done` counts
        the job done (once), all under the mutex; then wakes every waiter. An index beyond the
        board changes nothing. */
    void record (std::size_t job, const std::function<void (MasterOutcome&)>& change, bool done, const std::string& text);

    /** Seconds since the board was made, on the steady clock. */
    double now() const;

    /** Whether the board's jobs grade their damage. */
    bool grades() const noexcept { return grading; }

private:
    void noteProgress (std::size_t job, const brimvale::MasterProgress& progress);
    void closeIfOpen (std::size_t job);
    void markDone (std::size_t job);

    std::vector<MasterOutcome> jobOutcomes;
    std::vector<double> fractions;
    std::vector<bool> doneMarks;
    std::vector<std::size_t> doneNotHanded;
    std::size_t remaining;
    const bool grading;
    Listener* const listener;
    const std::chrono::steady_clock::time_point start;
    mutable std::mutex mutex;
    std::condition_variable changed;
};

/** Whether the pool runs `order` as a Damage-stop search and so ends its job with `stopped`: the
    pool's own rule, a damage limit for the order. */
bool endsWithStop (const brimvale::MasterOrder& order);
} // namespace tamblet::cli
