#pragma once

#include "core/chain/StageSettings.h"
#include "core/engine/Histogram.h"
#include "core/engine/PassTotals.h"
#include "core/engine/PlanarBuffer.h"
#include "core/engine/ProbePass.h"
#include "core/engine/ProbeResult.h"
#include "core/engine/ProbeRow.h"
#include "core/engine/RebalanceState.h"
#include "core/engine/SaturationHistogram.h"
#include "core/engine/SearchSettings.h"
#include "core/engine/SearchTrace.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vantrel::session
{
struct BlockFeeder;
struct MasterEngine;
struct ProgressReporter;
struct ProcessingChain;
struct RateConverter;
struct ReductionTraces;

/** Asked by a curve-3 render whether the newest probe's cut trace is acceptable, given the stage
    settings' input gain. */
using AcceptHook = bool (*) (void* user, double inputGainDb);

/** The rule-4 steering: given the rows of the current epoch, their count and whether the newest
    probe passes, it may accept the newest row and names the next value (NaN: none). */
using SteeringHook = bool (*) (void* user, const ProbeRow* rows, std::int32_t count, bool passes, bool& acceptNewest,
                               double& nextValue);

/** One side of the bracket around the aim: the passing probe closest to it from that side. */
struct AimBracket
{
    double loudness = std::numeric_limits<double>::quiet_NaN();
    double gainDb = 0.0;
    double offsetDb = 0.0;
    std::uint8_t present = 0;
};

/** The signal of the best probe before the limiter, kept so that a later pass whose settings
    differ only after the cache point can replay it instead of rendering the stages again. */
struct PreLimiterSnapshot
{
    const MasterEngine* owner = nullptr;
    std::uint8_t held = 0;
    StageSettings settings;                    ///< with the fields that act after the cache point cleared
    std::array<double, 10> firstTrace {};      ///< the pass measurement's first trace summary
    Histogram histogram;
    std::array<SectionList, 2> sections {};    ///< the glue's and the saturation's view sections
    std::vector<BandRow> bandRows;

    /** True when the snapshot is held, belongs to `engine` and was taken with settings equal,
        byte for byte, to `settings` once the fields acting after the cache point are cleared:
        the next pass may replay the cached pre-limiter signal. */
    bool matches (const MasterEngine& engine, const StageSettings& settings) const noexcept;

    /** Takes the snapshot of a pass that recorded the cache: its owner, the settings without
        their post-cache fields, the first trace summary of `measurement`, and the first
        histogram, the two section lists and the band rows of `totals`. */
    void store (const MasterEngine& engine, const StageSettings& settings, const PassMeasurement& measurement,
                const PassTotals& totals) noexcept;

    /** Puts the stored statistics back into a pass that replayed the cache, so that it reads as
        if it had rendered the stages before the limiter itself. Nothing when no snapshot is held. */
    void replayInto (PassMeasurement& measurement, PassTotals& totals) const noexcept;

    /** `settings` with every field that acts after the cache point cleared: the probe gain, the
        limiter's block and switch, the limiter's cut depth and offset, and the dither. */
    static StageSettings preLimiterPart (const StageSettings& settings) noexcept;
};

/** The phases of a gain search, one byte in the search. The numbers are fixed: the engine's
    progress and the render search read them. */
enum class GainSearchState : std::uint8_t
{
    notStarted = 0,    ///< fresh, or refused at set-up
    sourceScan = 1,    ///< armed: the source's peak and band sums
    sourceGate = 2,    ///< the source's gated loudness
    startProbe = 3,    ///< the next probe pass's set-up
    probePass = 4,     ///< a probe pass renders
    probeGating = 5,   ///< the probe's source-gated loudness
    finalPrepare = 6,  ///< the final check's meters are prepared
    finalMeasure = 7,  ///< the landed output is measured again
    finalPeak = 8,     ///< its true peak is folded
    finalLoudness = 9, ///< its integrated loudness
    verify = 10,       ///< the measurement must reproduce the chosen probe bit for bit
    landed = 11,       ///< the search landed
    ended = 12,        ///< the search ended without landing
};

/** The gain search of one engine: the passes it renders at trial gains, the probe rows they
    leave, the best probe with the brackets around the aim, the pass totals, the pre-limiter
    cache and the memory the passes need. Armed by `setUp`; the engine's gain-search step runs
    it. A new record is fresh (`notStarted`) and owns no buffer. */
struct GainSearch
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    static constexpr int mostRows = PassTotals::mostProbeRows;
    /** How far under the ceiling the search holds its own true-peak reading: true-peak meters
        differ by a few hundredths of a dB in their interpolators (the largest spread measured
        against libebur128's and ffmpeg's), and a master must stay under its ceiling by theirs too.
        The set-up takes it off the settings' ceiling, so every step holds the lower one. */
    static constexpr double meterSpreadDb = 0.05;

    /** The search's phase: `sourceScan` and `sourceGate` read the source, `startProbe` to
        `probeGating` set up, run and measure a pass, `finalPrepare` to `verify` are the final
        checks. */
    GainSearchState state = GainSearchState::notStarted;

    AcceptHook acceptHook = nullptr;
    void* acceptUser = nullptr;
    SteeringHook steeringHook = nullptr;
    void* steeringUser = nullptr;

    PassTotals running;                        ///< the totals of the pass being rendered
    PassTotals last;                           ///< the landing summary: the status of a refusal, the rows, the best probe

    // Memory kept across set-ups, so that later renders reuse what earlier ones needed.
    std::uint64_t mostInputBytes = 0;
    std::uint64_t mostOutputBytes = 0;
    std::int64_t mostOutFrames = 0;
    std::int32_t mostChannels = 0;
    std::int64_t mostBuckets = 0;
    double lowestChainRate = 0.0;
    std::uint64_t workBytes = 0;
    std::uint64_t peakBytes = 0;

    std::unique_ptr<float[]> staging;          ///< the best output kept between passes
    std::uint64_t stagingCapacity = 0;         ///< floats
    PlanarBuffer cache;                        ///< the pre-limiter signal of a pass
    std::uint8_t cacheOn = 0;
    std::uint64_t cacheBudget = 0;             ///< bytes the plan grants the cache
    std::uint64_t cacheCounter = 0;

    // The bound pass.
    BlockFeeder* feeder = nullptr;
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr;
    std::int64_t frames = 0;
    double sourceRate = 0.0;
    MasterEngine* engine = nullptr;
    std::int32_t channels = 0;
    std::int64_t outFrames = 0;
    StageSettings stages;                      ///< with the start gain added to the input gain
    SearchSettings settings;
    std::array<std::uint64_t, 2> start {};     ///< the start record
    std::uint64_t momentaryNumerator = 0;      ///< the master's 100 ms block in steps of the source's momentary series
    std::uint64_t momentaryDenominator = 0;
    std::uint8_t momentaryRatioSet = 0;
    std::uint8_t capped = 0;                   ///< the statistic cap is on
    std::uint8_t handShares = 0;               ///< the hand-set shares steer the rebalancing
    std::uint64_t passesRun = 0;
    std::uint64_t stepsRun = 0;
    std::array<TraceSummary, 2> traceSummaries {};

    // The selection.
    std::int32_t rowCount = 0;
    std::int32_t bestRow = 0;                  ///< counted from 1; 0 none
    double gainDb = 0.0;                       ///< of the next (or running) probe, -60..60
    double offsetDb = 0.0;
    double previousKey = 0.0;
    double previousLoudness = 0.0;
    std::uint8_t previousProbe = 0;
    std::uint8_t previousPassed = 0;           ///< the previous probe was under the ceiling and the cap
    double usedLoudness = nan;
    double bestLoudness = nan;
    double bestGatedLoudness = nan;
    double bestDistance = inf;
    double bestGainDb = 0.0;
    double bestOffsetDb = 0.0;
    std::uint8_t accepted = 0;
    std::uint8_t cappedBest = 0;
    std::uint8_t fallbackBest = 0;
    std::uint8_t alternateAccepted = 0;
    double selectionValue = nan;
    AimBracket below;
    AimBracket above;
    double efficiencySlope = nan;
    std::uint8_t efficiencyStop = 0;
    std::array<ProbeRow, mostRows> rows {};
    double passGatedLoudness = nan;
    std::array<double, 4> landingReadings {};
    std::array<double, mostRows> excess {};
    double bestKey = nan;
    double keyMemory = nan;
    std::int32_t halvingCount = 0;
    std::int32_t epochStart = 0;
    std::uint8_t firstStep = 0;
    std::uint8_t rebalanceFinished = 0;
    std::uint8_t recalibrationPending = 0;     ///< the clipper moved: the cut's offset is to be measured again
    std::uint8_t rebalanceAgain = 0;
    std::int32_t rebalanceCount = 0;
    std::uint8_t calibrationDone = 0;
    std::uint8_t rerun = 0;
    ProbeRow::Kind nextKind = ProbeRow::Kind::ordinaryStep;
    std::int32_t stepCounter = 0;

    // The phases around the passes.
    std::int64_t scanPosition = 0;             ///< the next source frame the scan reads
    std::array<std::array<double, 3>, 16> scanStates {}; ///< per channel the 100, 2000 and 8000 Hz low-passes
    std::uint64_t gatePosition = 0;            ///< the next momentary value, or the next block power of a probe
    double gateSum = 0.0;
    std::int64_t gateCount = 0;
    std::uint8_t gateUsable = 0;               ///< some source block passed -70 LUFS; probes are gated by the source
    double relativeGatePower = 0.0;            ///< 0.1 x the mean power of the source blocks over -70 LUFS
    std::int64_t finalPosition = 0;            ///< the next output frame the final measurement reads
    std::int32_t finalPeakSegments = 0;        ///< the final true peak's segments on the engine's team; 0 measures it block by block
    double finalTruePeak = nan;                ///< dBTP of the landed output
    double finalLoudness = nan;                ///< integrated, LUFS, of the landed output
    ProbeResult probeResult;                   ///< what the running probe's pass measured
    std::int64_t probeWork = 0;                ///< the running probe's work counted so far
    std::uint64_t replayedPasses = 0;          ///< probes that replayed the pre-limiter cache
    std::uint64_t recordedPasses = 0;          ///< probes that recorded it

    std::array<double, 4> scanSums {};
    std::array<double, 3> scanCoefficients {}; ///< one-pole coefficients at 100, 2000 and 8000 Hz of the source rate
    double scanPeak = 0.0;
    std::int64_t phaseDone = 0;                ///< work of the current phase done, for its progress
    std::int64_t phaseTotal = 0;
    RateConverter* converter = nullptr;        ///< the pass converts the source first; not owned
    PreLimiterSnapshot snapshot;
    RebalanceState rebalance;                  ///< the newest pass's share readings and the rebalancing's memory
    ProbeResult keptResult;                    ///< the probe result of the render the search keeps
    StageSettings keptStages;                  ///< the stage settings the kept render ran with, its gain and ceiling too
    SaturationReading keptSaturation;          ///< the saturation of the kept render, when `keptSaturationOk`
    std::uint8_t keptSaturationOk = 0;
    std::array<SearchTrace, 4> reductionTraces {}; ///< the landed pass's traces for the views: glue, limiter gain, peak cut, saturation
    ProbePass probe;                           ///< the runner of each probe's pass

    /** A pass the search is running or about to run: any state but fresh, finished or ended. */
    bool isRunning() const noexcept
    {
        return state != GainSearchState::notStarted && state != GainSearchState::landed && state != GainSearchState::ended;
    }

    /** Arms the search for passes over one signal (see the engine's set-up): checks the pass,
        resets the pass totals, accounts the memory, decides the pre-limiter cache, binds the
        signal and the settings and sets the first gain and offset. False, changing nothing, in a
        running state; false, with the refusal's code in the last totals' status (7 trace store
        not prepared, 8 anything else) and the search `ended`, when the pass is refused. */
    bool setUp (MasterEngine& engine, BlockFeeder& feeder, const StageSettings& stages, const float* const* inputs,
                std::int64_t frames, double sourceRate, float* const* outputs, std::int32_t channels,
                std::int64_t outFrames, const SearchSettings& settings, const std::array<std::uint64_t, 2>& start,
                RateConverter* converter) noexcept;

    /** Runs the search for at most `budget` units of work (frames, values or blocks): the scan of
        the source, its gated loudness, each probe's set-up, pass and gating by the source, then,
        once a probe lands, the final measurement of the landed output and the check that it
        reproduces the chosen probe bit for bit. 0 go on, 1 `landed`, 2 ended (`notStarted`
        and `ended`, or a negative budget), without work in those states; a budget of 0 answers 0.
        `reporter` is asked at every tick and may cancel (the search then ends with 9). */
    std::int32_t step (std::int64_t budget, ProgressReporter& reporter) noexcept;

    /** The key of a probe row: how hard it drives the limiter, its gain less its offset. */
    static double keyOf (const ProbeRow& row) noexcept { return row.gainDb - row.offsetDb; }

    /** The statistic of the limiter's reduction the cap limits, read from `totals` by the capped
        statistic's selector (0 mean, 1 95th percentile, 3 the quantile at the settings' level,
        any other the maximum); NaN when the totals hold no statistics. */
    double statistic (const PassTotals& totals) const noexcept;

    /** The landing summary's capped statistic when the search landed through its alternative
        acceptance rather than on its own accepted best; NaN otherwise. */
    double settledStatistic() const noexcept;

    /** What keeps a landed search from its cap: when no probe stayed within the cap and the
        gentlest one over it landed instead, that render's capped statistic (NaN when its totals
        hold no statistics); NaN for any other search. */
    double landingShortfall() const noexcept;

    /** The limiter ceiling for the next probe after one whose true peak was `truePeak`: the true
        peak placed at the ceiling less the peak margin, moved by at most 24 dB, never above the
        ceiling, and over the ceiling always at least 0.05 dB further down than the excess. */
    double nextCeiling (double truePeak) const noexcept;

    /** Sets gain, offset and the next probe's kind from the newest row: the slope model with the
        peak-following offset, the release model, the first-step overshoot, the aim bracket and
        the cap. An invalid probe only raises the gain by the output level's distance to -20 dB. */
    void nextGain (bool valid) noexcept;

    /** `nextGain` after the stage levers were changed: the slope is measured anew, the key stays
        half a step under the last over-cap key, and the gain is moved by `gainShiftDb`. */
    void nextGainAfterRebalance (bool valid, double lastExcess, double gainShiftDb) noexcept;

    /** The proposed key kept under the probes over the cap: the plain limit, or with cap
        extrapolation a regula-falsi crossing or an extrapolation towards the cap. */
    double capLimitedGain (double proposedKey) noexcept;

    /** The key below `proposedKey` that the rows over the cap allow when the cap is not
        extrapolated: between the last row under the cap and the first over it, or a margin under
        the first over it. Sets the next kind (3 or 2) when it lowers the key. */
    double plainLimit (double proposedKey) noexcept;

    /** The highest key the rows under the cap allow; +infinity when there is none or no positive
        cap. */
    double capCeilingKey() const noexcept;

    /** Whether the stage shares may be rebalanced once more: fewer than 4 rebalances so far and
        at least 4 probes still left within the maximum passes. */
    bool mayRebalance() const noexcept { return rebalanceCount < 4 && rowCount <= settings.maxPasses - 4; }

    /** The true peak of the best row; NaN without one. */
    double bestTruePeak() const noexcept
    {
        return bestRow >= 1 && bestRow <= rowCount ? rows[static_cast<std::size_t> (bestRow - 1)].truePeak : nan;
    }

    /** Moves the glue mix, the saturation's mix and drive and the peak cut towards their planned
        shares of the total reduction, from the probe `row` and the pass readings in `rebalance`.
        `mode` is 1 when asked right after the cut calibration, else 0. True when the search's
        stage settings changed and another probe is needed; `gainCorrectionDb` then holds the
        level change the moved stages are expected to make (dB, negative when they take more
        away), which the next probe's gain makes up (`nextGainAfterRebalance` takes it as its
        shift). False, changing no setting, otherwise. */
    bool rebalanceShares (const ProbeRow& row, std::int32_t mode, double& gainCorrectionDb) noexcept;

    /** The cut calibration and the stage-share rebalancing that follow a probe's validity check:
        -1 when the ordinary step goes on, 0 with the next probe set after a lever change (state
        3), or 2 after `end` with 10 when a needed pass is not left or an estimate failed. */
    std::int32_t calibrateAndRebalance (bool valid) noexcept;

    /** Whether the accepted best already sits within a step under the lowest row over the cap. */
    bool bestAtCap() const noexcept;

    /** Whether the newest probe, `key` (gain less offset) and `loudness` (less offset), drove the
        limiter more than a step harder than the previous passing probe and bought less loudness
        for it than the least slope the next gain believes: more gain buys nothing, so a search
        still under its aim cannot land by raising it further. */
    bool gainStalled (double key, double loudness) const noexcept;

    /** Stores the newest row's excess of the capped statistic (of the running totals) over the
        cap; false, with the row's over-cap bit set, when it lies above the cap. */
    bool statisticExcess (std::int32_t row) noexcept;

    /** Forgets the selection, the brackets and the excesses and starts a new epoch at the
        current row; the previous-probe flag stays. */
    void resetSelection() noexcept;

    /** Completes the newest probe row from the running totals' measurement and decides what
        follows: 0 with the next probe's gain and offset set (`startProbe`), the result of `finish`,
        or 2 after `end` (9 when `reporter` cancels, 10 when the search cannot go on). A valid
        probe may first take the cut calibration or rebalance the stage shares, which starts a
        new epoch with the next probe (`calibrateAndRebalance`). */
    std::int32_t afterPass (ProgressReporter& reporter) noexcept;

    /** Writes the landing summary of a search that found a best and starts the final checks
        (`finalPrepare`), or asks for a re-run of the best row (`startProbe`): 0. 2 after `end`
        with 10 when there is no best or its output cannot be had again, with 9 when `reporter`
        cancels. */
    std::int32_t finish (ProgressReporter& reporter) noexcept;

    /** Keeps the render the search chose: its probe result, the stage settings it ran with (as
        the rebalancing and the cut calibration had left them), the saturation's reading at the
        landing's saturation share (when the share is finite and the engine's saturation can
        answer) and the output in the staging buffer when that holds every channel. */
    void keepRender() noexcept;

    /** Ends the search with `code` (9 cancelled, 10 failed, 6 a failed pass): the code and every
        row go into the landing summary, the state becomes 12. Returns 2. */
    std::int32_t end (std::int32_t code) noexcept;

    /** Checks every input of a pass against the chain, the trace store and the converter.
        `code` is 0 on success, 7 when the trace store is not prepared, 8 otherwise. */
    static bool validatePass (const ReductionTraces& traces, const ProcessingChain& chain, const BlockFeeder& feeder,
                              const StageSettings& stages, const float* const* inputs, std::int64_t frames,
                              double sourceRate, const float* const* outputs, std::int32_t channels,
                              std::int64_t outFrames, const SearchSettings& settings, const RateConverter* converter,
                              std::int32_t& code, std::int32_t passesAllowed) noexcept;
};
} // namespace vantrel::session
