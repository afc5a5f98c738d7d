#pragma once

#include "core/analysis/CostSettings.h"
#include "core/analysis/MultibandSections.h"
#include "core/analysis/PumpingFilter.h"
#include "core/messages/MeasureReason.h"
#include "core/numeric/PolyphaseResampler.h"
#include "core/tuning/AnalyzerSettings.h"

#include <cstdint>
#include <memory>
#include <span>

namespace vantrel::session
{
/** The engine's level statistics of a master run.

    Its pump model: for every candidate push on a 0.1 dB grid, how strongly the limiter's gain
    reduction would pump, from the recorded pre-limiter block peaks, a soft-knee peak reducer
    with release smoothing, and a `PumpingFilter` over the reduction averaged into equal slices
    of the programme. The rule-4 push search reads it through `pumpingAt` and
    `largestPushWithin`; building it allocates nothing.

    Its level sections, which the delivery statistics read: the rendered master (or a source),
    four times oversampled, split into four bands by the crest analyser's band split, with every
    band's peak and energy per section of the set-up's hop length, read back per window of the
    set-up's block hops. `prepare` sizes them; `process` allocates nothing.

    The cost tuning and the render search's block geometry ride along for the render search,
    which sets them up when a rule-4 render starts. */
struct LevelStatistics
{
    static constexpr int mostGridPoints = 121;

    double sampleRate = 0.0;             ///< Hz
    std::int32_t oversampling = 1;       ///< envelope samples per frame; below 1 counts as 1
    std::int32_t lookaheadFrames = 0;    ///< the first of the two latencies: a block's peak must cover it
    std::int32_t delayFrames = 0;        ///< the second of the two latencies
    double releaseMs = 0.0;              ///< of the modelled reducer; NaN counts as 100
    double kneeDb = 0.0;                 ///< of the modelled reducer, clamped to 0..1
    std::uint8_t disabled = 0;
    std::int64_t frames = 0;             ///< the programme length
    std::int64_t points = 0;             ///< slices of the reduction trace, at most frames
    CostSettings cost;                   ///< the thirteen cost values, at the built-in tuning's until set up
    std::int64_t blockGeometry[7] { 1 }; ///< channels, block length and frame counts as the render search sets them up
    std::int32_t counters[2] { 0, 8 };   ///< the render search's two counters, before it sets them

    std::int32_t count = 0;              ///< grid points built
    MeasureReason status = MeasureReason::unsupported; ///< `none` built, `unsupported` not built, else the reason of a filter without a value
    double grid[mostGridPoints] {};      ///< pushes, dB
    double pumping[mostGridPoints] {};   ///< one value per push, dB, NaN where it has none; read through `pumpingAt`
    double reductions[mostGridPoints] {}; ///< work: each push's reduction on the current block, dB
    double sliceSums[mostGridPoints] {};  ///< work: each push's reduction summed over the open slice
    PumpingFilter filters[mostGridPoints];

    /** Builds the model from the block-peak envelope (one peak per `blockSamples` oversampled
        samples, a whole number of frames; the last block may be partial) measured against the
        reference level levelA + levelB dB, for pushes up to the larger of the two limits (a
        second limit that is not a number counts as absent; at most 12 dB). False, with status `unsupported`
        and no points, on any refused input; false with a filter's reason as status when a push
        has no pumping value (a programme no longer than the settle time). */
    bool buildPumpModel (std::span<const float> envelope, std::int64_t blockSamples, double levelA, double levelB,
                         double pushLimitDb, double secondLimitDb) noexcept;

    /** The pumping of the first grid push within 1e-4 dB of pushDb; NaN when the model is not
        built or no push matches. */
    double pumpingAt (double pushDb) const noexcept;

    /** The largest grid push not above limitDb whose pumping is a number not above capDb; 0 when
        none, when the model is not built, or when capDb is not 0 or more. */
    double largestPushWithin (double capDb, double limitDb) const noexcept;

