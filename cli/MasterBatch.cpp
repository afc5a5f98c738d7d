#include "cli/MasterBatch.h"

#include "brimvale/shared/MasterFiles.h"
#include "cli/MasterDelivery.h"
#include "cli/MasterFileNames.h"
#include "cli/SourceReading.h"
#include "cli/TargetNames.h"
#include "cli/UnfinishedFile.h"
#include "core/jobs/TargetKeys.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace tamblet::cli
{
namespace
{
using brimvale::FitResult;
using brimvale::MasterOrder;
using vantrel::session::isFixedTargetKey;
using vantrel::session::isModeKey;

constexpr int sliceMilliseconds = 250;

juce::File fromWorkingFolder (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

void releaseSamples (brimvale::MasterResult& master)
{
    std::vector<std::vector<float>>().swap (master.channels);
}

/** Waits on a round's board until every job is done, finishing each job as soon as it is done
    (`finish`, on this thread) and asking `stop` after each 250 ms slice; true when `stop` stopped
    the run (the round's jobs are then cancelled). */
bool waitForRound (MasterBoard& board, const std::vector<std::int64_t>& ids, BatchPool* pool,
                   const MasterBatch::StopCallback& stop, const std::function<void (std::size_t)>& finish)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point sliceEnd = Clock::now() + std::chrono::milliseconds (sliceMilliseconds);
    std::vector<std::size_t> done;
    for (;;)
    {
        done.clear();
        const bool over = board.waitForDone (sliceEnd, done);
        for (const std::size_t job : done)
            finish (job);
        if (over)
            return false;
        if (Clock::now() < sliceEnd)
            continue;
        if (stop && stop (board))
        {
            if (pool != nullptr)
                for (const std::int64_t id : ids)
                    pool->cancel (id);
            return true;
        }
        sliceEnd = Clock::now() + std::chrono::milliseconds (sliceMilliseconds);
    }
}

/** Whether a first master is one a Knee fit can start from: a rule-4 master planned rather than
    driven, graded with an objective difference grade. */
bool canFit (const BatchResult& result)
{
    return result.master.has_value() && result.master->rule4.has_value() && ! result.master->rule4->fixedDrive
        && result.damage.has_value() && result.damage->score.has_value();
}

brimvale::FitOrder fitOrderOf (const MasterOrder& order, const BatchResult& first)
{
    brimvale::FitOrder fit;
    static_cast<MasterOrder&> (fit) = order;
    const brimvale::Rule4Facts& rule4 = *first.master->rule4;
    fit.fromDriveDb = rule4.driveDb;
    fit.fromStartLufs = rule4.startLufs;
    fit.fromCeilingLufs = rule4.ceilingLufs;
    fit.fromFixedDrive = rule4.fixedDrive;
    fit.fromIntegratedLufs = first.master->integratedLufs;
    fit.fromOdg = first.damage->score->odg;
    return fit;
}

/** The batch's source files, each read once for all its targets, when its first job is handed to
    the pool, and let go of after its last one (the jobs hold it while they run); a file no job
    needs is not read. A precise run keeps a file past its first round only while a fit of one of
    its masters is still to run, so that memory holds what is still to be done and not every file
    at once. */
class BatchSources
{
public:
    BatchSources (const std::vector<std::string>& paths, const std::vector<BatchJob>& batchJobs)
        : files (paths), jobs (batchJobs), sources (paths.size()), errors (paths.size()), read (paths.size(), false)
    {
    }

    /** Job i's source, read when no job read it before; null when it could not be read or is
        silent (`error` says why). */
    const std::shared_ptr<const brimvale::SourceAudio>& of (std::size_t i)
    {
        const std::size_t file = jobs[i].file;
        if (! read[file])
        {
            sources[file] = readSource (files[file], errors[file]);
            // Digital silence has no loudness to master to: said at once, not after its analysis.
            if (sources[file] != nullptr && isSilent (*sources[file]))
            {
                errors[file] = "nothing to master in " + files[file] + ": it is silent";
                sources[file].reset();
            }
            read[file] = true;
        }
        return sources[file];
    }

    /** Job i's source as it is kept now, never read again: null once let go of. */
    std::shared_ptr<const brimvale::SourceAudio> kept (std::size_t i) const { return sources[jobs[i].file]; }

    /** Why job i's source could not be read. */
    const std::string& error (std::size_t i) const { return errors[jobs[i].file]; }

    /** Whether job i is the last of its file. */
    bool lastOfItsFile (std::size_t i) const { return i + 1 == jobs.size() || jobs[i + 1].file != jobs[i].file; }

    /** Lets go of the file's samples (the jobs that hold them keep them). */
    void release (std::size_t file) { sources[file].reset(); }

private:
    const std::vector<std::string>& files;
    const std::vector<BatchJob>& jobs;
    std::vector<std::shared_ptr<const brimvale::SourceAudio>> sources;
    std::vector<std::string> errors;
    std::vector<bool> read;
};

/** Runs one round on its board: hands the pool one job per worker at a time (`start` gives the
    pool's id of the job it handed over, or none when it ended the job at once), settles each job
    as it is done (`settle`, after the next job is handed over), marks it in `finished`, and, when
    `stop` stopped the run, tells the jobs not begun that they are cancelled. True when stopped. */
bool runRound (MasterBoard& board, bool precise, BatchPool* pool, std::size_t atOnce, const MasterBatch::StopCallback& stop,
               std::vector<bool>& finished, const std::function<std::optional<std::int64_t> (std::size_t)>& start,
               const std::function<void (std::size_t)>& settle)
{
    const std::size_t count = finished.size();
    std::fill (finished.begin(), finished.end(), false);
    std::vector<bool> queued (count, false);
    std::vector<std::int64_t> ids;
    std::size_t next = 0;
    std::size_t running = 0;
    const auto queueJobs = [&]
    {
        for (; next < count && running < atOnce; ++next)
            if (const std::optional<std::int64_t> id = start (next))
            {
                queued[next] = true;
                ++running;
                ids.push_back (*id);
            }
    };
    const auto finishJob = [&] (std::size_t i)
    {
        finished[i] = true;
        if (queued[i])
            --running;
        queueJobs();
        settle (i);
    };
    queueJobs();
    const bool stopped = waitForRound (board, ids, pool, stop, finishJob);
    if (stopped)
        for (; next < count; ++next)
            board.observer (next, precise, false)->failed ("cancelled", brimvale::FailReason::other);
    return stopped;
}
} // namespace

MasterBatch::MasterBatch (MasterOptions options, BatchPoolMaker makePool_)
    : opts (std::move (options)), makePool (std::move (makePool_)), listed (listedTargets())
{
    if (opts.precise)
        opts.damage = true;
    for (std::size_t file = 0; file < opts.files.size(); ++file)
    {
        for (const std::string& target : opts.targets)
        {
            batchJobs.push_back ({ file, target });
            const std::string name = nameOf (target);
            jobLabels.push_back (opts.files.size() == 1
                                     ? name
                                     : fromWorkingFolder (opts.files[file]).getFileName().toStdString() + " " + name);
        }
    }
}

std::vector<BatchResult> MasterBatch::run (MasterBoard::Listener* listener, const StopCallback& stop)
{
    const std::size_t count = batchJobs.size();
    std::vector<BatchResult> results = namedResults();

    // A folder the masters cannot go into fails every job before any file is read or master made,
    // and so does a master's name longer than its folder takes.
    const std::string folderProblem = count > 0 ? masterFolderProblem (opts.out) : std::string();
    const std::vector<std::string> nameProblems = folderProblem.empty() ? nameProblemsOf (results) : std::vector<std::string> (count);

    BatchSources sources (opts.files, batchJobs);
    // Whether the precise round fits job i's first master (its source aside).
    const auto fitsFrom = [&] (std::size_t i)
    {
        const std::string& key = batchJobs[i].target;
        return opts.precise && (isModeKey (key) || isFixedTargetKey (key)) && canFit (results[i]);
    };

    // The boards outlive the pool: its workers call their observers until it is destroyed.
    MasterBoard first (count, opts.damage, listener);
    std::unique_ptr<MasterBoard> second;
    std::vector<MasterOrder> orders (count);
    std::vector<bool> finished (count, false);
    bool stopped = false;
    // Lets go of job i's file once every first-round job of it is finished and none is fitted.
    const auto releaseIfNoFitLeft = [&] (std::size_t i)
    {
        const std::size_t file = batchJobs[i].file;
        for (std::size_t j = 0; j < count; ++j)
            if (batchJobs[j].file == file && (! finished[j] || fitsFrom (j)))
                return;
        sources.release (file);
    };
    {
        std::unique_ptr<BatchPool> pool = makePool && folderProblem.empty() ? makePool (opts.workers) : nullptr;
        // The pool takes up no more masters than it has workers by itself; it is still given one
        // job per worker at a time, and the next as one is finished, so that a file is read only
        // when a master of it is about to start, and let go of once its last one is handed over.
        const std::size_t atOnce =
            pool != nullptr && pool->workerCount() > 0 ? static_cast<std::size_t> (pool->workerCount()) : std::max<std::size_t> (count, 1);

        const auto startMaster = [&] (std::size_t i) -> std::optional<std::int64_t>
        {
            const bool writable = folderProblem.empty() && nameProblems[i].empty();
            const std::shared_ptr<const brimvale::SourceAudio> source = writable ? sources.of (i) : nullptr;
            if (! opts.precise && sources.lastOfItsFile (i))
                sources.release (batchJobs[i].file);
            if (source != nullptr)
                results[i].sourceDamage = sourceDamageText (*source);
            if (source == nullptr || pool == nullptr)
            {
                const std::string why = ! folderProblem.empty()   ? folderProblem
                                        : ! nameProblems[i].empty() ? nameProblems[i]
                                        : source == nullptr        ? sources.error (i)
                                                                   : std::string();
                first.observer (i, false, false)->failed (why, brimvale::FailReason::other);
                return std::nullopt;
            }
            orders[i] = orderOf (batchJobs[i].target);
            return pool->master (source, orders[i], first.observer (i, false, endsWithStop (orders[i])));
        };
        // Each master is written as soon as it is final and its samples let go of; the next job
        // starts first, so that no worker waits for the file.
        const auto settleMaster = [&] (std::size_t i)
        {
            settle (i, first.take (i), false, results[i], first);
            releaseIfNoFitLeft (i);
        };
        stopped = runRound (first, false, pool.get(), atOnce, stop, finished, startMaster, settleMaster);

        if (! stopped && opts.precise && pool != nullptr)
        {
            round = 1;
            second = std::make_unique<MasterBoard> (count, true, listener);
            const auto startFit = [&] (std::size_t i) -> std::optional<std::int64_t>
            {
                const std::shared_ptr<const brimvale::SourceAudio> source = sources.kept (i);
                if (sources.lastOfItsFile (i))
                    sources.release (batchJobs[i].file);
                if (! fitsFrom (i) || source == nullptr)
                {
                    second->observer (i, true, false)->fitted (FitResult {});
                    return std::nullopt;
                }
                return pool->fit (source, fitOrderOf (orders[i], results[i]), second->observer (i, true, false));
            };
            const auto settleFit = [&] (std::size_t i) { settlePrecise (second->take (i), results[i], *second, i); };
            stopped = runRound (*second, true, pool.get(), atOnce, stop, finished, startFit, settleFit);
        }
    }

    // What the rounds did not finish: a stopped run's jobs (no file is begun after a stop), or a
    // job the pool let go of as it ended.
    if (second == nullptr)
        for (std::size_t i = 0; i < count; ++i)
            if (! finished[i])
                settle (i, first.take (i), stopped, results[i], first);
    if (second != nullptr && ! stopped)
        for (std::size_t i = 0; i < count; ++i)
            if (! finished[i])
                settlePrecise (second->take (i), results[i], *second, i);
    return results;
}

std::vector<BatchResult> MasterBatch::namedResults() const
{
    std::vector<BatchResult> results (batchJobs.size());
    for (std::size_t i = 0; i < batchJobs.size(); ++i)
    {
        const std::string& key = batchJobs[i].target;
        BatchResult& result = results[i];
        result.source = fromWorkingFolder (opts.files[batchJobs[i].file]).getFullPathName().toStdString();
        result.target = key;
        result.name = nameOf (key);
        if (opts.lufs.has_value() && autoLoudness (key))
            result.note = autoLoudnessNote;
        if (opts.warm && ! isModeKey (key))
            result.note += (result.note.empty() ? "" : "; ") + std::string (neutralSaturationNote);
    }
    return results;
}

std::vector<std::string> MasterBatch::nameProblemsOf (const std::vector<BatchResult>& results) const
{
    std::vector<std::string> problems (results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        const BatchResult& result = results[i];
        const juce::File folder = masterFolderFor (opts.out, result.source);
        const std::string name = masterFileStem (result.source, result.name, false) + brimvale::files::extension ({ opts.format, 24 });
        if (const std::string refusal = brimvale::files::nameRefusal (folder, name); ! refusal.empty())
            problems[i] = brimvale::files::failText ("failCannotWrite", folder.getChildFile (juce::String::fromUTF8 (name.c_str()))
                                                                            .getFullPathName()
                                                                            .toStdString())
                          + ": " + refusal;
    }
    return problems;
}

void MasterBatch::settle (std::size_t job, MasterOutcome outcome, bool stopped, BatchResult& result, MasterBoard& board) const
{
    result.master = std::move (outcome.master);
    result.damage = std::move (outcome.damage);
    if (stopped)
        result.failure = "cancelled";
    else if (outcome.reason == brimvale::FailReason::clippedRefused)
    {
        result.clipRefused = true;
        result.failure = clippedSourceNote;
    }
    else if (result.master.has_value())
    {
        writeMaster (*result.master, result.source, false, result.file, result.format, result.failure);
        board.tell (job, result.file.empty() ? "not written: " + result.failure : "written: " + result.file);
    }
    else
        result.failure = outcome.failure.empty() ? std::string ("no master was made") : outcome.failure;
    if (result.master.has_value())
        releaseSamples (*result.master);
}

void MasterBatch::settlePrecise (MasterOutcome fitted, BatchResult& result, MasterBoard& board, std::size_t job) const
{
    if (! result.master.has_value())
        return;
    PreciseResult precise;
    if (fitted.fit.has_value())
    {
        precise.outcome = fitted.fit->outcome;
        precise.steps = std::move (fitted.fit->points);
        precise.chosen = fitted.fit->chosen;
    }
    if (precise.outcome == FitResult::steppedBack && fitted.master.has_value())
    {
        precise.master = std::move (fitted.master);
        precise.damage = std::move (fitted.damage);
        writeMaster (*precise.master, result.source, true, precise.file, precise.format, precise.failure);
        board.tell (job, precise.file.empty() ? "not written: " + precise.failure : "written: " + precise.file);
        releaseSamples (*precise.master);
    }
    result.precise = std::move (precise);
}

double MasterBatch::progress (const MasterBoard& board) const
{
    const double mean = board.progress();
    if (! opts.precise)
        return mean;
    return round == 0 ? 0.25 * mean : 0.25 + 0.75 * mean;
}

std::string MasterBatch::nameOf (const std::string& key) const
{
    const auto* entry = vantrel::session::entryWithKey (listed, key);
    return entry != nullptr ? entry->name : key;
}

bool MasterBatch::autoLoudness (const std::string& key) const
{
    const auto* entry = vantrel::session::entryWithKey (listed, key);
    return isModeKey (key) || (entry != nullptr && entry->hasMode);
}

MasterOrder MasterBatch::orderOf (const std::string& key) const
{
    MasterOrder order;
    order.targetKey = key;
    if (! autoLoudness (key))
        order.ownLufs = opts.lufs;
    order.ownDbtp = opts.tp;
    order.gradeDamage = opts.damage;
    order.clippedConsent = opts.force;
    order.warm = opts.warm && isModeKey (key);
    return order;
}

void MasterBatch::writeMaster (brimvale::MasterResult& master, const std::string& source, bool precise, std::string& file,
                               std::string& format, std::string& failure) const
{
    const brimvale::files::Delivery delivery = deliveryFor (opts, master);
    const bool dithers = willDither (master.channels, delivery);

    const juce::File folder = masterFolderFor (opts.out, source);
    std::error_code made;
    std::filesystem::create_directories (std::filesystem::path (folder.getFullPathName().toStdString()), made);
    if (made)
    {
        failure = "cannot make the folder " + folder.getFullPathName().toStdString() + ": " + made.message();
        return;
    }

    // The master is written under a name of its own and takes its name only when whole, so no
    // file under a master's name is ever a part of one, also when the run is ended midway; the
    // hidden file is listed for a second signal to remove while it is written.
    const std::string targetName = master.targetName.empty() ? nameOf (master.targetKey) : master.targetName;
    const std::string stem = masterFileStem (source, targetName, precise);
    std::optional<UnfinishedFile> listed;
    juce::File target;
    if (std::string error = brimvale::files::writeNew (folder, stem, master.channels, master.sampleRate, delivery, target,
                                                       [&listed] (const juce::File& part) { listed.emplace (part); });
        ! error.empty())
    {
        failure = std::move (error);
        return;
    }
    if (listed.has_value())
        listed->keep();
    if (dithers)
        noteDitherAsWritten (master, delivery.bits);
    file = target.getFullPathName().toStdString();
    format = writtenFormatText (delivery, master.sampleRate);
}
} // namespace tamblet::cli
