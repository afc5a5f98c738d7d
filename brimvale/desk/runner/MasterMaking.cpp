/*
 * Takes masters from a wish to a pool job, and on to refusal, removal or export. New masters,
 * plain or precise, are put on the desk first; their number then either starts a job at once or
 * waits in `pending` until the source has been read. The job's order is built from the desk's own
 * record, so a master can be made again from its number alone. A refusal for clipping stays on the
 * desk as a failed master until consent starts it again. Loops that start or stop masters collect
 * the numbers first, because those calls change the desk's records.
 */
#include "brimvale/desk/runner/MasterRunner.h"

#include "brimvale/desk/runner/Words.h"
#include "brimvale/shared/ChangeHook.h"
#include "brimvale/shared/MasterFiles.h"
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

/** The catalogue's display name of the key; none when the catalogue has no such key. */
std::optional<std::string> catalogueName (const std::string& key)
{
    if (const auto* entry = vantrel::session::entryWithKey (vantrel::session::allTargets(), key))
        return entry->name;
    return std::nullopt;
}

/** The request a master is made with, from its own record; a precise master's earlier values
    are added by the caller. */
MasterOrder orderOf (const Desk::Master& master, bool clippedConsent)
{
    MasterOrder order;
    order.targetKey = master.targetKey;
    if (master.own.has_value())
    {
        order.ownLufs = master.own->lufs;
        order.ownDbtp = master.own->dbtp;
    }
    order.gradeDamage = true;
    order.clippedConsent = clippedConsent;
    order.warm = master.warm;
    return order;
}

/** A precise fit from master `from`, which has a result walked by rule 4 and a damage score. */
FitOrder fitOrderOf (MasterOrder order, const Desk::Master& from)
{
    FitOrder fit;
    // Fills only the MasterOrder part of the fit; the values of the starting master follow below.
    static_cast<MasterOrder&> (fit) = std::move (order);
    // Neither the result, its rule 4 facts nor the damage score is checked here: `master` tests
    // all three before calling.
    const Rule4Facts& facts = *from.result->rule4;
    fit.fromDriveDb = facts.driveDb;
    fit.fromStartLufs = facts.startLufs;
    fit.fromCeilingLufs = facts.ceilingLufs;
    fit.fromFixedDrive = facts.fixedDrive;
    fit.fromIntegratedLufs = from.result->integratedLufs;
    fit.fromOdg = from.damage->odg;
    return fit;
}

bool removeIfFile (const juce::File& file)
{
    // A master that has no file yet is passed over here, so remove is never called for it.
    return file.existsAsFile() && files::remove (file);
}
} // namespace

// Finds the first master on the desk that already answers a wish for the key, so that `go` doesn't
// make it twice. Precise masters never serve, since they belong to the master they were fitted
// from.
const Desk::Master* MasterRunner::serving (const std::string& key) const
{
    // The warm switch counts for mode keys only: with it on, any other key still looks for a
    // master that isn't warm.
    const bool warmWanted = isModeKey (key) && desk.warm();
    const Desk::OwnTarget own = desk.own();
    for (const Desk::Master& m : desk.masters())
    {
        if (m.targetKey != key || m.fitOf != 0 || m.warm != warmWanted)
            continue;
        // Only a refusal for clipping still serves: consent makes that master again.
        if (m.state == MasterState::failed && ! m.clippedRefused)
            continue;
        // A NaN compares unequal, so a target that is not a number never serves.
        if (key == "own" && ! (m.own.has_value() && m.own->lufs == own.lufs && m.own->dbtp == own.dbtp))
            continue;
        return &m;
    }
    return nullptr;
}

void MasterRunner::startOrWait (std::int32_t number)
{
    if (sourceAudio != nullptr)
        master (number);
    else
    {
        // `sourceReady` empties this list, starting each number when the source was read and
        // failing each when it wasn't.
        pending.push_back (number);
        desk.notifyMaster (number);
    }
}