    /** What `failureKind` names. */
    enum Failure : std::uint8_t
    {
        noFailure = 0,
        sectionsDropped = 1,            ///< the section list was full
        bandValuesNotFinite = 2,        ///< a band value was NaN or infinite
        framesDropped = 3,              ///< frames were refused
        notActive = 4                   ///< not prepared
    };

    CrestSettings setup;                 ///< the plan's statistics set-up: band edges, section length, sections per window
    std::uint8_t active = 0;             ///< prepared
    std::uint8_t flushed = 0;            ///< `flush` ran
    std::int32_t channels = 0;           ///< prepared channels
    std::int64_t sectionFrames = 0;      ///< source frames per section
    std::int32_t windowSections = 0;     ///< sections per window
    std::int64_t sectionCount = 0;       ///< section rows the list holds
    std::uint64_t interpolatorErrors = 0; ///< blocks the interpolators could not take
    std::int64_t droppedFrames = 0;      ///< frames refused
    std::int64_t framesCounted = 0;      ///< source frames taken
    PolyphaseResampler interpolators;    ///< 4x, 32 taps per phase, one history per channel
    std::unique_ptr<float[]> work;       ///< 4096 oversampled samples per channel
    std::unique_ptr<double[]> sectionRows; ///< ten values per section: (peak, energy) of bands 1, 2, 3, 4 and whole
    std::unique_ptr<double[]> sectionValues; ///< the channel samples each section counted
    MultibandSections split;

    /** Sizes the sections and windows for a source of `sourceFrames` frames at `rate` with
        `channelCount` channels as the set-up asks (the crest analyser's band meter plan), designs the band
        split at four times the rate and clears everything. False, and not active, when the
        plan refuses or the memory cannot be had. */
    bool prepare (double rate, std::int32_t channelCount, std::int64_t sourceFrames) noexcept;

    /** Takes `frameCount` frames of `channelCount` channels (1..the prepared count). False,
        counting the frames as dropped, when not active, already flushed, a count is out of range
        or a channel pointer is missing. */
    bool process (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frameCount) noexcept;

    /** The first half of `process`, for a team that runs the band split on other threads: takes
        the frames as `process` does, but writes their four-times oversampled values to `work`
        (channel k from k x `stride`, four values a frame) instead of running them through the
        band split. The split's shares (`multibandShare` on `split` with `multibandTeamShares`,
        then `takeShares`) run those values after, in the order the frames came, to the bits
        `process` gives. Refused as `process` refuses, and also unless all prepared channels
        come and `stride` holds four times the frames. */
    bool oversampleInto (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frameCount, float* work,
                         std::int64_t stride) noexcept;

    /** Takes the counters every share of the band split reached and the non-finite band values
        they counted, once all of them ran the same values. */
    void takeShares (const MultibandCounters& reached, std::uint64_t failures) noexcept;

    /** Closes the section in progress: stored as the next section row while the list has room,
        else counted as dropped; the accumulators are cleared. */
    void closeSection() noexcept;

    /** Flushes the interpolators' tail so that every frame taken counts four samples, and closes
        the section in progress; once. */
    void flush() noexcept;

    /** Windows of `windowSections` sections that the stored sections make; 0 when not active. */
    std::int64_t windowCount() const noexcept;

    /** The largest peak of band index 0..4 (bands 1 to 4, then the whole signal) over the window
        of sections starting at `row`; 0 for a band or a window out of range. */
    double windowPeak (std::int64_t row, std::int32_t band) const noexcept;

    /** The mean square of band index 0..4 over the window starting at `row`: its sections'
        energy over the samples they counted; 0 for a band or a window out of range. */
    double windowMeanSquare (std::int64_t row, std::int32_t band) const noexcept;

    /** The first failure that makes the sections unusable, `noFailure` when there is none. */
    Failure failureKind() const noexcept;

private:
    // `process` when `into` is null, else `oversampleInto` once its own refusals passed.
    bool oversampleChunks (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frameCount, float* into,
                           std::int64_t stride) noexcept;
};
} // namespace vantrel::session
