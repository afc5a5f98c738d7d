#pragma once

#include "core/chain/LandingRules.h"
#include "core/chain/ModeProfile.h"
#include "core/chain/SaturationDrive.h"
#include "core/chain/StageSettings.h"
#include "core/engine/CutState.h"
#include "core/engine/EngineStages.h"
#include "core/engine/GrTraceStats.h"
#include "core/engine/Histogram.h"
#include "core/engine/PassMeasurement.h"
#include "core/engine/PassMeters.h"
#include "core/engine/PassTotals.h"
#include "core/engine/ProbeResult.h"
#include "core/engine/ProbeRow.h"
#include "core/engine/ReductionAnalysis.h"
#include "core/engine/RenderEnd.h"
#include "core/engine/Rule4Push.h"
#include "core/engine/RunWorkStore.h"
#include "core/engine/SaturationHistogram.h"
#include "core/engine/SearchSettings.h"
#include "core/engine/SearchTrace.h"
#include "core/engine/TraceSummary.h"
#include "core/engine/WaveShaper.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace vantrel::session
{
struct GainSearch;
struct MasterEngine;
struct RenderStep;

/** The drive reading a knob gives (NaN when it cannot be had), asked by the knob search. */
using DriveReading = double (*) (void* context, double knob);

/** What the engine read of a finished render besides its gain search's landing. NaN where it
    has no reading. */
struct RenderReadings
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double cutReading = nan;            ///< the limiter's largest peak less the landed gain: the peak the cut refers to, dB
    double limiterReduction = nan;
    double limiterReading = nan;
    double extraReading = nan;
    double glueReduction = nan;         ///< the glue's wet reduction (0.95 quantile) in the landed pass, dB
    double driveReading = nan;          ///< the saturation's level ratio at the drive quantile, dB
    std::uint8_t usable = 1;            ///< the engine lets the landing count
};

/** One render of a render search: the knob it ran at and what it measured. */
struct RenderRow
{
    double knob = 0.0;                   ///< the saturation knob, 0 .. knob max
    double share = 0.0;                  ///< the glue share
    double plannedCut = 0.0;
    double cutReference = 0.0;
    double wantedValue = 0.0;            ///< the drive reading or knob the search asked for
    double cutReading = 0.0;
    double measuredCut = 0.0;            ///< cut reading - (cut reference - planned cut)
    double limiterReduction = 0.0;
    double limiterReading = 0.0;         ///< compared with the aim, not below 0
    double extraReading = 0.0;
    double driveReading = 0.0;           ///< the saturation's level ratio at the drive quantile, dB
    double glueReduction = 0.0;
    double mixedGlueReduction = 0.0;
    double landedGainDb = 0.0;
    double landedOffsetDb = 0.0;
    double landingSlope = 0.0;
    std::uint8_t landed = 0;
    std::uint8_t withinTolerance = 0;
    std::uint8_t cutWithinTolerance = 0;
    double predictedLimiter = 0.0;
    double allowedLimiter = 0.0;
    double miss = 0.0;
    double probeTraceMaximum = 0.0;
    double lowBinShare = 0.0;
    double saturationHeadroom = 0.0;
    double loudnessMiss = 0.0;
    std::int32_t probeCount = 0;
    std::int32_t replayCount = 0;
    std::uint64_t stepCount = 0;
    double pushDb = 0.0;                 ///< the push a rule-4 render's accepted pass took on its first trial
};

/** Whether a render search holds a saved render. */
enum class SavedOutputState : std::uint8_t
{
    saved = 0,        ///< the best render so far is saved
    nothingSaved = 7, ///< nothing is saved yet
};

/** The best render's output and everything needed to restore it: its channels, its whole
    landing summary, the probe result and saturation reading its gain search kept, its view
    traces, its stage settings and the search's rows. The lists are reserved at set-up as large
    as the search's own (`reserveSavedOutput`), so that keeping a render allocates nothing. */
