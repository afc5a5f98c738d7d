#include "cli/MasterBatch.h"

#include "brimvale/shared/Files.h"
#include "cli/MasterDelivery.h"
#include "cli/MasterFileNames.h"
#include "cli/SourceReading.h"
#include "cli/TargetNames.h"
#include "core/jobs/TargetKeys.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <filesystem>
#include <memory>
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

/** Waits on a round's board in slices until every job is done, asking `stop` between slices;
    true when `stop` stopped the run (the round's jobs are then cancelled). */
bool waitForRound (MasterBoard& board, const std::vector<std::int64_t>& ids, BatchPool& pool,
                   const MasterBatch::StopCallback& stop)
{
    while (! board.wait (sliceMilliseconds))
    {
        if (stop && stop (board))
        {
            for (const std::int64_t id : ids)
                pool.cancel (id);
            return true;
        }
    }
    return false;
}

/** Whether a first master is one a Knee fit can start from: a rule-4 master planned rather than
    driven, graded with an objective difference grade. */
bool canFit (const MasterOutcome& outcome)
{
    return outcome.master.has_value() && outcome.master->rule4.has_value() && ! outcome.master->rule4->fixedDrive
        && outcome.damage.has_value() && outcome.damage->score.has_value();
}

brimvale::FitOrder fitOrderOf (const MasterOrder& order, const MasterOutcome& outcome)
{
    brimvale::FitOrder fit;
    static_cast<MasterOrder&> (fit) = order;
    const brimvale::Rule4Facts& rule4 = *outcome.master->rule4;
    fit.fromDriveDb = rule4.driveDb;
    fit.fromStartLufs = rule4.startLufs;
    fit.fromCeilingLufs = rule4.ceilingLufs;
    fit.fromFixedDrive = rule4.fixedDrive;
    fit.fromIntegratedLufs = outcome.master->integratedLufs;
    fit.fromOdg = outcome.damage->score->odg;
    return fit;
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
    std::vector<BatchResult> results (count);

    // Every file is read once for all its targets; a file no job needs is not read.
    std::vector<std::shared_ptr<const brimvale::SourceAudio>> sources (opts.files.size());
    std::vector<std::string> readErrors (opts.files.size());
    if (count > 0)
        for (std::size_t file = 0; file < opts.files.size(); ++file)
            sources[file] = readSource (opts.files[file], readErrors[file]);

    // The boards outlive the pool: its workers call their observers until it is destroyed.
    MasterBoard first (count, opts.damage, listener);
    std::unique_ptr<MasterBoard> second;
    std::vector<MasterOrder> orders (count);
    bool stopped = false;
    {
        std::unique_ptr<BatchPool> pool = makePool ? makePool (opts.workers) : nullptr;
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto& source = sources[batchJobs[i].file];
            if (source == nullptr || pool == nullptr)
            {
                first.observer (i, false, false)->failed (source == nullptr ? readErrors[batchJobs[i].file] : std::string(),
                                                          brimvale::FailReason::other);
                continue;
            }
            orders[i] = orderOf (batchJobs[i].target);
            ids.push_back (pool->master (source, orders[i], first.observer (i, false, endsWithStop (orders[i]))));
        }
        if (pool != nullptr)
            stopped = waitForRound (first, ids, *pool, stop);

        if (! stopped && opts.precise && pool != nullptr)
        {
            round = 1;
            second = std::make_unique<MasterBoard> (count, true, listener);
            ids.clear();
            for (std::size_t i = 0; i < count; ++i)
            {
                const std::string& key = batchJobs[i].target;
                const auto& source = sources[batchJobs[i].file];
                const MasterOutcome& outcome = first.outcomes()[i];
                if (! (isModeKey (key) || isFixedTargetKey (key)) || ! canFit (outcome) || source == nullptr)
                {
                    second->observer (i, true, false)->fitted (FitResult {});
                    continue;
                }
                ids.push_back (pool->fit (source, fitOrderOf (orders[i], outcome), second->observer (i, true, false)));
            }
            stopped = waitForRound (*second, ids, *pool, stop);
        }
    }

    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string& key = batchJobs[i].target;
        MasterOutcome& outcome = first.outcomes()[i];
        BatchResult& result = results[i];
        result.source = fromWorkingFolder (opts.files[batchJobs[i].file]).getFullPathName().toStdString();
        result.target = key;
        result.name = nameOf (key);
        if (opts.lufs.has_value() && autoLoudness (key))
            result.note = autoLoudnessNote;
        if (opts.warm && ! isModeKey (key))
            result.note += (result.note.empty() ? "" : "; ") + std::string (neutralSaturationNote);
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
            writeMaster (*result.master, result.source, false, result.file, result.format, result.failure);
        else
            result.failure = outcome.failure.empty() ? std::string ("no master was made") : outcome.failure;
        if (result.master.has_value())
            releaseSamples (*result.master);

        if (! opts.precise || ! result.master.has_value() || stopped || second == nullptr)
            continue;
        PreciseResult precise;
        MasterOutcome& fitted = second->outcomes()[i];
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
            releaseSamples (*precise.master);
        }
        result.precise = std::move (precise);
    }
    return results;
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
    const auto entry = std::find_if (listed.begin(), listed.end(), [&key] (const auto& e) { return e.key == key; });
    return entry != listed.end() ? entry->name : key;
}

bool MasterBatch::autoLoudness (const std::string& key) const
{
    const auto entry = std::find_if (listed.begin(), listed.end(), [&key] (const auto& e) { return e.key == key; });
    return isModeKey (key) || (entry != listed.end() && entry->hasMode);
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

    const juce::File folder = opts.out.empty() ? juce::File (juce::String::fromUTF8 (source.c_str())).getParentDirectory()
                                               : fromWorkingFolder (opts.out);
    std::error_code made;
    std::filesystem::create_directories (std::filesystem::path (folder.getFullPathName().toStdString()), made);
    if (made)
    {
        failure = "cannot make the folder " + folder.getFullPathName().toStdString() + ": " + made.message();
        return;
    }

    const std::string targetName = master.targetName.empty() ? nameOf (master.targetKey) : master.targetName;
    std::string claimError;
    const juce::File target = claimMasterFile (folder, masterFileStem (source, targetName, precise),
                                               brimvale::files::extension (delivery), claimError);
    if (! claimError.empty())
    {
        failure = brimvale::files::failText ("failCannotWrite", target.getFullPathName().toStdString());
        return;
    }
    if (std::string error = brimvale::files::write (target, master.channels, master.sampleRate, delivery); ! error.empty())
    {
        // The name was claimed with an empty file; a failed write leaves nothing behind.
        target.deleteFile();
        failure = std::move (error);
        return;
    }
    if (dithers)
        noteDitherAsWritten (master, delivery.bits);
    file = target.getFullPathName().toStdString();
    format = writtenFormatText (delivery, master.sampleRate);
}
} // namespace tamblet::cli
