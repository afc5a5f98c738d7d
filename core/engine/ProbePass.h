#pragma once

#include "core/engine/BandSlotStatus.h"
#include "core/engine/Histogram.h"
#include "core/engine/PassStatistics.h"
#include "core/engine/PassTotals.h"
#include "core/engine/PointStore.h"
#include "core/engine/ProbeCacheLink.h"
#include "core/engine/ProbeResult.h"
#include "core/engine/SectionSplitter.h"
#include "core/engine/SectionStatistic.h"
#include "core/engine/SourceResampler.h"
#include "core/engine/TraceRounds.h"
#include "core/engine/TraceStatistic.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/TruePeakMeter.h"
#include "core/measure/TruePeakSegments.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace vantrel::session
{
struct BlockFeeder;
struct MasterEngine;
struct ProgressReporter;
struct SearchSettings;
struct StageSettings;

/** What one measured (band, slot) pair of a probe pass keeps: the histograms of its plain and
    windowed traces, the two statistics over them, the section list its points are gathered in
    and its point store. Linked by address into the pass's statistics, so it never moves once
    made. */
struct ProbeBandSlot
{
    Histogram plainHistogram;
    Histogram windowedHistogram;
    std::optional<TraceStatistic> plain;
    std::optional<SectionStatistic> windowed;
    SectionList sections;
    std::optional<SectionSplitter> splitter;
    PointStore points;
};

/** One probe of the gain search: renders the whole source through the engine's chain (or replays
    the pre-limiter cache), rounds the output to its bit depth, measures its loudness, loudness
    range and true peak, and turns the chain's traces into the pass's statistics. Set up for each
    probe by `begin` and run by `step` in budgeted steps. `prepare` sizes every store the passes
    use, so that `begin` and `step` allocate nothing for a pass of the prepared shape. */
struct ProbePass
{
    /** The phases of `step`, in order. */
    enum class Phase : std::int32_t
    {
        settingUp = 0,
        preparingStores = 1,
        chainPass = 2,
        preparingMeters = 3,
        measuring = 4,
        foldingPeaks = 5,
        bandSlotResults = 6,
        traceResults = 7,
        loudness = 8,
        loudnessRange = 9,
        finishing = 10,
        done = 11,
        failed = 12
    };

    /** The four view traces, in the order of their point stores. */
    enum View : std::int32_t
    {
        glueView = 0,
        limiterGainView = 1,
        peakCutView = 2,
        saturationView = 3
    };

    static constexpr std::int32_t mostPairs = bandCount * bandSlotCount;
    static constexpr std::int32_t storeUnits = 1024;      ///< most preparation or finishing units of one job per call
    static constexpr std::int32_t loudnessUnits = 256;    ///< most gating values walked per call
    /** The shortest true-peak segment worth a member of the engine's team: below it the team's
        hand-over costs more than the segment's share of the meter. */
    static constexpr std::int64_t shortestPeakSegment = 1 << 16;
    /** Frames each true-peak segment is fed per call of `step`: a call with a team does up to
        this many frames a segment beyond its budget, so that the team's hand-over is rare. */
    static constexpr std::int64_t peakSegmentRound = 1 << 16;

    Phase phase = Phase::failed;
    std::uint8_t active = 0;                ///< set up by `begin`

    MasterEngine* engine = nullptr;         ///< not owned, as every link below
    BlockFeeder* driver = nullptr;
    const StageSettings* settings = nullptr; ///< the probe's chain settings
    const float* const* sources = nullptr;
    float* const* outputs = nullptr;
    std::int32_t channels = 0;
    std::int64_t outFrames = 0;
    double rate = 0.0;                      ///< the output's, the chain's rate
    std::int32_t outputBits = 0;            ///< 16, 20 or 24 round the output before it is measured
    const SearchSettings* landing = nullptr;
    ProbeResult* result = nullptr;
    PassTotals* statistics = nullptr;       ///< the probe's statistics record
    ProgressReporter* progress = nullptr;
    std::uint8_t reportProgress = 0;

    SourceResampler* resampler = nullptr;   ///< set when the source rate differs from the output's
    SourceResampler ownResampler;           ///< the engine's source to the chain's rate, prepared with the stores
    const float* const* resamplerSources = nullptr;
    std::int64_t sourceFrames = 0;
    std::uint8_t resampling = 0;
    std::int32_t resamplerResult = 0;

    std::int64_t position = 0;
    std::int64_t work = 0;                  ///< every frame, value or row counts 1
    float largestPeak = 0.0f;               ///< of the limiter in this pass
    std::int32_t job = 0;                   ///< the store job or band pair being worked on
    std::int64_t nonFiniteSamples = 0;      ///< of the measured output
    std::array<float*, 16> captureTable {}; ///< where a recording pass puts the next pre-limiter frames

    CoreLoudnessMeter loudnessMeter;
    TruePeakMeter truePeakMeter;
    /** The true-peak meter's segments, prepared for the members of the engine's team: with two or
        more, the measuring phase leaves the true peak to them and phase 5 runs them over the
        rounded output and folds them into `truePeakMeter`. */
    TruePeakSegments peakSegments;
    std::int32_t peakSegmentCount = 0;      ///< the segments of this pass's true peak; 0 measures it block by block
    std::uint8_t peakSegmentsRunning = 0;   ///< phase 5 started them
    double meterRate = 0.0;                 ///< what the meters were prepared for
    std::int32_t meterChannels = 0;
    std::int64_t meterFrames = -1;
    std::array<double, 16> channelWeights; ///< NaN keeps the meter's own weight

    BandSlotStatus slots;
    std::unique_ptr<ProbeBandSlot[]> pairs; ///< slots.activeCount of them are used
    std::int32_t pairCapacity = 0;
    std::array<PassTapStatistics, mostPairs> taps {};

    std::optional<TraceStatistic> glue;          ///< statistic 0, at the output rate
    std::optional<TraceStatistic> limiterGain;   ///< statistic 1, at the limiter's trace rate
    std::optional<SectionStatistic> limiterTotal; ///< statistic 2: gain plus peak cut, windowed
    std::array<PointStore, 4> views;             ///< by `View`
    std::array<std::optional<SectionSplitter>, 4> viewSplitters;
    std::optional<SectionSplitter> pumpingSplitter; ///< the limiter gain's own trace, when the landing asks for one
    PassStatistics passStatistics;               ///< what the block driver fills, linked to the above
    /** The chain's traces a round of chunks at a time, prepared for an engine with a team of two
        or more: the pass then runs its chain on one member while another adds the previous
        round to `passStatistics`. */
    TraceRounds rounds;
    std::uint8_t inRounds = 0;                   ///< this pass runs its chain beside its statistics
    std::int32_t recording = 0;                  ///< the round the chain records next

    ProbePass() noexcept { channelWeights.fill (std::numeric_limits<double>::quiet_NaN()); }

    /** Sizes the meters, the histograms and section lists of `statistics`, the view stores and
        the band pairs for passes of the engine's chain rate, channels and output frames with
        `settings` and `landing`. False when memory or a meter cannot be had. The one place that
        allocates; a later pass with more measured band pairs than prepared grows them in phase 0. */
    bool prepare (MasterEngine& engine, const StageSettings& settings, const SearchSettings& landing,
                  PassTotals& statistics) noexcept;

    /** Sets the runner up for one probe at phase 0 with position and work 0, and puts `cache`
        into the engine's cache link. When `sources` are the engine's own source channels at
        another rate than the chain's, the runner's own resampler brings them to the chain's rate
        ahead of the chain. The settings, landing record, result and statistics must outlive the
        pass. Always true. */
    bool begin (MasterEngine& engine, BlockFeeder& driver, const StageSettings& settings, const float* const* sources,
                float* const* outputs, std::int32_t channels, std::int64_t outFrames, const SearchSettings& landing,
                ProbeResult& result, PassTotals& statistics, ProgressReporter* progress, bool reportProgress,
                const ProbeCacheLink& cache) noexcept;

    /** Links another source resampler (prepared by its owner) for a pass whose source rate
        differs from the output's: it converts the `frames` frames of `sourceChannels` into the
        output channels ahead of the chain. Call after `begin`; null unlinks it. */
    void linkResampler (SourceResampler* resampler, const float* const* sourceChannels, std::int64_t frames) noexcept;

    /** Does at most `budget` units of the pass (with trace rounds, a call in phase 2 may run the
        chain up to a round beyond it; with true-peak segments, a call in phase 5 may feed each a
        round of `peakSegmentRound` frames beyond it): 0 go on, 1 done (phase 11), 2
        failed (phase 12, a runner not set up or a negative budget). Phase 11 answers 1 and phase
        12 answers 2 without work. */
    std::int32_t step (std::int64_t budget) noexcept;

    /** The segments the true peak of `frames` frames of `channelCount` channels is measured in on
        the engine's team: 0, for the meter fed block by block, without a linked engine with a
        team of two or more, without segments prepared for that many channels, or when the
        frames make fewer than two segments of `shortestPeakSegment`. */
    std::int32_t peakSegmentsFor (std::int64_t frames, std::int32_t channelCount) const noexcept;

    /** One round of the true peak of `frames` frames of the `channelCount` `rows` (which must
        stay put and unchanged until folded) in `segments` segments, started
        on the first call: each segment is fed up to `peakSegmentRound` frames, on the engine's
        team. Once every segment is through they are folded into `truePeakMeter`, which then
        reads as fed every frame (its `updateMax` still to come). 0 going on, 1 folded, 2 failed. */
    std::int32_t stepPeakSegments (const float* const* rows, std::int32_t channelCount, std::int64_t frames, std::int32_t segments) noexcept;

private:
    std::int32_t fail() noexcept;
    bool tick() noexcept;
    bool setUpPass() noexcept;
    bool growPairs (std::int32_t count) noexcept;
    void linkCapture() noexcept;
    std::int32_t prepareStores (std::int64_t& budget) noexcept;
    bool startChainPass() noexcept;
    std::int32_t runChainPass (std::int64_t& budget) noexcept;
    std::int32_t moveChain (std::int64_t& budget, bool intoRound) noexcept;
    bool finishChainPass() noexcept;
    bool prepareMeters() noexcept;
    std::int32_t measure (std::int64_t& budget) noexcept;
    std::int32_t foldPeaks (std::int64_t& budget) noexcept;
    std::int32_t finishPairs (std::int64_t& budget) noexcept;
    std::int32_t finishViews (std::int64_t& budget) noexcept;
    std::int32_t measureLoudness (std::int64_t& budget) noexcept;
    std::int32_t measureRange (std::int64_t& budget) noexcept;
    void finishResult() noexcept;
};
} // namespace vantrel::session
