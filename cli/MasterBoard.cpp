/*
 * Gathers what a pool's workers report about each job of a round and passes finished jobs to the
 * thread waiting on the round. Each observer turns a callback into a change of its job's outcome,
 * made under one mutex, and says whether that report is the job's last. The first last report
 * counts the job down and queues it for waitForDone, after which the waiter takes the outcome.
 * Observers hold a plain reference, so the board must outlive them. Listener calls run with the
 * mutex held, so a slow listener holds up the reporting workers.
 */
#include "cli/MasterBoard.h"

#include "core/jobs/DamageStopRule.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace tamblet::cli
{
// A precise observer never expects a stop report, whatever the caller passes.
MasterBoard::Observer::Observer (MasterBoard& board_, std::size_t job_, bool precise_, bool endsWithStop_)
    : board (board_), job (job_), precise (precise_), expectsStop (! precise_ && endsWithStop_)
{
}

// Closes a job dropped without a last report; otherwise the round would never count down to zero.
MasterBoard::Observer::~Observer()
{
    try
    {
        board.closeIfOpen (job);
    }
    catch (...)
    {
        // Only a failed allocation of the event's words can come here; the job stays counted.
    }
}

void MasterBoard::Observer::progress (const brimvale::MasterProgress& progress)
{
    board.noteProgress (job, progress);
}

void MasterBoard::Observer::mastered (brimvale::MasterResult result)
{
    // Read before the lock is taken, so waiting for the mutex does not count.
    const double at = board.now();
    board.record (
        job,
        [&] (MasterOutcome& outcome)
        {
            outcome.master = std::move (result);
            outcome.masteredAt = at;
        },
        false, "mastered");
}

void MasterBoard::Observer::settled (brimvale::SettledResult result)
{
    const double at = board.now();
    // Settling ends the job only when neither a grade, a stop nor a fit is still to come; with
    // grading off but a stop expected, the job stays open until stopped().
    const bool done = ! board.grades() && ! expectsStop && ! precise;
    board.record (
        job,
        [&] (MasterOutcome& outcome)
        {
            outcome.settledAt = at;
            if (outcome.master.has_value())
            {
                outcome.master->readings = std::move (result.readings);
                outcome.master->lines.insert (outcome.master->lines.end(), std::make_move_iterator (result.lines.begin()),
                                              std::make_move_iterator (result.lines.end()));
            }
        },
        done, "impact settled");
}

void MasterBoard::Observer::damaged (brimvale::DamageResult result)
{
    const double at = board.now();
    // Composed first because the change below moves the result away.
    const std::string text = "damage graded: " + (result.gradeWords.empty() ? std::string ("not graded") : result.gradeWords);
    board.record (
        job,
        [&] (MasterOutcome& outcome)
        {
            outcome.damage = std::move (result);
            outcome.gradedAt = at;
        },
        ! expectsStop && ! precise, text);
}

void MasterBoard::Observer::stopped (brimvale::StopResult result)
{
    // Choice 0 keeps the first master; choice 2 reads "try 2 kept".
    const std::string text = result.choice < 1 ? std::string ("damage stop: the first kept")
                                               : "damage stop: try " + std::to_string (result.choice) + " kept";
    const bool grading = board.grades();
    board.record (
        job,
        [&] (MasterOutcome& outcome)
        {
            outcome.keptTry = result.choice;
            if (result.choice > 0 && result.master.has_value())
            {
                outcome.master = std::move (result.master);
                // On a board that does not grade, the retry's damage result is dropped.
                if (grading && result.damage.has_value())
                    outcome.damage = std::move (result.damage);
            }
            else if (outcome.master.has_value())
            {
                outcome.master->lines.insert (outcome.master->lines.end(), std::make_move_iterator (result.lines.begin()),
                                              std::make_move_iterator (result.lines.end()));
            }
        },
        ! precise, text);
}

void MasterBoard::Observer::fitted (brimvale::FitResult result)
{
    // Closes the job even for an empty result, which is how the batch ends jobs it does not fit.
    board.record (job, [&] (MasterOutcome& outcome) { outcome.fit = std::move (result); }, true, "knee fit ended");
}

void MasterBoard::Observer::failed (std::string text, brimvale::FailReason reason)
{
    const std::string line = "failed: " + text;
    // A failure ends the job at any stage; a master recorded earlier stays in the outcome.
    board.record (
        job,
        [&] (MasterOutcome& outcome)
        {
            outcome.failure = std::move (text);
            outcome.reason = reason;
        },
        true, line);
}

MasterBoard::MasterBoard (std::size_t jobs, bool grading_, Listener* listener_)
    : jobOutcomes (jobs),
      fractions (jobs, 0.0),
      doneMarks (jobs, false),
      remaining (jobs),
      grading (grading_),
      listener (listener_),
      start (std::chrono::steady_clock::now())
{
}

std::shared_ptr<brimvale::MasterObserver> MasterBoard::observer (std::size_t job, bool precise, bool endsWithStop)
{
    return std::make_shared<Observer> (*this, job, precise, endsWithStop);
}

bool MasterBoard::wait (int milliseconds)
{
    std::unique_lock lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return remaining == 0; });
}

