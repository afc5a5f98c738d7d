#pragma once

#include "brimvale/desk/Desk.h"
#include "brimvale/desk/Notes.h"
#include "brimvale/desk/runner/MasterJobs.h"
#include "brimvale/shared/Delivery.h"
#include "brimvale/store/StoreDelay.h"
#include "brimvale/store/StoreRefusal.h"
#include "core/jobs/FitResult.h"
#include "core/jobs/MasterObserver.h"
#include "core/jobs/SourceAudio.h"
#include "core/measure/Measurer.h"
#include "dorvel/i18n/Phrasebook.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tamblet::brimvale
{
class IoJobs;
class ProjectStore;
class SourceSamples;

/** The end of a precise fit as the desk tells it: 0 a gentler master was found, 1 no step back
    was needed, 2 none was found (`FitResult::outcome`). */
using FitOutcome = std::uint8_t;

/** The bridge between the desk, which lives on the message thread, and the work done elsewhere:
    the master pool's jobs, the file jobs and the project database. Every report of a job and
    every file job's completion comes back to the message thread through `post`, and there runs
    only while the runner lives and the project it was meant for is still open. Every operation
    is called on the message thread. */
class MasterRunner : public Desk::Listener, public Notes::Keeper, public i18n::Phrasebook::Listener
{
public:
    /** What a message or a file job carries from its birth: a weak copy of the runner's token,
        the runner's generation cell and the generation then. A job holds this, never the runner,
        so it may outlive the runner safely. */
    struct Ticket
    {
        std::weak_ptr<int> token;
        std::shared_ptr<const std::atomic<int>> generationCell;
        int generation = 0;

        /** The project the ticket was made for is still the open one (any thread). */
        bool generationHolds() const noexcept;
        /** The runner lives and the generation holds; meaningful on the message thread only. */
        bool holds() const noexcept;
    };

    /** The observer of one job: it hands each report, from the pool's worker, to the message
        thread. Progress is coalesced: at most one progress message of a relay waits at a time,
        and it carries the newest progress when it is delivered. */
    class Relay final : public MasterObserver, public std::enable_shared_from_this<Relay>
    {
    public:
        /** `consentAtStart` is the runner's clipped consent when the job was started: a failure
            of such a job is never a refusal for clipping. */
        Relay (MasterRunner* runner, std::int32_t number, bool consentAtStart, Ticket ticket);

        /** The master the job makes. */
        std::int32_t number() const noexcept { return master; }
        /** The newest progress; from now on the next report posts a message again. */
        MasterProgress takeProgress();

        void progress (const MasterProgress& progress) override;
        void mastered (MasterResult result) override;
        void settled (SettledResult result) override;
        void damaged (DamageResult result) override;
        void stopped (StopResult result) override;
        void fitted (FitResult result) override;
        void failed (std::string text, FailReason reason) override;

    private:
        MasterRunner* runner;
        std::int32_t master;
        bool consentAtStart;
        Ticket ticket;
        std::mutex mutex;
        MasterProgress latest;
        bool progressPosted = false;
    };

    /** Listens to the desk, keeps its notes and follows the words' language, which it also gives
        the engine's messages from the start. The master pool is made on first use. */
    explicit MasterRunner (Desk& desk);
    /** The same, with the jobs started on `jobs` instead of a master pool of its own. */
    MasterRunner (Desk& desk, std::unique_ptr<MasterJobs> jobs);
    /** Keeps the place, leaves the desk, the notes and the words, expires the token, and then
        ends the pool's jobs and the file jobs: whatever they still report does nothing. */
    ~MasterRunner() override;

    MasterRunner (const MasterRunner&) = delete;
    MasterRunner& operator= (const MasterRunner&) = delete;

    /** Told when a precise master is given up; empty means nobody is told. */
    std::function<void (FitOutcome)> onFitOutcome;
    /** Asks the user whether to master a clipped original; called at most once per GO. */
    std::function<void()> onClipped;
    /** Told, as a project opens, that its project.db was refused (untouched) with the kind of
        refusal, the file and the store's reason: the masters made now are written as files but
        the project keeps nothing of them. Empty means nobody is told. */
    std::function<void (StoreRefusal, const juce::File&, const juce::String&)> onStoreRefused;
    /** Told that the open project's writes wait on its project.db, held by another program, for
        longer than the store's patience; that they are all in after that; or that they were
        given up (the project left while they waited, or the database refused them). It gets the
        delay and the names of the masters concerned ("#n Name"). Empty means nobody is told. */
    std::function<void (const StoreDelay&, const juce::StringArray&)> onStoreDelayed;
    /** Told that a master was not deleted because the Trash refused its file (such as one on
        another file system), with the file. Empty means nobody is told. */
    std::function<void (const juce::File&)> onNotTrashed;

    /** The jobs, made on first use. */
    MasterJobs& pool();
    /** The file jobs (two threads), made on first use. */
    IoJobs& io();
    /** True when there are no file jobs or they stopped within the time-out. */
    bool stopIo (int timeOutMs);

    /** A ticket of the present token and generation. */
    Ticket ticket() const;
    /** Runs the handler on the message thread, if the ticket still holds then; any thread may
        post. */
    static void post (Ticket ticket, std::function<void()> handler);

    // Making, stopping and failing masters

    /** Makes masters for the wished targets, serving each key with an existing master when one
        serves it; a single key's master becomes active. */
    void go (const std::vector<std::string>& keys);
    /** Starts (or restarts) master n; nothing while the source audio is not read. */
    void master (std::int32_t number);
    /** Stops master n: a queued or making one fails "cancelled", any other loses its search. */
    void stop (std::int32_t number);
    /** Stops every queued or making master. */
    void stopMaking();
    /** Stops master n and removes it with its stored rows, its file moved to the user's Trash.
        A file the Trash refuses is not deleted for good: the master stays as it was, and
        `onNotTrashed` is told. */
    void deleteMaster (std::int32_t number);
    /** Adds a precise master fitted from master n and starts it, when the desk can fit n. */
    void fitFrom (std::int32_t number);
    /** The end of master n's precise fit: any outcome but a gentler master removes n and tells
        `onFitOutcome`. */
    void dropFit (std::int32_t number, const FitResult& result);
    /** Master n failed; a refusal for clipping restarts it with consent or asks for it once. */
    void fail (std::int32_t number, const std::string& text, FailReason reason);
    /** The user agreed to master the clipped original: kept, and the refused masters restart. */
    void consentClipped();

    /** The display name of a new master of the key: the own target's name for "own", else the
        catalogue's name, with " Warm" for a warm mode. */
    static std::string targetName (const std::string& key, bool warm, double ownLufs, double ownDbtp);
    /** The catalogue's display name of the key, or the key itself. */
    static std::string platformName (const std::string& key);
    /** Writes master n's file to the destination in the delivery; the error text, empty when
        written, or "masterNotMadeYet" when the master or its file is missing. */
    juce::String writeDownload (std::int32_t number, const juce::File& destination, files::Delivery delivery);

    // Opening and closing a project

    /** Opens the project of the source file: `openProject (file, false)`. */
    void open (const juce::File& file);
    /** Opens the project of a source file, restoring its masters, notes, wishes and view, after
        removing the part files no running job writes; with `reopen` the source audio already read
        is kept and the source is not read again. A project.db that cannot be opened is told to
        `onStoreRefused`. */
    void openProject (const juce::File& file, bool reopen);
    /** Forgets the source: all work ends and no project is open. */
    void closeSource();
    /** Deletes every master of the open project, its files and rows, and opens it again. */
    void clearProject();
    /** Stores the shell's measurement of the source (master 0) with the open project. */
    void keepSourceMeasuring (const Measured& measured);
    /** The open source file; empty while none is open. */
    const juce::File& sourceFile() const noexcept { return source; }
    /** The open project's folder; none while no project is open. */
    const std::optional<juce::File>& projectFolder() const noexcept { return folder; }
    /** The original's samples; null until the source is read and after it is dropped. */
    std::shared_ptr<SourceSamples> sourceSamples() const { return samplesOfSource; }

    // Master results and master files

    /** Measures an existing master file on a file job; the outcome is attached as a written
        master's is. */
    void measureLater (std::int32_t number, juce::File file);
    /** Master n's `file` was written and measured, or why not: with a measurement it is made,
        gets its file's samples and the file it replaced goes; without one it fails with the
        error, and its stored row goes when its file is not there. For a master deleted
        meanwhile the file and its stored rows go, so that no opening adopts it again. */
    void masteredDone (std::int32_t number, juce::File file, std::optional<Measured> measured, juce::String error,
                       juce::File replaced);
    /** The chosen take of master n's damage search lies in `file`, measured: it replaces the
        first take, which is kept as the gentler record, and the first take's file goes. A
        master that is no longer made and measured keeps its first take and the new file goes. */
    void stoppedDone (std::int32_t number, juce::File file, std::optional<Measured> measured, MasterResult result,
                      DamageResult damage);
    /** Removes a file that a chosen take replaced, unless it is empty or still a master's file;
        a removal that fails is tried once more three seconds later. */
    void dropReplaced (juce::File file);

    // Saving the desk

    /** Writes to the store what changed since it was last written; nothing while no store is
        open or saving is suspended. */
    void save();

    void mastersChanged() override;
    void activeChanged() override;
    void lookChanged() override;

    // The jobs' reports, on the message thread

    /** Takes the relay's newest progress into its master. */
    void progressed (Relay& relay);
    void mastered (std::int32_t number, MasterResult result);
    void settled (std::int32_t number, SettledResult result);
    void graded (std::int32_t number, DamageResult result);
    void stopped (std::int32_t number, StopResult result);

    /** The words' language changed: the engine's messages follow. */
    void languageChanged() override;

    // The notes' keeper: each change goes to the store at once, when one is open.

    void putNote (const Notes::Note& note) override;
    void forgetNote (std::int64_t id) override;
    void putDraft (const Notes::Draft& draft) override;
    void forgetDraft (const Notes::Track& track) override;

private:
    // Master results and master files

    /** What a file job takes with it, by value: it never reads the runner, whose pointer only
        the handlers it posts use, once `post` has found the ticket holding. */
    struct FileJob
    {
        MasterRunner* runner = nullptr;
        Ticket ticket;
        std::int32_t number = 0;
        juce::File file;
        /** The channels to write; null for a job that only measures. */
        std::shared_ptr<const std::vector<std::vector<float>>> samples;
        double sampleRate = 0.0;
        /** The master's earlier file that this write takes the place of; empty when none. */
        juce::File replaced;
        /** Null when no store is open. */
        std::shared_ptr<ProjectStore> store;
    };

    /** Writes a made master's file through its part file, measures and stores it, and posts
        `masteredDone`; a changed generation deletes the part file and posts nothing. */
    static void writeMasterJob (const FileJob& job);
    /** Writes a chosen take's file as `writeMasterJob` does and posts `stoppedDone`, or removes
        what it wrote and posts `clearWriting`. */
    static void stoppedJob (const FileJob& job, std::shared_ptr<const MasterResult> result,
                            std::shared_ptr<const DamageResult> damage);
    /** Measures an existing master file, stores the measurement and posts `masteredDone`. */
    static void measureJob (const FileJob& job);
    /** A file job of this runner's present ticket and store for master n's file. */
    FileJob fileJob (std::int32_t number, juce::File file);
    /** The chosen take was not written: master n's "writing the file" grading goes. */
    void clearWriting (std::int32_t number);
    /** Some master of the desk has the file as its own. */
    bool isMasterFile (const juce::File& file) const;
    /** Stores the master when a store is open, unless it failed without its file: a row claims
        the facts of a file that is there or being written. */
    void keep (const Desk::Master& master);
    /** Tells `onStoreDelayed` of the delay, with the names of its masters still on the desk. */
    void storeDelayed (const StoreDelay& delay);
    /** Leaves the open store, its waiting writes tried for up to `waitMs`, and tells what was
        given up. */
    void leaveStore (std::int32_t waitMs);

private:
    /** The first master that serves the key as GO makes it now; null when none. */
    const Desk::Master* serving (const std::string& key) const;
    /** Starts the master now, or keeps it for when the source audio is read. */
    void startOrWait (std::int32_t number);
    /** Stops the master and removes it with its file and its stored rows. */
    void discard (std::int32_t number);

    Desk& desk;
    std::unique_ptr<MasterJobs> jobs;
    std::unique_ptr<IoJobs> ioJobs;
    std::shared_ptr<int> token;
    /** Raised whenever the open project is replaced or cleared; shared with every message and
        file job, so that none of them reads it through the runner. */
    std::shared_ptr<std::atomic<int>> generation;
    juce::File source;
    std::optional<juce::File> folder;
    std::shared_ptr<ProjectStore> store;
    std::shared_ptr<const SourceAudio> sourceAudio;
    std::shared_ptr<SourceSamples> samplesOfSource;
    /** Masters asked for before the source audio was read. */
    std::vector<std::int32_t> pending;
    /** The user agreed to master a clipped original. */
    bool clippedConsent = false;
    /** `onClipped` was called for this GO. */
    bool askedClipped = false;

private:
    // Opening and saving

    /** Ends the open project's work: its jobs cancelled, its place kept, saving suspended, the
        generation raised, the waiting lists emptied and the desk cleared; the source audio and
        samples go too unless `keepSource`. */
    void stopAll (bool keepSource);
    /** Puts a master restored from the store back on the desk, made when its measurement was
        stored; one that lacks part of its result is made again once the source is read, when its
        target may still be made here. */
    void adoptStored (Desk::Master master);
    /** Puts a master file the store does not know on the desk as finishing, stores it and has
        it measured. */
    void adoptFiles (std::int32_t number, const juce::String& name, const juce::File& file);
    /** Reads the source on a file thread and hands it to `sourceReady` on the message thread,
        while the ticket holds; `runner` is only used there. */
    static void openJob (MasterRunner* runner, Ticket ticket, juce::File file);
    /** The source was read as these channels (none when the read failed, `error` saying why):
        the waiting masters start, or fail with the read's words. */
    void sourceReady (std::vector<std::vector<float>>& channels, double sampleRate, int bits, const std::string& error,
                      const juce::File& file);

    /** What the store was last given, so that only a change is written again. */
    std::vector<std::string> savedWishes;
    bool savedWarm = false;
    Desk::OwnTarget savedOwn;
    Desk::Look savedLook;
    double savedCue = 0.0;
    /** While set nothing is saved: a project is being left or restored. */
    bool suspended = false;
    /** Restored masters to make again once the source audio is read. */
    std::vector<std::int32_t> remake;
};
} // namespace tamblet::brimvale