struct SavedOutput
{
    SavedOutputState state = SavedOutputState::nothingSaved;
    PassTotals landing;                  ///< the landing summary: rows, readings, gain and offset, statistics, lists
    ProbeResult keptResult;              ///< the landed probe's result, which the master's headline readings take
    SaturationReading keptSaturation;    ///< the saturation of the kept probe, when `keptSaturationOk`
    std::uint8_t keptSaturationOk = 0;
    SearchTraces traces {};              ///< the landed pass's view traces
    StageSettings stages;                ///< those the render's kept probe ran with, its gain and ceiling too
    std::unique_ptr<float[]> samples;    ///< channels x frames
    std::uint64_t capacity = 0;
    std::array<ProbeRow, 32> searchRows {}; ///< the gain search's own rows, with its count and best row
    std::int32_t searchRowCount = 0;
    std::int32_t searchBestRow = 0;
};

/** Gives `saved` room for a render of `search`: histograms of its landing summary's grids, and
    lists and view traces as large as the search has room for. False when memory runs out. */
bool reserveSavedOutput (SavedOutput& saved, const GainSearch& search) noexcept;

/** The render search of a curve master: the renders at several saturation knobs, each a whole
    gain search, the cut planned from the source's block peaks, the arrays of the curve-3 cut
    analysis and the rule-4 stages, and the best render saved. Created and filled by the engine's
    set-up; a new record holds the defaults below. */