double MasterBoard::progress() const
{
    const std::lock_guard lock (mutex);
    // With no jobs the mean would be 0/0.
    if (fractions.empty())
        return 1.0;
    return std::accumulate (fractions.begin(), fractions.end(), 0.0) / static_cast<double> (fractions.size());
}

void MasterBoard::record (std::size_t job, const std::function<void (MasterOutcome&)>& change, bool done, const std::string& text)
{
    {
        const std::lock_guard lock (mutex);
        if (job >= jobOutcomes.size())
            return;
        change (jobOutcomes[job]);
        if (listener != nullptr)
            listener->message (job, text);
        // A second last report still changes the outcome but must not count down again, or the
        // unfinished count would be wrong.
        if (done && ! doneMarks[job])
            markDone (job);
    }
    // Notified after unlocking, so the woken waiter need not block on the mutex at once.
    changed.notify_all();
}

bool MasterBoard::waitForDone (std::chrono::steady_clock::time_point deadline, std::vector<std::size_t>& done)
{
    std::unique_lock lock (mutex);
    changed.wait_until (lock, deadline, [this] { return remaining == 0 || ! doneNotHanded.empty(); });
    // Appended in order of finishing: if jobs 2 and 0 of three are done, the caller gets 2, 0 and
    // false. The final jobs arrive together with true, so the list must be handled before the
    // return value.
    done.insert (done.end(), doneNotHanded.begin(), doneNotHanded.end());
    doneNotHanded.clear();
    return remaining == 0;
}

MasterOutcome MasterBoard::take (std::size_t job)
{
    const std::lock_guard lock (mutex);
    if (job >= jobOutcomes.size())
        return {};
    // Leaves an empty outcome behind, so a second take returns nothing; an unfinished job yields
    // what was recorded so far.
    return std::exchange (jobOutcomes[job], MasterOutcome {});
}

void MasterBoard::tell (std::size_t job, const std::string& text)
{
    const std::lock_guard lock (mutex);
    if (listener != nullptr && job < jobOutcomes.size())
        listener->message (job, text);
}

// The caller holds the mutex and has checked that the job is not yet done.
void MasterBoard::markDone (std::size_t job)
{
    doneMarks[job] = true;
    fractions[job] = 1.0;
    doneNotHanded.push_back (job);
    --remaining;
}

double MasterBoard::now() const
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void MasterBoard::noteProgress (std::size_t job, const brimvale::MasterProgress& progress)
{
    const std::lock_guard lock (mutex);
    if (job >= fractions.size())
        return;
    // A done job stays at 1, and a fraction out of 0..1 (or NaN) must not pull the mean outside it.
    // A job's bar never falls: a later try of a Damage-stop search runs a bar of its own from 0,
    // but the job's master was made with the first.
    if (! doneMarks[job] && std::isfinite (progress.fraction))
        fractions[job] = std::max (fractions[job], std::clamp (progress.fraction, 0.0, 1.0));
    if (listener != nullptr)
    {
        // The listener sees the kept fraction: after 0.8, a retry reporting 0.1 still shows 0.8.
        brimvale::MasterProgress shown = progress;
        shown.fraction = fractions[job];
        listener->progress (job, shown);
    }
}

void MasterBoard::closeIfOpen (std::size_t job)
{
    {
        const std::lock_guard lock (mutex);
        if (job >= jobOutcomes.size() || doneMarks[job])
            return;
        MasterOutcome& outcome = jobOutcomes[job];
        // A master that lacks only its later reports is kept without a failure, so it can still be
        // written.
        if (! outcome.master.has_value() && outcome.failure.empty())
            outcome.failure = "no master was made";
        if (listener != nullptr)
            listener->message (job, "ended without its last report");
        markDone (job);
    }
    changed.notify_all();
}

bool endsWithStop (const brimvale::MasterOrder& order)
{
    return brimvale::damageStopLimit (order).has_value();
}
} // namespace tamblet::cli
