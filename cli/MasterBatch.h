#pragma once

#include "cli/BatchPool.h"
#include "cli/BatchResult.h"
#include "cli/MasterBoard.h"
#include "cli/MasterOptions.h"
#include "core/jobs/TargetCatalogue.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tamblet::cli
{
/** One job of a batch: a source file and a target key. */
struct BatchJob
{
    /** Index into the options' files. */
    std::size_t file = 0;
    /** The target key. */
    std::string target;
};

/** One run of masters: every file of the options for every target, all at once on a pool of
    their own and watched by a board; with `precise` a second round of Knee fits looks for a
    more careful master of each. Each master is written to a new file, beside its source or in
    the chosen folder, as soon as it is final (its Damage-stop or Knee fit over), and its samples
    are let go of then; one result per job is returned when the rounds are over. */
class MasterBatch
{
public:
    /** Looks at the board of the running round and answers true to stop the run. */
    using StopCallback = std::function<bool (const MasterBoard&)>;

    /** The jobs (file by file, each file's targets in order) and their labels. Reads no file and
        starts nothing; `makePool` makes the pool when the batch runs. Damage is graded whenever
        `precise` is set, since the fit starts from a graded master. */
    MasterBatch (MasterOptions options, BatchPoolMaker makePool);

    /** Per job: the target's name when there is one file, else the file's name and the target's
        name ("mix.wav Dense"). A key that is not listed stands for its name. */
    const std::vector<std::string>& labels() const noexcept { return jobLabels; }

    /** The jobs, in job order. */
    const std::vector<BatchJob>& jobs() const noexcept { return batchJobs; }

    /** The options as the batch runs them. */
    const MasterOptions& options() const noexcept { return opts; }

    /** Runs both rounds, telling `listener` (may be null) of every job and of every file written,
        calling `stop` (may be empty) every 250 ms while a round is not over, and returns one
        result per job, in job order. A folder `out` that cannot be made or written fails every
        job before any work. A stop cancels the jobs that are not over; the files already
        written stay, and no other is begun. Blocks until every job has ended; called once. */
    std::vector<BatchResult> run (MasterBoard::Listener* listener, const StopCallback& stop);

    /** The run's overall fraction for a stop callback: the board's mean; with `precise` a
        quarter of it in the first round and the rest in the precise round. */
    double progress (const MasterBoard& board) const;

private:
    /** One result per job with its source, target, name and notes, before any work. */
    std::vector<BatchResult> namedResults() const;
    /** Per job, why its master could not be written under its name in its folder; empty when it
        can. */
    std::vector<std::string> nameProblemsOf (const std::vector<BatchResult>& results) const;
    std::string nameOf (const std::string& key) const;
    bool autoLoudness (const std::string& key) const;
    brimvale::MasterOrder orderOf (const std::string& key) const;
    /** Makes job `job`'s result of its first round's outcome: the master written (unless the run
        was stopped) and its samples released; the board tells its listener of the file. */
    void settle (std::size_t job, MasterOutcome outcome, bool stopped, BatchResult& result, MasterBoard& board) const;
    /** Adds the precise round's end to a result with a first master, writing the careful master. */
    void settlePrecise (MasterOutcome fitted, BatchResult& result, MasterBoard& board, std::size_t job) const;
    void writeMaster (brimvale::MasterResult& master, const std::string& source, bool precise, std::string& file,
                      std::string& format, std::string& failure) const;

    MasterOptions opts;
    BatchPoolMaker makePool;
    std::vector<vantrel::session::CatalogueEntry> listed;
    std::vector<BatchJob> batchJobs;
    std::vector<std::string> jobLabels;
    int round = 0;
};
} // namespace tamblet::cli