struct RenderSearch
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr int mostRenders = 5;

    ModeProfile profile;
    double glueBudgetDb = 0.0;
    double limiterShareDb = 0.0;
    double glueDepthDb = 0.0;
    std::int64_t bucketFrames = 0;
    std::uint64_t bucketCount = 0;
    std::unique_ptr<float[]> bucketPeaks;       ///< one per 10 ms of the source
    std::int64_t scanPosition = 0;
    double peakCrest = nan;
    double plannedCut = 0.0;
    double steerStartGainDb = 0.0;
    double preRollPeak = 0.0;
    double glueMix = 0.0;
    std::uint8_t curveGlueOn = 0;
    double glueWetReductionDb = 0.0;            ///< the plan's wet reduction of the steered glue, the most a render's may be
    double knobMax = 0.0;                       ///< the saturation share
    std::uint8_t knobSet = 0;                   ///< knob max is above 0
    SaturationDrive drive;
    double driveQuantile = 0.0;
    double presetKnob = 0.0;
    double needDb = 0.0;
    StageSettings fallbackStages;               ///< a plain master's, when no render qualifies
    SearchSettings fallbackSearch;
    StageSettings stages;                       ///< the steered stages every render starts from
    SearchSettings search;
    std::array<RenderRow, mostRenders> rows {};
    std::array<StageSettings, mostRenders> rowStages {}; ///< the stages each render's gain search started from
    std::int32_t renderCount = 0;
    std::int32_t chosenRender = -1;
    std::int32_t savedRender = -1;
    std::uint32_t probeTotal = 0;
    std::uint64_t stepTotal = 0;
    RenderEnd endCode = RenderEnd::aimMet;
    std::uint8_t fallback = 0;
    std::uint8_t curveRulesPresent = 0;
    LandingRules curveRules;
    double curveRulesValue = 0.0;
    double needOffsetDb = 0.0;
    double approachGainDb = nan;                ///< the input gain a curve-4 approach chose; NaN before it ends
    SavedOutput saved;
    double cutReading = nan;
    double limiterReading = nan;
    double driveReading = nan;
    WaveShaper shaper;
    MeterSettings meter;

    // The curve-3 cut analysis, sized at set-up.
    double columnSeconds = 0.0;
    std::uint64_t columns = 0;
    std::int64_t columnFrames = 0;
    GrTraceStats cutTrace;                      ///< the limiter's cut trace of the running render, as column maxima
    RunWorkStore cutWork;                       ///< the analysis' heap, run sets and bit sets, one entry per column
    ReductionAnalysis cutAnalysis;              ///< the latest analysis of the cut trace
    CutState cut;                               ///< the cut the running render was last set to
    double cutOffsetDb = nan;                   ///< the cut's offset under the trace peak, kept by the cut callback
    double cutDepthDb = nan;
    std::uint32_t cutUpdates = 0;               ///< times the cut callback changed the cut
    std::uint8_t rule4FirstDone = 0;            ///< rule 4's first render has set the cut

    // The rule-4 output stages and the push search they feed.
    EngineStages outputStages;
    Rule4Push push;

    // The progress baseline `MasterEngine::progress` keeps.
    std::uint8_t progressKept = 0;
    double progressBase = 0.0;
    std::uint32_t progressCount = 0;
    std::uint8_t progressPreRoll = 0;
    double progressStart = 0.0;
    double progressLast = 0.0;                  ///< the figure last reported, which the next never falls below
    std::int64_t preRollFrames = 0;
    double preRollLevel = 0.0;                  ///< the largest |sample| of the pre-roll so far
    std::uint8_t conversionPending = 0;

    /** Starts the next render at knob `x` (clamped to 0 .. knob max): a new row with its share,
        cut and knob, its stage settings made the engine's, and the engine's gain search set up
        from the latest landed render (with the cut callback of a curve-3 render or the push
        search of a rule-4 one as its hooks). False when five renders were made, a curve-3
        render has no room for its cut trace, or the gain search refuses. */
    bool startRender (MasterEngine& engine, double x) noexcept;

    /** Completes the running render's row from the engine's gain search and `readings`: landed
        (within tolerance when its landing kind is 0), its counts, landed gain and offset, and for
        a landed render its readings, the mixed glue reduction and the landing slope; a curve-3
        render within tolerance gets its predicted and allowed limiter and their miss. */
    void completeRow (const MasterEngine& engine, const RenderReadings& readings) noexcept;

    /** The knob of the first render: a curve-3 preset knob, else the profile's prior knob, not
        above the knob maximum. */
    double firstKnob() const noexcept;

    /** Takes the block peaks of the next `budget` frames of the source (curve variant); once the
        whole source is scanned, the peak crest and the planned cut follow and the answer is true. */
    bool scanStep (const float* const* channels, std::int32_t channelCount, std::int64_t frames, std::int64_t budget) noexcept;

    /** The decision after the running render, whose row the engine has completed: its cut
        checked, the totals and the render count raised, the variant's step with the knob found
        from the wanted reading, the best render picked and, when the search stops, the end code
        kept. A preset knob stops after one render. */
    RenderStep decide (DriveReading reading, void* context) noexcept;

    /** Keeps the engine's output and what its gain search kept of the render (the landing
        summary, the kept probe's result, saturation reading and stage settings, the view traces
        and the search's rows) as the best render. False, keeping nothing, unless the gain search
        has landed, the output exists and the stores sized at set-up hold channels x frames values,
        the histograms' bins and the lists. */
    bool saveBestRender (MasterEngine& engine) noexcept;

    /** Puts the saved render back into the engine, whose gain search then stands landed on it
        with all it kept of that render. False, changing nothing, while a pass runs or unless a
        render of channels x frames values is saved. */
    bool restoreBestRender (MasterEngine& engine) noexcept;

    /** Writes what the search says of the master's limiter into the engine's result block: the
        limiter work planned and taken in the chosen render (in a fallback master the plan and
        what the plain master's limiter took), whether it missed its plan and why the search
        stopped (0 on plan, else the end code, 1 for an end on the aim that missed it); with rule
        4 also the curve-4 figures: the mode's push and pumping cap, the loudness ceiling, what held
        the master under it and the loudness that cost. */
    void summary (MasterEngine& engine) const noexcept;

    /** After the gain search of the running render: 0 when the next render (or a plain fallback
        master) has started, 1 when the search has ended with the chosen render restored and its
        stage settings the engine's, 2 when the run fails (a cancelled search, a render that
        cannot start, a best render that cannot be kept or had again). */
    std::int32_t afterRender (MasterEngine& engine, DriveReading reading, void* context) noexcept;
};
} // namespace vantrel::session