void MasterRunner::go (const std::vector<std::string>& keys)
{
    if (! folder.has_value())
        return;
    // Each call may raise the clipping question once more, however many of its masters are
    // refused.
    askedClipped = false;
    std::vector<std::int32_t> refused;
    std::int32_t first = 0;
    for (const std::string& key : keys)
    {
        if (const Desk::Master* found = serving (key); found != nullptr)
        {
            // A failed master that serves was refused for clipping; it is dealt with after the
            // loop and doesn't count as the first.
            if (found->state == MasterState::failed)
                refused.push_back (found->number);
            else if (first == 0)
                first = found->number;
            continue;
        }
        // Worked out the same way as in `serving`; if the two differed, the next wish for this key
        // would miss this master and add another.
        const bool warm = isModeKey (key) && desk.warm();
        const Desk::OwnTarget own = desk.own();
        Desk::Master& added = desk.addMaster (key, targetName (key, desk.warm(), own.lufs, own.dbtp), 0);
        added.warm = warm;
        if (key == "own")
            added.own = own;
        // The number is copied and the record completed before the start, because `orderOf` reads
        // warm and own from the record.
        const std::int32_t number = added.number;
        if (first == 0)
            first = number;
        startOrWait (number);
    }
    // One wished key brings its master to the front, whether found or new; with several keys, or a
    // lone refused one, the active master stays.
    if (first != 0 && keys.size() == 1)
        desk.setActive (first);
    for (const std::int32_t number : refused)
    {
        if (clippedConsent)
            master (number);
        else if (! std::exchange (askedClipped, true) && onClipped)
            onClipped();
    }
}

void MasterRunner::master (std::int32_t number)
{
    Desk::Master* m = desk.find (number);
    if (m == nullptr || sourceAudio == nullptr)
        return;
    // Clears what an earlier attempt left behind but keeps the result, which decides below how a
    // precise master is made again.
    m->state = MasterState::making;
    m->progress = {};
    m->grading.reset();
    m->gentlerKept.reset();
    m->error.clear();
    m->clippedRefused = false;

    auto relay = std::make_shared<Relay> (this, number, clippedConsent, ticket());
    MasterOrder order = orderOf (*m, clippedConsent);
    if (m->fitOf != 0)
    {
        if (m->result.has_value() && m->result->rule4.has_value())
        {
            // Made again as a plain master with the values it was fitted to.
            order.driveDb = m->result->rule4->driveDb;
            order.ceilingLufs = m->result->rule4->ceilingLufs;
        }
        else
        {
            // The starting master may have been deleted while this one waited for the source, so
            // it is looked up and checked only now.
            const Desk::Master* from = desk.find (m->fitOf);
            if (from == nullptr || ! from->result.has_value() || ! from->result->rule4.has_value() || ! from->damage.has_value())
            {
                FitResult none;
                none.outcome = FitResult::otherEnd;
                // This discards the new master, so `m` must not be used afterwards.
                dropFit (number, none);
                return;
            }
            m->job = pool().fit (sourceAudio, fitOrderOf (std::move (order), *from), relay);
            desk.notifyMaster (number);
            return;
        }
    }
    const std::int64_t job = pool().master (sourceAudio, std::move (order), relay);
    // The pool may have reported to the relay already, but only through a posted message.
    if (Desk::Master* started = desk.find (number); started != nullptr)
        started->job = job;
    desk.notifyMaster (number);
}

void MasterRunner::stop (std::int32_t number)
{
    if (Desk::Master* m = desk.find (number); m != nullptr && m->job != 0)
    {
        const std::int64_t job = m->job;
        const bool running = m->state == MasterState::queued || m->state == MasterState::making;
        // A master past its making can still carry a job id, that of its search.
        if (! running)
        {
            // The master stands; only its search, which may still run, goes.
            m->job = 0;
            m->grading.reset();
        }
        pool().cancel (job);
        // A queued or making master fails by the pool's own "cancelled" report.
        if (! running)
            desk.notifyMaster (number);
    }
    if (const auto it = std::find (pending.begin(), pending.end(), number); it != pending.end())
    {
        // A waiting master has no job the pool could report on, so it is failed here. It leaves
        // the list first, or `sourceReady` would start it after all.
        pending.erase (it);
        fail (number, words ("failCancelled").toStdString(), FailReason::other);
    }
}

void MasterRunner::stopMaking()
{
    std::vector<std::int32_t> running;
    for (const Desk::Master& m : desk.masters())
        if (m.state == MasterState::queued || m.state == MasterState::making)
            running.push_back (m.number);
    for (const std::int32_t number : running)
        stop (number);
}

