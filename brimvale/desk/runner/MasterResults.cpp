#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/desk/OpenErrorWords.h"
#include "brimvale/desk/runner/FileSamples.h"
#include "brimvale/desk/runner/Words.h"
#include "brimvale/shared/ChangeHook.h"
#include "brimvale/shared/MasterFiles.h"
#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iterator>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
using Channels = std::vector<std::vector<float>>;

/** How long a replaced file that would not go is left before the one further try. */
constexpr int replacedRetryMs = 3000;

/** A measured master file, or the words of why it could not be measured. */
struct Measuring
{
    std::optional<Measured> measured;
    juce::String error;
    /** The file as it was before it was read, so that a file changed meanwhile is not served
        from the store. */
    FileStamp stamp;
};

Measuring measureFile (const juce::File& file)
{
    Measuring out;
    out.stamp = fileStamp (file);
    JuceSourceFactory factory;
    const std::vector<StreamingService> services = streamingServices();
    Measurer measurer (factory, services);
    // The blocks, the delta and the ruler draw the master from its wave trace.
    MeasureOutcome outcome = measurer.measure (file.getFullPathName().toStdString(), nullptr, WaveTrace::drawn);
    if (outcome.measured.has_value())
    {
        out.measured = std::move (outcome.measured);
        return out;
    }
    out.error = openErrorWords (outcome, juce::String::fromUTF8 (factory.readableFormats().c_str()));
    // A failure the words do not know still says something.
    if (out.error.isEmpty())
        out.error = juce::String::fromUTF8 (outcome.error.c_str());
    return out;
}

/** The chosen take's integrated loudness less the first take's, LU: the first take's is its
    result's, else its measurement's, else the chosen take's own (no change). */
double loudnessChange (const Desk::Master& first, const MasterResult& chosen, const Measured& chosenMeasured)
{
    const auto finite = [] (double lufs) { return std::isfinite (lufs) ? std::optional<double> (lufs) : std::nullopt; };
    const auto measuredLufs = [&finite] (const Measured& measured) {
        return measured.report.integratedLufs.has_value() ? finite (*measured.report.integratedLufs) : std::nullopt;
    };
    std::optional<double> chosenLufs = finite (chosen.integratedLufs);
    if (! chosenLufs.has_value())
        chosenLufs = measuredLufs (chosenMeasured);
    if (! chosenLufs.has_value())
        return 0.0;
    std::optional<double> firstLufs;
    if (first.result.has_value())
        firstLufs = finite (first.result->integratedLufs);
    if (! firstLufs.has_value() && first.measured.has_value())
        firstLufs = measuredLufs (*first.measured);
    return *chosenLufs - firstLufs.value_or (*chosenLufs);
}

template <typename Lines>
void appendLines (MasterResult& result, Lines&& lines)
{
    result.lines.insert (result.lines.end(), std::make_move_iterator (lines.begin()), std::make_move_iterator (lines.end()));
}
} // namespace

void MasterRunner::progressed (Relay& relay)
{
    const MasterProgress progress = relay.takeProgress();
    Desk::Master* master = desk.find (relay.number());
    if (master == nullptr)
        return;
    // Once a master is made, every report of its job, the grading of the first take included,
    // belongs to its damage search.
    if (progress.complete)
    {
        if (master->state == MasterState::failed || master->job == 0)
            return;
        master->grading = progress;
    }
    else
    {
        if (master->state != MasterState::making)
            return;
        master->progress = progress;
    }
    desk.notifyMaster (relay.number());
}

void MasterRunner::mastered (std::int32_t number, MasterResult result)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr || ! folder.has_value())
        return;
    auto samples = std::make_shared<const Channels> (std::move (result.channels));
    result.channels.clear();
    const double rate = result.sampleRate;

    master->result = std::move (result);
    master->state = MasterState::finishing;
    master->progress.fraction = 1.0;
    master->progress.stage = MasterStage::writingFile;
    juce::String name = juce::String::fromUTF8 (master->targetName.c_str());
    if (master->fitOf != 0)
        name << " (precise)";
    // A restored master made again may have lain in a chosen take's file of another name.
    const juce::File earlier = master->file;
    master->file = masterFileName (*folder, number, name);
    FileJob job = fileJob (number, master->file);
    job.samples = std::move (samples);
    job.sampleRate = rate;
    if (earlier != master->file)
        job.replaced = earlier;

    if (store != nullptr)
        store->put (*master);
    desk.notifyMaster (number);
    io().post ([job] { writeMasterJob (job); });
}

