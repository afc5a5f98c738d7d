#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/desk/runner/FileSamples.h"
#include "brimvale/desk/runner/SourceSamples.h"
#include "brimvale/desk/runner/StoredLook.h"
#include "brimvale/desk/runner/Words.h"
#include "brimvale/shared/ChangeHook.h"
#include "brimvale/shared/MasterFiles.h"
#include "brimvale/shared/TargetGroups.h"
#include "brimvale/store/IoJobs.h"
#include "brimvale/store/ProjectFolders.h"
#include "brimvale/store/ProjectStore.h"
#include "core/jobs/MasterTexts.h"
#include "core/jobs/TargetCatalogue.h"
#include "core/jobs/TargetKeys.h"

#include <algorithm>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
using vantrel::session::isModeKey;

/** What a project that never kept its wishes wishes for. */
const std::vector<std::string> defaultWishes { "curve4Clean", "curve4Dense", "curve4Extreme" };

bool isDistributorKey (const std::string& key)
{
    const auto& keys = vantrel::session::hiddenTargetKeys;
    return std::find (keys.begin(), keys.end(), key) != keys.end();
}

/** A stored master of this key and character may be made again in this edition by itself: not
    for a distributor, warm only for a mode of Edition 1, and in Edition 0 not for a target only
    Edition 1 offers. */
bool mayMakeAgain (const Desk::Master& master, Edition edition)
{
    if (isDistributorKey (master.targetKey))
        return false;
    if (master.warm && ! (edition == Edition::one && isModeKey (master.targetKey)))
        return false;
    return edition == Edition::one || ! isEditionOneTarget (master.targetKey);
}

/** The key of the catalogue's last target shown under the name; the name itself when none is. */
std::string keyOfName (const std::string& name)
{
    std::string key = name;
    for (const auto& entry : vantrel::session::allTargets())
        if (entry.name == name)
            key = entry.key;
    return key;
}

bool contains (const std::vector<std::int32_t>& numbers, std::int32_t number)
{
    return std::find (numbers.begin(), numbers.end(), number) != numbers.end();
}
} // namespace

void MasterRunner::open (const juce::File& file)
{
    openProject (file, false);
}

void MasterRunner::openProject (const juce::File& file, bool reopen)
{
    stopAll (reopen);
    source = file;
    folder = projectFolderFor (file);
    // A write cut off by a kill left its part file; one a job of this program still writes is
    // claimed and stays. A folder of many files takes a while to look through, so it is done
    // with the file jobs, never holding the window.
    io().post ([projectFolder = *folder] { removeLeftoverParts (projectFolder); });
    // A project whose store cannot be opened still makes and writes masters, but forgets them:
    // the user is told, so that nothing is taken as kept that is not.
    juce::String storeError;
    StoreRefusal refusal = StoreRefusal::none;
    store = ProjectStore::open (*folder, file, storeError, refusal);
    if (store == nullptr && onStoreRefused)
        onStoreRefused (refusal, folder->getChildFile ("project.db"), storeError);
    // Another program holding project.db makes the writes wait, on the file jobs' threads, never
    // on this one; the user hears of it when they wait long or are given up.
    if (store != nullptr)
        store->retryOn ([jobs = &io()] (std::function<void()> job) { jobs->post (std::move (job)); },
                        [held = ticket(), runner = this] (const StoreDelay& delay) {
                            post (held, [runner, delay] { runner->storeDelayed (delay); });
                        });

    std::vector<std::int32_t> known;
    if (store != nullptr)
        for (Desk::Master& stored : store->masters (*folder))
        {
            known.push_back (stored.number);
            adoptStored (std::move (stored));
        }
    for (const MasterFileEntry& entry : listMasterFiles (*folder))
    {
        // A second file of a number already on the desk is left alone: adopting it under that
        // number would replace the other master's row in the store.
        if (contains (known, entry.number))
            continue;
        known.push_back (entry.number);
        adoptFiles (entry.number, entry.name, entry.file);
    }

    if (store != nullptr)
    {
        const ProjectStore::Place place = store->place();
        desk.restoreLook (detail::lookOfView (store->view()));
        std::vector<Notes::Note> notes = store->notes();
        desk.notes().load (std::move (notes), store->drafts());
        desk.setView (place.viewFrom, place.viewTo);
        desk.setCue (place.cueSeconds, false);
        if (const Desk::Master* active = desk.find (place.activeMaster);
            active != nullptr && active->state == MasterState::made && active->measured.has_value())
            desk.setActive (place.activeMaster);
    }
    clippedConsent = store != nullptr && store->clippedConsent();

    std::optional<std::vector<std::string>> keptWishes;
    if (store != nullptr)
        keptWishes = store->wishes();
    savedWishes = keepKnownTargets (keptWishes.value_or (defaultWishes));
    desk.setWishes (savedWishes);
    desk.setWarm (store != nullptr && store->character());
    savedWarm = desk.warm();
    if (store != nullptr)
        if (const std::optional<ProjectStore::Own> own = store->own(); own.has_value())
            desk.setOwnTarget ({ own->lufs, own->dbtp });

    savedOwn = desk.own();
    savedLook = desk.look();
    savedCue = desk.cueSeconds();
    suspended = false;

    if (reopen && sourceAudio != nullptr)
    {
        desk.notifyMasters();
        return;
    }
    io().post ([runner = this, held = ticket(), file] { openJob (runner, held, file); });
    io().post ([projectFolder = *folder, file] { copyIntoProject (projectFolder, file); });
}

