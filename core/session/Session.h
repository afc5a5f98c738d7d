#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/Finding.h"
#include "core/chain/ChainResolution.h"
#include "core/chain/EqCurve.h"
#include "core/chain/LandingRules.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SettingsDocumentResult.h"
#include "core/session/DeliveryRow.h"
#include "core/session/LoadCost.h"
#include "core/session/MasterSlotStatus.h"
#include "core/session/MasterRecord.h"
#include "core/session/QueuedMaster.h"
#include "core/session/SessionEvent.h"
#include "core/session/SessionRequest.h"
#include "core/session/SessionState.h"
#include "core/tuning/RequestVerdict.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vantrel::session
{
struct AnalysisPassState;
struct AnalyzerSet;
struct EngineHolder;
struct EnvelopeIndex;
struct GradingHolder;
struct ExcursionAnalysis;
struct ExcursionReport;
struct MasterPlan;
struct MasterRun;
struct MeasureState;
class WorkerTeam;
struct ObservationStore;
struct SessionReport;
struct SourceAnalysis;
struct TableCache;

/** What one call of `Session::run` did. */
struct RunResult
{
    std::uint8_t idle = 0;          ///< 1 when no work is left after the call
    std::uint32_t steps = 0;        ///< steps performed
    std::uint8_t floatRefused = 0;  ///< 1 when the floating-point environment refused the work
};

/** A master's entry in the session's status slots. */
struct MasterStatusSlot
{
    std::uint32_t id = 0;
    MasterSlotStatus status = MasterSlotStatus::queued;
};

/** Status slots a session keeps for its masters. */
inline constexpr std::uint32_t masterStatusSlotCount = 16;

/** The memory and work limits a session keeps to. */
struct SessionLimits
{
    std::uint64_t memoryLimitBytes = (std::uint64_t { 1 } << 53) - 1;
    std::uint32_t rateLimitHz = 0xFFFFFFFFu;
    std::uint32_t offeredStages = 511;
    std::uint64_t workLimit = (std::uint64_t { 1 } << 53) - 1;
};

/** The class and integrated loudness of a target row. */
struct TargetClassAndLufs
{
    std::uint8_t targetClass = 2;   ///< the row's class code (0, 1 or 2)
    double lufs = 0.0;              ///< the row's "lufs"
};

/** Points of each of the session's EQ curves. */
inline constexpr std::size_t eqCurvePointCount = 128;

/** Slots of the session's event list. */
inline constexpr std::uint32_t sessionEventCapacity = 65;

/** The mastering session's state as far as its measurement items use it: the source copy, the
    source analysis's outcome, the target levels, the id counter, the event list and the true-peak
    excursion item. Driven by one thread at a time. */
struct Session
{
    Session();
    ~Session();
    Session (const Session&) = delete;
    Session& operator= (const Session&) = delete;

    /** Posts a filled event: a progress event carries its own status, any other the status of
        the work item its id names, first match of the active master, the excursion run and the
        analysis run (empty for id 0 or an unknown id). Never fails; a post beyond
        the list's capacity is counted in `eventsDropped` and not stored. */
    void postEvent (SessionEvent event) noexcept;

    /** Stamps the event from `status` and the session and stores it, keeping at most one
        unfinished progress event per item (the newest, at the end of the list). The end of the
        crest analysis asks for the masters' report rows again (a crest analysis that did not run
        with its reason). */
    void appendEvent (SessionEvent event, const WorkStatus& status) noexcept;

    /** The events posted since the list was last cleared, oldest first. */
    const SessionEvent* events() const noexcept { return eventList.get(); }
    std::uint32_t eventCount() const noexcept { return eventsPosted; }

    /** Empties the event list; the sequence counter runs on. Called at the start of every run. */
    void clearEvents() noexcept;

    /** The verdict unchanged when its extra memory and work fit the limits beside what the session
        holds; else a refusal: `rejectedTooLong` when the sum would pass 2^53 - 1, `rejectedMemory`
        over a limit (with the total that did not fit as `memoryNeeded`). */
    RequestVerdict checkMemoryBudget (const RequestVerdict& verdict) const noexcept;

    /** The bytes the session holds now: its record and event list, the source copy and its
        name, the analysers, the measurement and level trace, the excursion analysis's working
        memory and the cached tables. */
    double memoryInUse() const noexcept;

    /** The analysis item of `kind`. */
    AnalysisItem& item (AnalysisKind kind) noexcept { return items[static_cast<std::size_t> (kind)]; }
    const AnalysisItem& item (AnalysisKind kind) const noexcept { return items[static_cast<std::size_t> (kind)]; }

    /** Counts one more result and returns its event for an analysis item that has reached its
        final state: the item's kind, state, reason and key, a copy of its record and the new
        result count. */
    SessionEvent publishResult (std::uint32_t itemId, const AnalysisItem& item) noexcept;

    /** True when the source is held whole: lent, or a copy of channels × frames samples. */
    bool holdsWholeSource() const noexcept
    {
        return channels == 0 || sourceKeeper != nullptr || samples.size() / channels >= frames;
    }

    /** True when the session holds source samples, lent or copied. */
    bool holdsSourceSamples() const noexcept { return sourceKeeper != nullptr || ! samples.empty(); }

    /** Channel `c` of the source, `frames` samples: the lent channel, else the copy's; null for a
        channel the session does not hold. */
    const float* sourceChannel (std::uint32_t c) const noexcept;

    /** The first two channels' `sourceChannel`s. */
    std::array<const float*, 2> sourceChannels() const noexcept { return { sourceChannel (0), sourceChannel (1) }; }

    /** The source's waveform envelope index once its builder has storage, else the adopted
        analysis's copy, else null. */
    const EnvelopeIndex* levelTrace() const noexcept;

    /** The phase every request is checked against, from the state, the state a stop
        interrupted, whether a master runs and whether the chain is resolved. A state outside
        `SessionState` stops the program. */
    std::uint8_t phase() const noexcept;

    /** Checks a request without changing anything: its status and what it would cost. */
    RequestVerdict validate (const SessionRequest& request) const noexcept;

    /** Validates and carries out a request, posting its events; a refusal changes nothing but
        the event list. */
    SessionResult apply (const SessionRequest& request) noexcept;

    /** Posts a refusal's events and answers it with the current generation. */
    SessionResult reject (SessionResult result) noexcept;

    /** Performs at most min(n, 16) bounded steps of the pending work. */
    RunResult run (std::uint32_t n) noexcept;

    /** True while any work is pending. */
    bool hasWork() const noexcept;

    /** A self-contained snapshot of the session (`sessionReport`), freed by `destroySessionReport`. */
    SessionReport report() const noexcept;

    SessionLimits limits;
    /** Threads lent by the session's owner for the pieces of a step that can run at once (the
        analysis pass's kinds, the damage grader's windows); null runs everything on the caller.
        Every result is the same bits either way. */
    WorkerTeam* team = nullptr;

    /** The members of the lent team, the calling thread included: 1 without one. */
    std::int32_t teamMembers() const noexcept;
    std::uint64_t generation = 0;
    SessionState state = SessionState::noSource;

    // The source copy: planar floats, channel c from c × frames. Empty while the source is lent.
    std::vector<float> samples;
    /** The caller's channels, held in place of a copy while `sourceKeeper` keeps them alive: the
        masters of one source then share its samples instead of each holding a copy. */
    std::array<const float*, 2> lentChannels {};
    std::shared_ptr<const void> sourceKeeper;
    /** Set by the caller only around a `loadSource`: that load keeps the request's channels, alive
        as long as this owner is, instead of copying them. */
    std::shared_ptr<const void> lendingSource;
    std::uint32_t channels = 0;
    double sampleRate = 0.0;
    std::uint64_t frames = 0;
    std::uint64_t sourceKey = 0;
    std::uint64_t analysisBaseHash = 0; ///< FNV-1a state the item keys continue

    // The source analysis: one item per kind, the analysers that work for them, the stepped
    // measurement of the source and its waveform index.
    std::uint64_t analysisKey = 0;
    std::uint32_t analysisId = 0;         ///< the running analysis, 0 when none
    WorkStatus analysisStatus;
    AnalysisItem items[analysisKindCount] {};
    std::unique_ptr<AnalyzerSet> analyzers;
    std::unique_ptr<AnalysisPassState> analysisPass; ///< the analysis pass of the loaded source
    std::unique_ptr<MeasureState> measurement;
    std::uint32_t measurementPasses = 0;  ///< 1 once the whole-signal measurement has finished
    std::unique_ptr<EnvelopeIndex> envelope;
    bool sourceAnalysisDone = false;
    MeasureReason sourceAnalysisReason = MeasureReason::pending;

    /** True when the loudness item is done with a valid, finite "integratedLufs" and "truePeakDb". */
    bool hasLoudnessReadings() const noexcept;

    // What decides the session's masters: the target row (the default target until one is
    // chosen), the overrides and the stages' machine and hand values.
    SessionSettings settings;
    std::uint8_t bitDepth = 0;          ///< the source file's bit depth as the caller declared it
    bool stagesPlaced = false;          ///< the first measurement ended with loudness readings

    // Per-job master inputs, NaN while unset.
    double drive = std::numeric_limits<double>::quiet_NaN();
    double optionalLimit = std::numeric_limits<double>::quiet_NaN();
    double targetLufs = std::numeric_limits<double>::quiet_NaN();
    double ceilingDbTp = std::numeric_limits<double>::quiet_NaN();

    // The session's state beside `state`, and the resolved chain's.
    SessionState stateBeforeStop = SessionState::measuring; ///< the state a stop interrupted
    std::uint8_t masterActive = 0;      ///< a master run has begun and not finished
    std::uint8_t chainReady = 0;        ///< the loudness is measured and the chain resolved from it
    std::uint8_t chainState = 0;        ///< the resolution's state, 3 once the chain is resolved
    std::uint32_t chainStageBits = 0;   ///< the analyses the machine's stage decisions still wait for
    std::uint8_t settingsDocumentLoaded = 0;
    /** The knobs of the settings document in force whose saved machine value differs from
        today's machine. */
    std::array<MachineDifference, machineDifferenceCapacity> documentRows {};
    std::uint32_t documentRowCount = 0;
    RequestVerdict storedVerdict;       ///< the verdict the session report reads; a load resets it

    Findings findings;                  ///< graded by the chain resolution

    // The chain resolution, kept by the resolver: the last resolution, the machine glue alone,
    // the resolutions made (0 before the first), and the EQ curves of the settings with and
    // without the high-pass, filled once the source analysis is in place.
    ChainResolution chain;
    GlueParams machineGlue;
    std::uint64_t resolutionCount = 0;
    std::array<CurvePoint, eqCurvePointCount> eqCurveA {};
    std::array<CurvePoint, eqCurvePointCount> eqCurveB {};
    bool eqCurvesReady = false;

    // Source facts beside the format above.
    std::vector<std::uint8_t> sourceName;

    // Masters, as far as the session tracks them without a master run.
    std::uint32_t activeMasterId = 0;
    std::uint32_t engineStepCount = 0;
    WorkStatus masterStatus;
    std::uint32_t queuedMasterCount = 0;
    MasterStatusSlot statusSlots[masterStatusSlotCount] {};
    std::uint32_t statusSlotCount = 0;
    std::uint32_t deliveryCount = 0;

    // A shared analysis: the one attached while `applyWithSharedAnalysis` runs, and the one a
    // load adopted (borrowed; its owner keeps it alive).
    const SourceAnalysis* attachedAnalysis = nullptr;
    const SourceAnalysis* adoptedAnalysis = nullptr;
    const EnvelopeIndex* adoptedLevelTrace = nullptr;  ///< the adopted analysis's level trace
    std::uint64_t adoptedBytes = 0;                    ///< the adopted analysis's footprint

    std::uint32_t idCounter = 0;        ///< shared by analyses, masters and deliveries; all ones is exhausted
    std::uint32_t sourceId = 0;         ///< the id the last accepted load gave the source, 0 before one
    std::uint64_t resultCounter = 0;

    // The true-peak excursion item.
    AnalysisItem excursionItem;
    /** 0 in a session that measures a source only for master sessions to adopt: the item
        depends on a master's target, so each adopter runs it for its own and none is left waiting
        on a run that nobody reads. */
    std::uint8_t excursionsWanted = 1;
    std::uint32_t excursionId = 0;
    std::uint64_t excursionSourceKey = 0;
    double excursionThreshold = 0.0;
    bool excursionThresholdKnown = false;
    std::uint32_t excursionStepsDone = 0;
    std::uint32_t excursionStepsExpected = 0;
    WorkStatus excursionStatus;
    std::uint16_t excursionAdmission = requestAccepted;
    std::uint64_t excursionMemoryTotal = 0;
    std::uint64_t excursionMemoryPeak = 0;
    std::uint64_t excursionBytes = 0;   ///< memory of the live analysis, 0 without one
    std::shared_ptr<ExcursionAnalysis> excursionAnalysis;
    std::shared_ptr<ExcursionReport> excursionReport;

    std::shared_ptr<TableCache> tableCache; ///< the last two source tables, made on the first one

    std::uint64_t sequence = 0;
    std::uint32_t restampFrom = 0;
    std::uint64_t eventsDropped = 0;

    // Per-job inputs, the target's figures, the load cost and the master slots.

    /** Stores the drive of the next masters. */
    void setDrive (double x) noexcept { drive = x; }

    /** Stores the optional limit of the next masters; a value that is not finite is stored as NaN. */
    void setOptionalLimit (double x) noexcept;

    /** Stores the target loudness (LUFS) and ceiling (dBTP) the master job resolved; either may be NaN. */
    void setTargetLoudnessAndCeiling (double lufs, double dbtp) noexcept
    {
        targetLufs = lufs;
        ceilingDbTp = dbtp;
    }

    /** True when the loudness is measured and the chain resolved from it (`chainReady` and a chain state of 3). */
    bool reportReady() const noexcept { return chainReady != 0 && chainState == 3; }

    /** The class and loudness of the session target's row. */
    TargetClassAndLufs targetClassAndLufs() const noexcept;

    /** What loading a source of this format would cost, beside what the session holds now (a
        source being lent costs no copy). */
    LoadCost loadCost (const AnalysisFormat& format) const noexcept;

    /** True when a master request would have to wait in the queue: a source is held and
        measurable, and a master is active, others wait, or the phase refuses a master now. */
    bool mustQueueMaster (const SessionRequest& request) const noexcept;

    /** Forgets every master, queued master, status slot and delivery: what a new source does. */
    void clearMasters() noexcept;

    /** True when the id is a master waiting in the queue; false for id 0. */
    bool isQueuedMaster (std::uint32_t id) const noexcept;

    /** Takes a waiting master out of the queue; nothing happens for an id that does not wait. */
    void dropQueuedMaster (std::uint32_t id) noexcept;

    /** Sets the status of the master's slot, appending one when it has none. With all slots in
        use the first slot of a finished, stopped or cancelled master (the first slot when none
        is) makes room.
        Nothing happens for id 0. */
    void setMasterStatus (std::uint32_t id, MasterSlotStatus status) noexcept;

    /** Removes the master's status slot, moving later slots down. */
    void dropMasterStatus (std::uint32_t id) noexcept;

    /** The index of the delivery row with this id, or the row count when none has it. */
    std::uint32_t deliveryIndex (std::uint32_t id) const noexcept;

    /** The index of the master record with this id, or the master count when none has it. */
    std::uint64_t masterIndex (std::uint32_t id) const noexcept;

    /** Master i's run record; null when i is not below the master count or no run records exist. */
    const MasterRun* masterRun (std::uint64_t i) const noexcept;

    /** True when a queued master may begin now: none is active, one waits, no delivered output
        is held, and the phase lets a master begin (or the loudness is missing, or the analysis
        was stopped before it measured anything). */
    bool canStartNextMaster() const noexcept;

    /** True when the analysis pass has finished its loudness part without usable readings. */
    bool loudnessMissing() const noexcept;

    /** Takes the first queued master and begins it, or refuses it with an `answered` event. */
    void startNextMaster() noexcept;

    /** The checks of a master that need its plan: the source copy, the landing check, the plan
        pending on a held chain, the ids, the plan's own status and the memory of the new master
        and run records. `fromQueue` is 1 for a master whose turn has come. */
    RequestVerdict checkMaster (const MasterPayload& request, const SessionSettings& masterSettings,
                                std::uint8_t fromQueue) const noexcept;

    /** `rejectedClippedGain` when the master would raise an already mastered source above its
        level without the request's consent to clipping; else `notRejected`. */
    RefusalCode landingCheck (const MasterPayload& request, const SessionSettings& masterSettings) const noexcept;

    /** Begins a master (id 0 takes the next id): plan, records, and either the run or the wait
        for the analyses it needs. */
    void beginMaster (const MasterPayload& request, const SessionSettings& masterSettings,
                      std::uint8_t settingsDocumentFlag, std::uint32_t id) noexcept;

    /** Makes the engine and the run record of the active master and starts its run. An engine
        that cannot be set up (an allocation failed) fails the master with one class-3 `failed`
        event; the session goes on with the next work. */
    void startMasterRun (const MasterPlan& plan) noexcept;

    /** Stops the active master: its gain search ended as cancelled, its engine destroyed, its
        run record back at its defaults and its status slot stopped. Posts nothing. */
    void cancelMaster() noexcept;

    /** Turns the active master `id` into a master record (status 2) holding its request copy;
        its engine is freed unless the landing report is in progress (the finish still reads
        it). False, changing nothing, for another id, in an unusable floating-point environment
        or in a phase where no master runs. */
    bool completeMaster (std::uint32_t id) noexcept;

    /** Finishes the active master that went through a gain search once its landing report is
        complete, `engineResult` being what its engine's last step answered (1 done, 2 its
        landing failed): the master record filled from the engine, the result notes in their
        fixed order, the delivered output kept when the landing asks for it and the engine
        answered 1, then "masterReady" (when an output is held for it) and `masterFinished`. A
        completion that is refused fails the master instead. */
    void finishMaster (std::int32_t engineResult) noexcept;

    /** Finishes the active master that was delivered as it is (its engine answered 1): its record
        with the engine's result and readings, its one delivery note (and the quiet landing's
        hold note), the delivered output always kept, then "masterReady" and `masterFinished`. */
    void finishAsIsMaster() noexcept;

    /** Starts the excursion analysis again when the session has channels and the excursion item
        no longer fits the source and threshold the session's settings give. */
    void refreshExcursions() noexcept;

    /** Called by the analysis pass when an item of `kind` has settled: unless it is the waveform
        index or the excursions, the session settings' machine stage values are resolved again
        and the EQ curves recomputed (once the chain is ready and no settings document decides
        them), and a master waiting for analyses without a settings document has its settings
        resolved again the same way. */
    void analysisSettled (AnalysisKind kind) noexcept;

    /** The bytes of the finished master records' spare array. */
    std::uint64_t spareMasterBytes() const noexcept { return masterCapacity * sizeof (MasterRecord); }

    /** The landing rules a master in a curve mode below the curve-4 ones lands and steers by: the
        plan builder reads them where a curve-4 master reads its rule from the tuning. No request
        changes them, so every session keeps "no rule" (a NaN lambda); an embedding program may
        set them between creation and its first master. */
    LandingRules masterOptions;

    // The waiting masters, the finished ones with their spare array (both `masterCapacity`
    // long) and the run records (the same length; the active master's follows the finished).
    std::array<QueuedMaster, masterQueueCapacity> queue {};
    std::unique_ptr<MasterRecord[]> masters;
    std::unique_ptr<MasterRecord[]> spareMasters;
    std::unique_ptr<MasterRun[]> runs;

    // The active master beside its id and status: its request copy, whether it waits for
    // analyses, the request's force and budget choices kept until its run starts, and whether
    // a settings document decided its settings.
    MasterRequestCopy activeRequest;
    MasterPayload activePayload;
    std::uint8_t masterWaiting = 0;
    std::uint8_t keptForceChain = 0;
    std::uint8_t keptHasBudgetResolution = 0;
    double keptBudgetResolution = 0.0;
    std::uint8_t activeDocumentFlag = 0;
    std::unique_ptr<EngineHolder> engineHolder;   ///< the active master's engine with its job

    // The active master's landing report, built over several steps once its engine is done:
    // the report, how many items it has copied, whether it is being built, and what the
    // engine's last step answered when it began (the finish needs the engine's own answer).
    LandingReport landingReport;
    std::uint64_t landingCounter = 0;
    std::uint8_t landingInProgress = 0;
    std::int32_t landingEngineResult = 0;

    /** Puts the landing report, its counter, its in-progress flag and the engine's answer back at
        their defaults. */
    void resetLandingReport() noexcept;

    std::uint64_t masterCount = 0;
    std::uint64_t masterCapacity = 0;   ///< master records the list has room for before it grows
    std::uint64_t masterEngineBytes = 0;   ///< held by the active master's engine
    std::uint64_t deliveryEngineBytes = 0; ///< held by the delivery render's engine
    bool deliveredOutputHeld = false;   ///< a delivered output waits for its caller to take it

    /** The last finished master's rendered output, planar (channel c from c × `deliveredFrames`),
        kept until the caller takes it; null when none is held. */
    std::unique_ptr<float[]> deliveredPcm;
    std::uint32_t deliveredChannels = 0;
    std::int64_t deliveredFrames = 0;
    std::uint32_t deliveredRate = 0;
    /** Whose output it is: the source key, the generation it was kept at, and the master's id twice. */
    std::uint64_t deliveredKey[4] {};

    /** Hands the delivered output over to the caller (null when none is held); the session then
        holds none, so that waiting masters may begin. */
    std::unique_ptr<float[]> takeDeliveredPcm() noexcept;
    bool resolvedStagePending = false;  ///< a stage decision of the chain resolution still waits for an analysis

    // The deliveries: their rows in request order (`deliveryCount` of them), and the first
    // row's grading while it is active.
    std::array<DeliveryRow, deliveryRowCapacity> deliveries {};
    std::unique_ptr<GradingHolder> gradingHolder;
    std::uint32_t activeDeliveryId = 0;     ///< 0 when no delivery grades
    std::uint64_t activeDeliveryBytes = 0;  ///< the memory granted to the active delivery
    WorkStatus deliveryStatus;              ///< the active delivery's
    /** The most bytes of whole renders a grading may keep, set by the owner before a delivery
        starts: whole renders spare the grading a second render, but beside the masters of a long
        source, or of many at once, they would cost more memory than they spare time. Past it a
        grading holds batches of its renders. */
    std::uint64_t wholeRendersAllowance = (std::uint64_t { 1 } << 53) - 1;

    /** Queues the grading of master `masterId` (checked by `validate`): a new row, the master's
        grading state queued, and a `deliveryFinished` event with state 0. Returns the new id. */
    std::uint32_t queueDelivery (std::uint32_t masterId) noexcept;

    /** Starts the grading of the first row: its memory granted through the budget (else the row
        ends as not graded, reason `memory`) and its grading holder made. False when it did not start. */
    bool startDelivery() noexcept;

    /** One step of the active delivery: prepares the grader first, then grades 1024 frames. */
    void stepDelivery() noexcept;

    /** Ends delivery row `index` with `reason` (`none` graded, `cancelled`, `memory`, or
        `masterForgotten` dropped):
        writes the master's grading result, posts `deliveryFinished` with that state and reason,
        frees the grading when the row was active and removes the row. */
    void finishDelivery (std::uint32_t index, MeasureReason reason, bool postNote) noexcept;

    /** Puts the active delivery back to not started, its grading to begin again from the start
        (what beginning a master does). */
    void suspendDelivery() noexcept;

    /** Finishes every delivery row with reason `masterForgotten` and no note. */
    void dropDeliveries() noexcept;

    // The delivery render: the engine of a finished master, handed over to measure the delivered
    // master's crest, with the id of its master and its share of the memory.
    std::unique_ptr<EngineHolder> deliveryRender;
    std::uint32_t deliveryRenderMasterId = 0;

    /** Hands the engine of master `masterId`, just completed, over to the delivery render when
        its last step (`stepResult`) was done and the engine stands finished (an older render is
        stopped and freed); `kept` tells that the master's PCM was kept for it. Any other engine
        is freed. Afterwards the session holds no master engine. */
    void handOverEngine (std::uint32_t masterId, std::int32_t stepResult, bool kept) noexcept;

    /** One step of the delivery render (1024 frames); at its end the master's crest result
        takes what it measured, and the report rows are asked for or the crest note posted. */
    void renderDelivery() noexcept;

    /** Abandons the delivery render: its master's crest becomes stopped (reason cancelled) or unavailable
        (any other reason), with the crest note when `postNote`. Nothing without a render. */
    void stopDeliveryRender (MeasureReason reason, bool postNote) noexcept;

    // The report rows: the next master to work on, whether any is pending and the reason a
    // failed crest analysis left.
    std::uint64_t reportRowCursor = 0;
    std::uint8_t reportRowsPending = 0;
    MeasureReason reportRowFailure = MeasureReason::none;

    /** Asks for the report rows of every master from the first, remembering `reason` for
        masters whose crest analysis did not run. */
    void requestReportRows (MeasureReason reason) noexcept;

    /** Asks for the report rows again from the first master, keeping the stored reason. */
    void resumeReportRows() noexcept;

    /** One step of the report rows of the master at the cursor: at most 16 rows copied, or one
        step of its trace quantiles, or its end. */
    void refreshReportRows() noexcept;

    /** Ends master `index`'s report rows as complete: the crest note and, with its quantiles,
        the crest and band cost notes. The cursor moves on. */
    void postReportRows (std::uint64_t index) noexcept;

    /** Ends master `index`'s report rows as failed: its crest unavailable with `reason` and its
        quantile blocks with it, then the crest note. The cursor moves on. */
    void failReportRows (std::uint64_t index, MeasureReason reason) noexcept;

private:
    std::unique_ptr<SessionEvent[]> eventList;
    std::uint32_t eventsPosted = 0;
};

/** The work status a new delivery row starts with: phase 8 (grading), the build identity's
    first word, and ((frames + 1023) / 1024) x 2 + 20 units (all ones when that does not fit). */
WorkStatus deliveryStatusStart (const Session& session) noexcept;
} // namespace vantrel::session