void MasterRunner::settled (std::int32_t number, SettledResult result)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr || ! master->result.has_value())
        return;
    master->result->readings = std::move (result.readings);
    master->settled = true;
    appendLines (*master->result, result.lines);
    keep (*master);
    desk.notifyMaster (number);
}

void MasterRunner::graded (std::int32_t number, DamageResult result)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr)
        return;
    master->grading.reset();
    master->damageGrade = result.grade;
    master->damage = result.score;
    if (! result.reading.label.empty())
        master->damageReading = std::move (result.reading);
    if (master->result.has_value())
        appendLines (*master->result, result.lines);
    keep (*master);
    desk.notifyMaster (number);
}

void MasterRunner::stopped (std::int32_t number, StopResult result)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr || ! folder.has_value())
        return;
    if (result.choice > 0 && result.master.has_value() && result.damage.has_value())
    {
        MasterProgress writing;
        writing.fraction = 1.0;
        writing.stage = MasterStage::writingFile;
        writing.take = result.choice;
        writing.complete = true;
        master->grading = writing;
        const juce::String name = juce::String::fromUTF8 (master->targetName.c_str()) + " (" + juce::String (result.choice) + ")";
        FileJob job = fileJob (number, masterFileName (*folder, number, name));
        job.samples = std::make_shared<const Channels> (std::move (result.master->channels));
        result.master->channels.clear();
        job.sampleRate = result.master->sampleRate;
        auto chosen = std::make_shared<const MasterResult> (std::move (*result.master));
        auto damage = std::make_shared<const DamageResult> (std::move (*result.damage));
        desk.notifyMaster (number);
        io().post ([job, chosen, damage] { stoppedJob (job, chosen, damage); });
        return;
    }
    master->grading.reset();
    if (master->result.has_value())
        appendLines (*master->result, result.lines);
    keep (*master);
    desk.notifyMaster (number);
}

void MasterRunner::measureLater (std::int32_t number, juce::File file)
{
    const FileJob job = fileJob (number, std::move (file));
    io().post ([job] { measureJob (job); });
}

void MasterRunner::masteredDone (std::int32_t number, juce::File file, std::optional<Measured> measured, juce::String error,
                                 juce::File replaced)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr)
    {
        // Deleted while its file was written: the delete wins, or the next opening would adopt
        // the file again, and the measurement stored meanwhile would wait for it.
        if (! isMasterFile (file))
            files::remove (file);
        if (store != nullptr)
            store->forget (number);
        return;
    }
    if (! measured.has_value())
    {
        // The row stored with the result claims a file that never took its name.
        if (store != nullptr && ! master->file.existsAsFile())
            store->forget (number);
        fail (number, error.toStdString(), FailReason::other);
        return;
    }
    master->measured = std::move (measured);
    master->samples = FileSamples::open (master->file);
    master->state = MasterState::made;
    desk.notifyMaster (number);
    dropReplaced (replaced);
}

void MasterRunner::stoppedDone (std::int32_t number, juce::File file, std::optional<Measured> measured, MasterResult result,
                                DamageResult damage)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr || master->state != MasterState::made || ! master->measured.has_value() || ! measured.has_value())
    {
        // The first take stays; its file is never the one that goes.
        if (! isMasterFile (file))
            files::remove (file);
        // A master deleted while its take was written keeps no measurement of that take.
        if (master == nullptr && store != nullptr)
            store->forget (number);
        clearWriting (number);
        return;
    }
    master->grading.reset();
    Desk::GentlerKept kept;
    kept.quieterLu = loudnessChange (*master, result, *measured);
    kept.gradeBefore = master->damageGrade;
    kept.damageBefore = master->damage;
    master->gentlerKept = kept;
    const juce::File replaced = master->file;

    master->result = std::move (result);
    master->settled = true;
    master->damageGrade = damage.grade;
    master->damage = damage.score;
    if (! damage.reading.label.empty())
        master->damageReading = std::move (damage.reading);
    master->file = file;
    master->measured = std::move (measured);
    master->samples = FileSamples::open (file);

    if (store != nullptr)
        store->put (*master);
    desk.notifyMaster (number);
    dropReplaced (replaced);
}

void MasterRunner::dropReplaced (juce::File file)
{
    if (file == juce::File() || isMasterFile (file))
        return;
    if (files::remove (file) || ! file.existsAsFile())
        return;
    // A file still held open elsewhere may refuse to go for a moment.
    juce::Timer::callAfterDelay (replacedRetryMs, [owner = this, alive = std::weak_ptr<int> (token), file] {
        if (! alive.expired() && ! owner->isMasterFile (file))
            files::remove (file);
    });
}