void MasterRunner::stopAll (bool keepSource)
{
    for (const Desk::Master& m : desk.masters())
        if (m.job != 0)
            pool().cancel (m.job);
    if (store != nullptr)
        store->putPlace ({ desk.active(), desk.cueSeconds(), desk.viewFrom(), desk.viewTo() });
    // The project is left: what still waits on a busy project.db is said while the desk still
    // names its masters.
    leaveStore (0);
    suspended = true;
    generation->fetch_add (1);
    pending.clear();
    remake.clear();
    askedClipped = false;
    if (! keepSource)
    {
        sourceAudio.reset();
        samplesOfSource.reset();
    }
    desk.clear();
}

void MasterRunner::leaveStore (std::int32_t waitMs)
{
    if (store == nullptr)
        return;
    if (const StoreDelay lost = store->leave (waitMs); ! lost.empty())
        storeDelayed (lost);
}

void MasterRunner::storeDelayed (const StoreDelay& delay)
{
    if (! onStoreDelayed)
        return;
    juce::StringArray names;
    for (const std::int32_t number : delay.masters)
        if (const Desk::Master* master = desk.find (number); master != nullptr)
            names.add ("#" + juce::String (number) + " " + juce::String::fromUTF8 (master->targetName.c_str()));
    if (delay.kind != StoreDelay::Kind::caughtUp && names.isEmpty() && ! delay.project)
        return;
    onStoreDelayed (delay, names);
}

void MasterRunner::adoptStored (Desk::Master master)
{
    master.progress.fraction = 1.0;
    const bool measured = master.measured.has_value();
    if (measured)
    {
        master.samples = FileSamples::open (master.file);
        master.state = MasterState::made;
    }
    else
        master.state = MasterState::finishing;
    const bool needsMaking = ! master.result.has_value() || ! master.settled || master.damageGrade == 0;
    const bool makeAgain = needsMaking && mayMakeAgain (master, desk.edition());
    const juce::File file = master.file;

    const std::int32_t number = desk.adoptMaster (std::move (master)).number;
    if (makeAgain)
        remake.push_back (number);
    else if (! measured)
        measureLater (number, file);
}

void MasterRunner::adoptFiles (std::int32_t number, const juce::String& name, const juce::File& file)
{
    const std::string shown = vantrel::session::renameLegacyModes (name.toStdString());
    Desk::Master master;
    master.number = number;
    master.targetKey = keyOfName (shown);
    master.targetName = shown;
    master.state = MasterState::finishing;
    master.file = file;
    master.progress.fraction = 1.0;
    if (store != nullptr)
        store->put (master);
    const std::int32_t adopted = desk.adoptMaster (std::move (master)).number;
    measureLater (adopted, file);
}

void MasterRunner::openJob (MasterRunner* runner, Ticket ticket, juce::File file)
{
    // A read meant for a project that was left already would only be dropped.
    if (! ticket.generationHolds())
        return;
    auto read = std::make_shared<files::Samples> (files::read (file));
    post (std::move (ticket), [runner, read, file = std::move (file)] {
        runner->sourceReady (read->channels, read->sampleRate, read->bits, read->error, file);
    });
}

void MasterRunner::sourceReady (std::vector<std::vector<float>>& channels, double sampleRate, int bits,
                                const std::string& error, const juce::File& file)
{
    if (channels.empty())
    {
        const std::string text = error.empty() ? wordsWith ("failCannotRead", file.getFileName()).toStdString() : error;
        for (const std::int32_t number : std::exchange (pending, {}))
            fail (number, text, FailReason::other);
        return;
    }
    auto audio = std::make_shared<SourceAudio>();
    audio->channels = std::move (channels);
    audio->sampleRate = sampleRate;
    audio->bits = static_cast<std::uint8_t> (std::clamp (bits, 0, 255));
    audio->name = file.getFileName().toStdString();
    sourceAudio = audio;
    pool().keepMeasured (audio);
    samplesOfSource = std::make_shared<SourceSamples> (audio);
    desk.notifyMasters();
    for (const std::int32_t number : std::exchange (pending, {}))
        master (number);
    for (const std::int32_t number : std::exchange (remake, {}))
        master (number);
}

void MasterRunner::closeSource()
{
    stopAll (false);
    source = juce::File();
    folder.reset();
    store.reset();
}

void MasterRunner::clearProject()
{
    if (! folder.has_value())
        return;
    for (const Desk::Master& m : desk.masters())
        if (m.job != 0)
            pool().cancel (m.job);
    // Nothing of the emptied desk is worth saving before the store forgets it all.
    suspended = true;
    generation->fetch_add (1);
    for (const Desk::Master& m : desk.masters())
        if (m.file.existsAsFile())
            files::remove (m.file);
    for (const MasterFileEntry& entry : listMasterFiles (*folder))
        files::remove (entry.file);
    desk.clear();
    if (store != nullptr)
        store->forgetAll();
    openProject (source, true);
}

void MasterRunner::keepSourceMeasuring (const Measured& measured)
{
    // A path that is not absolute names no file JUCE can stamp.
    if (store == nullptr || ! juce::File::isAbsolutePath (juce::String::fromUTF8 (measured.path.c_str())))
        return;
    io().post ([kept = store, measured] {
        const juce::File file (juce::String::fromUTF8 (measured.path.c_str()));
        kept->putMeasured (0, measured, fileStamp (file));
    });
}
} // namespace tamblet::brimvale
