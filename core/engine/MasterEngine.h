#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/ChainSettings.h"
#include "core/chain/LevelStatistics.h"
#include "core/chain/ProgressReporter.h"
#include "core/chain/StageSettings.h"
#include "core/engine/ApproachRun.h"
#include "core/engine/BlockFeeder.h"
#include "core/engine/ChainSummary.h"
#include "core/engine/DeliveryStats.h"
#include "core/engine/EngineMeasures.h"
#include "core/engine/EngineRunStore.h"
#include "core/engine/FinalPeakCheck.h"
#include "core/engine/FirstLanding.h"
#include "core/engine/GainSearch.h"
#include "core/engine/MasterPlan.h"
#include "core/engine/PassMeters.h"
#include "core/engine/ProbeCacheLink.h"
#include "core/engine/ProcessingChain.h"
#include "core/engine/ProgressSmoother.h"
#include "core/engine/RateConverter.h"
#include "core/engine/ReductionTraces.h"
#include "core/engine/RenderSearch.h"
#include "core/engine/Rule4ProgressWeights.h"
#include "core/engine/SearchEndResults.h"
#include "core/engine/SearchSettings.h"
#include "core/engine/SourceResampler.h"
#include "core/engine/TraceTaps.h"
#include "core/engine/VinylCheck.h"
#include "core/grading/DamagePlan.h"
#include "core/measure/LimiterWaves.h"
#include "core/tuning/AnalyzerSettings.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace vantrel::session
{
class WorkerTeam;

/** What an engine is set up for besides its plan: the source it renders, the master it renders
    it as and the bound tuning it reads its progress weights from. The session fills it and
    keeps it alive while the engine runs; the engine only reads it. */
struct EngineJob
{
    const float* source = nullptr;            ///< planar: channel i at source + i x sourceFrames
    /** The source as its channels instead, when the first is set: channel i at sourceChannels[i]
        (a source lent to the session lies where its owner keeps it). */
    std::array<const float*, 2> sourceChannels {};
    std::int32_t channels = 0;
    std::uint32_t sourceRate = 0;             ///< Hz
    std::int64_t sourceFrames = 0;
    std::uint64_t currentMaster = 0;          ///< the master being set up, an index into keepPcm
    const std::uint8_t* keepPcm = nullptr;    ///< per master record: its PCM is kept for deliveries
    std::uint64_t masterCount = 0;
    const config::TuningSections* tuning = nullptr; ///< null keeps the weights at 0
    SourceSeries series;                      ///< the source analysis' series the finishing states read
    const Observation* sourceReadings = nullptr; ///< the source analysis' readings, borrowed
    std::uint64_t sourceReadingCount = 0;
    std::uint8_t sourceReadingsPresent = 0;   ///< the analysis left readings
    MeasureReason sourceReadingsStatus = MeasureReason::unsupported; ///< their overall status when they are not present
    /** The source analysis' programme readings (its loudness range among them), borrowed; read
        after `sourceReadings`, under the same present flag. */
    const Observation* sourceTraceReadings = nullptr;
    std::uint64_t sourceTraceReadingCount = 0;
    /** The source's crest analysis, whose programme floor a delivery render judges its
        statistics by; null when the session gives none (no floor is then known). Borrowed. */
    const AnalysisItem* crestItem = nullptr;
    /** Checks the crest item's programme floor report against delivery statistics made with the
        crest settings `setup`, giving its floor values (five per statistics row) when they belong
        together; false when they do not. Set by the session, which reads the report. */
    bool (*floorMatches) (const AnalysisItem& crest, const DeliveryStats& stats, const CrestSettings& setup,
                          const double*& floorValues) noexcept = nullptr;
};

/** The step machine's positions in the copy and convert routes. */
struct EngineWorkArea
{
    std::int64_t copiedFrames = 0;            ///< the copy of an as-is master
    std::int64_t finishingFrames = 0;         ///< the measured frames of the last phase
    std::uint8_t secondPhase = 0;             ///< a corrective second conversion runs
};

/** An outcome pair of the run summary. */
struct OutcomePair
{
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

/** The run summary's two outcome pairs, which the set-up presets for a source kept as it is. */
struct RunBookkeeping
{
    std::array<OutcomePair, 2> outcomes {};
};

/** The engine's analysis part: the crest settings the plan gives. */
struct EngineAnalysis
{
    CrestSettings crest;
};

/** One of the two parameter blocks of the engine's plan copy: stage settings with the search
    settings that go with them. */
struct EnginePlanBlock
{
    StageSettings stages;
    SearchSettings search;
};

/** The values of the plan the engine, its step machine and its reports read, copied at set-up. */
struct EnginePlan
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    ChainSettings chain;
    VinylCheck vinyl;
    DamagePlan damage;
    std::uint64_t damageWorkBytes = 0;
    std::uint8_t asIsKind = 0;                ///< 0 a gain search, 1 keep the source, 2 adjust it with one render
    double asIsGainDb = 0.0;
    double asIsCeilingDbTp = 0.0;
    std::uint8_t asIsDither = 0;
    std::uint8_t landingDecided = 0;
    double asIsAtLufs = 0.0;
    double asIsPushDb = 0.0;
    std::uint8_t overLimit = 0;
    double asIsRemainderDb = 0.0;
    std::uint8_t landingQuiet = 0;            ///< the landing rules' quiet case
    double landingTargetLufs = nan;           ///< the level the landing rules aim at
    std::uint8_t approach = 0;
    std::uint8_t approachKeep = 0;
    double approachLimit = 0.0;
    double approachGainDb = 0.0;
    double approachRemainderDb = 0.0;
    std::uint8_t meterWanted = 0;             ///< an adjust render measures its loudness
    std::uint8_t mode = 0;
    std::uint8_t rule4Mode = 0;
    double floorLufs = nan;
    SearchSettings search;                    ///< a max mode's second landing: the plan's, aimed at the floor without the budget's cap
    std::uint8_t handSharesSet = 0;
    StageSettings stages;
    double glueShareHand = nan;
    double saturationShareHand = nan;
    double cutShareHand = nan;
    double driveRatio = nan;
    double steeredDriveDb = nan;
    double manualClipMaxDb = 0.0;
    double sourceLufs = 0.0;
    double aim = nan;                         ///< the target loudness
    double ceiling = nan;
    std::uint64_t blockFrames = 0;
    std::uint8_t altStagesPresent = 0;
    EnginePlanBlock alternate;                ///< the plan's altStages with its search once more
};

/** The state of a delivery render. */
struct DeliveryState
{
    std::uint64_t writtenFrames = 0;
    std::uint64_t doneFrames = 0;
    std::uint64_t totalFrames = 0;
    std::uint8_t keep = 0;                    ///< the session hands in the rendered master
    double share = 0.0;                       ///< of the first part of the delivery's progress
    std::uint64_t size = 0;
};

/** The states of the engine's step machine, one byte in the engine. The numbers are fixed: the
    session tests for `mastered` before it starts a delivery render, and the progress figures
    branch on them. */
enum class EngineState : std::uint8_t
{
    gainSearch = 0,       ///< one gain-search step; the search's end decides what follows
    copyAsIs = 1,         ///< copy the source to the output untouched
    resampleSource = 2,   ///< one step of the source resampler
    convertPass = 3,      ///< one step of the chain pass over the (resampled) source
    convertMeasure = 4,   ///< round and measure the converted output
    deliveryPrepare = 5,  ///< prepare the delivery statistics render
    deliveryRender = 6,   ///< render or read frames into the level statistics
    deliveryFlush = 7,    ///< flush the level statistics and judge the programme floor
    deliveryRows = 8,     ///< write the statistics rows
    tracePass = 9,        ///< trace rows and loudness traces over the output
    readings = 10,        ///< fill the cost readings and the share report
    traceRows = 11,       ///< turn the trace rows' sums of squares into RMS
    pumping = 12,         ///< one step of the pumping measure of the limiter's gain
    activity = 13,        ///< count the source's active momentary blocks
    sections = 14,        ///< one step of the short-term section comparison
    worstSection = 15,    ///< find the worst compared section
    quantileItems = 16,   ///< mark the trace-quantile readings
    publish = 17,         ///< publish the readings and finish the run's bookkeeping
    mastered = 18,        ///< a searched master is done; a delivery render may start from here
    finished = 19,        ///< the run is done
    failed = 20,          ///< the run failed
    curveMeasure = 21,    ///< the curve search's source measurement
    curveRender = 22,     ///< the curve search's pre-roll render
    secondPumping = 23,   ///< no run enters it: nothing plans or reads a second pumping measure
    curveStep = 24,       ///< one step of a curve-4 approach
    convertLoudness = 25, ///< integrate the converted output's loudness
};

/** The working context of one master run: everything rendering one master of one source for one
    target needs, sized once by `setUp` before the first block. Constructed with every member at its
    default (state `gainSearch`, no buffers); owned by the session, which sets it up once, steps it
    and frees it. */
struct MasterEngine
{
    /** Builds every member at its default. Never fails. */
    MasterEngine() noexcept;
    MasterEngine (const MasterEngine&) = delete;
    MasterEngine& operator= (const MasterEngine&) = delete;

    ProcessingChain chain;
    BlockFeeder feeder;
    ReductionTraces traces;
    EngineWorkArea work;
    double landingToleranceLu = 0.1;          ///< the tuning's "landing.toleranceLu", which the notes judge by
    RateConverter converter;
    TraceTaps taps;
    GainSearch search;
    PassMeters passMeters;
    EngineMeasures measures;                  ///< true-peak and loudness meters, trace accumulator, cost settings
    std::int32_t traceChannels = 0;
    std::array<double, 2> traceCoefficients {}; ///< one-pole smoothing at 250 Hz and 2500 Hz
    std::uint64_t traceCount = 0;
    std::int32_t traceStep = 1;               ///< frames per trace value
    std::uint8_t traceOn = 0;
    RunBookkeeping run;
    EngineAnalysis analysis;

    std::unique_ptr<float[]> output;          ///< the rendered master, planar channels x outFrames
    std::unique_ptr<float[]> block;           ///< channels x 1024
    std::array<const float*, 16> inputs {};   ///< each source channel in the job's planar source
    std::array<float*, 16> outputs {};        ///< each channel in output
    std::int32_t outFrames = 0;
    std::int32_t channels = 0;
    std::uint32_t chainRate = 0;
    std::uint32_t sourceRate = 0;
    std::int64_t sourceFrames = 0;
    DeliveryState delivery;
    std::unique_ptr<float[]> keptPcm;         ///< the master kept for a delivery
    std::uint64_t keptFloats = 0;
    EnginePlan plan;
    std::uint8_t meterOn = 0;
    EngineState state = EngineState::gainSearch; ///< the step machine's state
    std::uint64_t masterIndex = 0;
    const EngineJob* job = nullptr;           ///< not owned
    std::unique_ptr<RenderSearch> renderSearch;
    std::unique_ptr<ApproachRun> approach;    ///< a curve-4 master's approach; null otherwise
    ProgressSmoother progress;
    Rule4ProgressWeights progressWeights;
    ProbeCacheLink cacheLink;                 ///< the probe pass's link to the pre-limiter cache
    /** The session's worker team, lent before `setUp` and not owned: with more than one member
        the probe passes measure their true peak in segments on its members at once and take
        their statistics on one member beside the chain on another, to the same bits. Null or a
        team of one measures on the calling thread alone. */
    WorkerTeam* team = nullptr;
    /** The room the team limits an adjusted source's render in, in waves (`BlockFeeder::feed`):
        prepared by `setUp` for an adjusted source whose chain has its limiter on, with a team of
        two or more; null otherwise, and the render then goes block by block. */
    std::unique_ptr<LimiterWaves> waves;
    SourceResampler resampler;                ///< steps `converter` through a conversion of the source
    EngineRunStore store;                     ///< the finishing and delivery states' stores
    ProgressReporter searchProgress;          ///< what the gain search reports to; silent unless the session sets a callback
    SearchEndResults results;                 ///< the kept master's headline results, written when the search ends
    double cutP95Db = std::numeric_limits<double>::quiet_NaN(); ///< the clipper's 0.95 cut; NaN when it is off or bypassed
    SaturationReading saturationDetail;       ///< the kept master's saturation, when `saturationDetailPresent`
    std::uint8_t saturationDetailPresent = 0;
    FinalPeakCheck finalCheck;                ///< the delivery render's gain, push and limits, and its final result
    FirstLanding firstLanding;                ///< a max-mode master's first landing, once a second one lifted it to the floor

    static constexpr std::int32_t stagingFrames = 1024; ///< the most frames one delivery render block takes
    std::int32_t outputBits = 0;              ///< the master's bit depth; 16, 20 or 24 put the delivered samples on that grid

    /** Sets the engine up for one master: copies the plan's values, then prepares what the plan's
        route needs (the output for a kept source; the chain, meters and converter and the start
        of the one render for an adjusted one; the chain, trace store, meters, converter, output
        and the gain search or the render search of a searched master). False when a step fails
        or memory runs out; it never throws and does not undo what it prepared. */
    bool setUp (const EngineJob& job, const MasterPlan& plan) noexcept;

    /** Starts the one render of an adjusted source: through the converter first (`resampleSource`)
        when the rates differ, else straight through the feeder (`convertPass`). False, state
        unchanged, when the start is refused. */
    bool startAsIsRender() noexcept;

    /** Prepares `waves` and the feeder's room for them for the chain's limiter of `layout` on the
        lent team, or leaves none where the team, the layout or memory does not serve: the render
        then goes block by block, to the same frames. */
    void prepareWaves (const ChainLayout& layout) noexcept;

    /** Moves a finished master (`mastered`) to its delivery render (`deliveryPrepare`). False
        elsewhere, and with `keep` when no PCM was kept. */
    bool beginDelivery (bool keep) noexcept;

    /** Keeps the finished master's PCM for deliveries, taking the gain search's staging buffer
        over when it can. False, with nothing kept, unless the master is finished with equal
        rates and lengths, was not lowered under a loudness ceiling after the chain, and its
        record asks for it. */
    bool keepMasterPcm() noexcept;

    /** The progress of the kept or adjusted source's render, 0..1. */
    double asIsProgress() const noexcept;

    /** The progress of an as-is render, never below `floor` and never falling. */
    double renderProgress (double floor) noexcept;

    /** The progress of a delivery render, 0..1. */
    double deliveryProgress() const noexcept;

    /** The figure a progress report carries beside its fraction: how far the engine's current
        stage has come, 0..1 (the gain search's scan or running pass, or the delivery render);
        absent where the engine is in no such stage. */
    std::optional<double> resultValue() const noexcept;

    /** The passes the master's gain searches have run: a second landing counts on from the
        first search's. */
    std::uint64_t searchPasses() const noexcept { return firstLanding.passes + search.passesRun; }

    /** `frames` plus the chain's latency, rounded down to whole chain blocks: what the pre-limiter
        cache must hold for a pass of `frames` output frames. 0 when the chain has no latency,
        its block is not positive or `frames` is negative. */
    std::int64_t alignedLatency (std::int64_t frames) const noexcept;

    /** The block step: one block of the chain's main buffer through the whole chain. The step
        belongs to the chain, which the damage grading also runs without an engine. */
    void processBlock() noexcept { chain.processBlock(); }

    /** Renders `frames` frames through the whole chain in place in `rows` (one row per channel,
        each at least `frames` long): source frames from `position`, silence past the source.
        Of the rendered frames, [skip, skip + deliver) are the master's: those at or after
        `latency` and before `end`, both counted in rendered frames. False when a stage fails;
        the caller checks the counts and the chain first. Nothing allocates. */
    bool renderThroughChain (float* const* rows, std::int32_t frames, std::int64_t position, std::int64_t latency,
                             std::int64_t end, std::int64_t& skip, std::int64_t& deliver) noexcept;

    /** The delivery render: renders the next `frames` frames (at most `stagingFrames`), from
        `rendered` frames of a render of `renderLength` frames (the source and the chain's
        latency), through the chain into `statistics`, the master's frames put on the output
        bit depth's grid first. The caller adds `frames` to its rendered count on success. False,
        changing nothing, for counts out of range, an engine without its block buffer or a
        chain that is not prepared for its channels; false also when a stage fails or the
        statistics refuse the frames. Nothing allocates. */
    bool renderStatisticsBlock (std::int32_t frames, std::int64_t renderLength, std::int64_t rendered,
                                LevelStatistics& statistics) noexcept;

    /** The chain half of `renderStatisticsBlock`: renders the next `frames` frames as it does,
        in place in the block buffer; `delivered` gets each channel's first master frame and
        `deliver` their count, 0 when the block holds none. The frames are not yet on the
        output's grid (`putOnGrid`). False as `renderStatisticsBlock` is, before any
        statistics. Nothing allocates. */
    bool renderDeliveredBlock (std::int32_t frames, std::int64_t renderLength, std::int64_t rendered,
                               std::array<float*, 16>& delivered, std::int64_t& deliver) noexcept;

    /** Puts `frames` frames of each channel of `rows` on the output bit depth's grid, in place:
        the statistics describe the delivered master, so they read its samples as it holds them. */
    void putOnGrid (float* const* rows, std::int64_t frames) const noexcept;

    /** Ends the gain search with `code` (6 a probe pass that could not be set up or failed,
        9 cancelled, 10 failed), keeping every probe row in its summary, and drops the cache
        link. Returns 2, the failed answer of a step. */
    std::int32_t endGainSearch (std::int32_t code) noexcept;

    /** Releases the probe pass's link to the pre-limiter cache when it is held; the cache
        itself stays with the gain search. */
    void dropCacheLink() noexcept;

    /** Writes the kept master's headline results once its gain search has ended with `outcome`
        (1 landed, 2 not) and chooses what follows: the trace pass (`tracePass`, returns 0) when the
        search landed, else the run finishes (`finished`) with the loudness-range change recorded
        and `outcome` is returned. */
    std::int32_t finishGainSearch (std::int32_t outcome) noexcept;

    /** Records the change of loudness range from the source's analysis to the kept master. */
    void recordLraChange() noexcept;

    /** The peak clipper's largest peak in dB; -200 when it is off or saw no signal. */
    double clipperPeakDb() const noexcept;

    /** The 95th percentile of the clipper's cut depth in dB, in 0.1 dB steps (12.8 past the last
        bin); -1 when it is off or cut no frame. */
    double clipperCutP95Db() const noexcept;

    /** The chain's latencies and the settings of its limiter, glue, mono bass and high band, as
        the chain holds them now. */
    ChainSummary chainSummary() const noexcept;

    /** Does the work of the current state within `budget` frames (or items of bookkeeping) and
        answers 0 to be called again, 1 done, 2 failed. A negative budget answers 2 and changes
        nothing; a `failed` engine answers 2 and a `mastered` or `finished` one 1,
        without work; a budget of 0 answers 0. Nothing allocates. */
    std::int32_t step (std::int64_t budget) noexcept;

    /** The progress of the current state as a fraction, when the state has one: the gain
        search's phase, the delivery render, the trace pass, and the copy and convert states when
        the plan lets them report. */
    std::optional<double> phaseFraction() const noexcept;

    /** The chain settings the master was rendered with: the plan's for a master copied or
        converted or one whose search kept no probe; else the stages of the probe its gain search
        kept (a curve mode's in the render it chose), as the stage-share rebalancing and the cut
        calibration had left them, at the landing's gain and limiter ceiling. */
    void finalSettings (ChainSettings& out) const noexcept;

    /** Starts the trace pass over the output (`tracePass`): clears the trace rows and the loudness
        traces, resets the loudness meter and the readings. */
    void beginTracePass() noexcept;

    /** Sizes the finishing and delivery states' stores for the set-up's output. False when
        memory runs out. */
    bool prepareRunStore() noexcept;

    /** True while a render search runs its renders. */
    bool searchRunning() const noexcept;

    /** One step of a curve-4 approach (`curveStep`) within `budget` frames: the conversion of the
        source, the start of a render at the planner's gain, its feed through the stages before the
        limiter, or its row. With a team the feed goes a round at a time whatever the budget, the
        measurement running a round behind the chain on other members. 0 to go on; 2 with the engine `failed` when the conversion, the
        planner, the hand-over or a block fails, or a 129th render would start. */
    std::int32_t approachStep (std::int64_t budget) noexcept;

    /** Lowers a landed curve-4 master that lies over its approach's loudness ceiling by the
        overshoot (re-quantised at 16, 20 or 24 bits) with its landing readings, and records the
        correction. False when the kept master cannot be taken out or put back. */
    bool enforceLoudnessCeiling() noexcept;

    /** Starts the next try of the curve search (its first render, state 0) once the approach
        has ended; false when there is no render search or its render cannot start. */
    bool nextCurveTry() noexcept;

    /** The progress of a run with an approach, from `startFraction`: its weighted work done
        against its work expected, never falling. */
    double approachProgress (double startFraction) noexcept;

    /** The progress of a gain search within its current phase: its share done while scanning
        (`sourceScan`) and in `probePass` and `finalMeasure`, -1 in every other phase. */
    static double phaseProgress (const GainSearch& search) noexcept;
};
} // namespace vantrel::session