void MasterRunner::writeMasterJob (const FileJob& job)
{
    const juce::File part = masterPartFile (job.file);
    // Claimed before it exists, so that an opening of the project meanwhile leaves it be.
    const PartFileClaim claim (part);
    juce::String error = juce::String::fromUTF8 (files::write (part, *job.samples, job.sampleRate, files::keptMasterDelivery).c_str());
    if (! job.ticket.generationHolds())
    {
        // The project this master was made for is gone: nothing of it may take a name there.
        part.deleteFile();
        return;
    }
    if (error.isEmpty() && ! files::move (part, job.file))
        error = wordsWith ("cannotName", job.file.getFileName());
    std::optional<Measured> measured;
    if (error.isEmpty())
    {
        Measuring measuring = measureFile (job.file);
        measured = std::move (measuring.measured);
        error = measuring.error;
        if (measured.has_value() && job.store != nullptr && job.ticket.generationHolds())
            job.store->putMeasured (job.number, *measured, measuring.stamp);
    }
    auto held = std::make_shared<std::optional<Measured>> (std::move (measured));
    post (job.ticket, [runner = job.runner, number = job.number, file = job.file, held, error, replaced = job.replaced] {
        runner->masteredDone (number, file, std::move (*held), error, replaced);
    });
}

void MasterRunner::stoppedJob (const FileJob& job, std::shared_ptr<const MasterResult> result,
                               std::shared_ptr<const DamageResult> damage)
{
    const juce::File part = masterPartFile (job.file);
    const PartFileClaim claim (part);
    const bool inPlace = files::write (part, *job.samples, job.sampleRate, files::keptMasterDelivery).empty() && files::move (part, job.file);
    // Only the runner can name the take in the master's row: once it is gone, a take stored now
    // would leave the row's file without its measurement and the take's file with no master.
    const auto wanted = [&job] { return job.ticket.generationHolds() && ! job.ticket.token.expired(); };
    if (inPlace && wanted())
    {
        Measuring measuring = measureFile (job.file);
        if (measuring.measured.has_value() && wanted())
        {
            if (job.store != nullptr)
                job.store->putMeasured (job.number, *measuring.measured, measuring.stamp);
            auto held = std::make_shared<Measured> (std::move (*measuring.measured));
            post (job.ticket, [runner = job.runner, number = job.number, file = job.file, held, result, damage] {
                runner->stoppedDone (number, file, std::move (*held), *result, *damage);
            });
            return;
        }
    }
    // The first take stays as it is; the user is not told of a take that could not be kept.
    part.deleteFile();
    files::remove (job.file);
    post (job.ticket, [runner = job.runner, number = job.number] { runner->clearWriting (number); });
}

void MasterRunner::measureJob (const FileJob& job)
{
    Measuring measuring = measureFile (job.file);
    if (measuring.measured.has_value() && job.store != nullptr && job.ticket.generationHolds())
        job.store->putMeasured (job.number, *measuring.measured, measuring.stamp);
    auto held = std::make_shared<std::optional<Measured>> (std::move (measuring.measured));
    post (job.ticket, [runner = job.runner, number = job.number, file = job.file, held, error = measuring.error] {
        runner->masteredDone (number, file, std::move (*held), error, juce::File());
    });
}

MasterRunner::FileJob MasterRunner::fileJob (std::int32_t number, juce::File file)
{
    FileJob job;
    // Held only for the handlers the job posts, which run once the ticket is found holding.
    job.runner = this;
    job.ticket = ticket();
    job.number = number;
    job.file = std::move (file);
    job.store = store;
    return job;
}

void MasterRunner::clearWriting (std::int32_t number)
{
    Desk::Master* master = desk.find (number);
    if (master == nullptr)
        return;
    if (master->grading.has_value() && master->grading->stage == MasterStage::writingFile)
        master->grading.reset();
    desk.notifyMaster (number);
}

bool MasterRunner::isMasterFile (const juce::File& file) const
{
    for (const Desk::Master& m : desk.masters())
        if (m.file == file)
            return true;
    return false;
}

void MasterRunner::keep (const Desk::Master& master)
{
    if (store == nullptr || (master.state == MasterState::failed && ! master.file.existsAsFile()))
        return;
    store->put (master);
}
} // namespace tamblet::brimvale