void MasterRunner::deleteMaster (std::int32_t number)
{
    // A made master is minutes of work: one click sends it where it can be taken back from,
    // and a file the Trash refuses keeps its master rather than being lost for good.
    const Desk::Master* m = desk.find (number);
    // A master without a file skips the Trash and goes straight to `discard`.
    if (m != nullptr && m->file.existsAsFile() && ! files::trash (m->file))
    {
        if (onNotTrashed)
            onNotTrashed (m->file);
        return;
    }
    discard (number);
}

// Removes a master for good, its file included, without the Trash. The desk's record goes last,
// because stopping the job and finding the file both need it.
void MasterRunner::discard (std::int32_t number)
{
    stop (number);
    if (const Desk::Master* m = desk.find (number); m != nullptr)
        removeIfFile (m->file);
    if (store != nullptr)
        store->forget (number);
    desk.removeMaster (number);
}

void MasterRunner::fitFrom (std::int32_t number)
{
    if (! folder.has_value() || ! desk.canFit (number))
        return;
    const Desk::Master& from = *desk.find (number);
    // These are copied out before `addMaster` changes the desk's list, so nothing is read through
    // `from` afterwards.
    std::string key = from.targetKey;
    std::string name = from.targetName;
    const bool warm = from.warm;
    const std::optional<Desk::OwnTarget> own = from.own;
    Desk::Master& added = desk.addMaster (std::move (key), std::move (name), 0);
    added.warm = warm;
    added.own = own;
    // Must be set before the start: it is what makes `master` ask for a fit and keeps `serving`
    // from offering this master for a plain wish.
    added.fitOf = number;
    const std::int32_t precise = added.number;
    desk.notifyMasters();
    startOrWait (precise);
}

void MasterRunner::dropFit (std::int32_t number, const FitResult& result)
{
    // A gentler master arrives as an ordinary result.
    if (desk.find (number) == nullptr || result.outcome == FitResult::steppedBack)
        return;
    discard (number);
    if (onFitOutcome)
        onFitOutcome (result.outcome);
}

void MasterRunner::fail (std::int32_t number, const std::string& text, FailReason reason)
{
    Desk::Master* m = desk.find (number);
    if (m == nullptr)
        return;
    // A clipping refusal shows its own words, and the text passed in is ignored.
    const bool clipped = reason == FailReason::clippedRefused;
    m->state = MasterState::failed;
    m->clippedRefused = clipped;
    m->error = clipped ? words ("clippedRefused").toStdString() : text;
    desk.notifyMaster (number);
    if (! clipped)
        return;
    // A job carries the consent it was started with, so a refusal can still arrive after the user
    // has agreed; it is then made again at once. Otherwise the first of, say, three refusals sets
    // `askedClipped` and asks, and the other two just stay failed.
    if (clippedConsent)
        master (number);
    else if (! std::exchange (askedClipped, true) && onClipped)
        onClipped();
}

void MasterRunner::consentClipped()
{
    if (! folder.has_value())
        return;
    // Set before the loop below, since `master` puts this flag into each order. The stored copy is
    // read back when the project is next opened.
    clippedConsent = true;
    if (store != nullptr)
        store->putClippedConsent (true);
    std::vector<std::int32_t> refused;
    for (const Desk::Master& m : desk.masters())
        if (m.state == MasterState::failed && m.clippedRefused)
            refused.push_back (m.number);
    for (const std::int32_t number : refused)
        master (number);
}

std::string MasterRunner::targetName (const std::string& key, bool warm, double ownLufs, double ownDbtp)
{
    if (key == "own")
        return vantrel::session::ownTargetName (ownLufs, ownDbtp);
    // A key the catalogue doesn't know is shown as it is.
    std::string name = catalogueName (key).value_or (key);
    if (warm && isModeKey (key))
        name.append (" Warm");
    return name;
}

std::string MasterRunner::platformName (const std::string& key)
{
    return catalogueName (key).value_or (key);
}

juce::String MasterRunner::writeDownload (std::int32_t number, const juce::File& destination, files::Delivery delivery)
{
    const Desk::Master* m = desk.find (number);
    // Goes by the file on disk, not by the master's state, so a file moved away since it was made
    // also gives this text.
    if (m == nullptr || ! m->file.existsAsFile())
        return words ("masterNotMadeYet");
    return juce::String::fromUTF8 (files::writeMaster (m->file, destination, delivery).c_str());
}
} // namespace tamblet::brimvale
