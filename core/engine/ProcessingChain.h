#pragma once

#include "core/chain/ChainLayout.h"
#include "core/chain/StageSettings.h"
#include "core/engine/BandBank.h"
#include "core/engine/BiquadSection.h"
#include "core/engine/BypassCrossfade.h"
#include "core/engine/ChainDelayLine.h"
#include "core/engine/Dither.h"
#include "core/engine/GainRamp.h"
#include "core/engine/GlueCompressor.h"
#include "core/engine/GrTraceStats.h"
#include "core/engine/MonoBassStage.h"
#include "core/engine/PeakCutStage.h"
#include "core/engine/SaturationHistogram.h"
#include "core/engine/TraceTaps.h"
#include "core/engine/WaveShaper.h"
#include "core/measure/PeakLimiter.h"
#include "core/numeric/GrowBuffer.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
struct LimiterWaves;
class WorkerTeam;

/** The glue key's high-pass on one channel: a second-order section with its two states. */
struct KeyHighPass
{
    BiquadSection section;
    std::array<float, 2> states {};
};

/** The stage bypass flags in the order the chain keeps its changed flags. */
enum class ChainStage : std::uint8_t { bands = 0, monoBass = 1, glue = 2, saturation = 3, limiter = 4, dither = 5 };

/** The chain state of a master: the stage parameters it renders with and the records of its
    stages. A new record holds the defaults `chainStateDefaults` writes and is not prepared;
    `prepareChain` sizes it for a rate, a channel count and a layout, after which processing
    allocates nothing. */
struct ProcessingChain
{
    double sampleRate = 48000.0;
    StageSettings stages;           ///< the parameters the stages run with (applied by `updateStages`)
    StageSettings targetStages;     ///< the parameters to apply next (pending)
    WaveShaper shaper;
    PeakLimiter limiter;
    Dither dither;

    std::int32_t channels = 0;
    std::int32_t block = 0;                     ///< the layout's block
    std::int32_t latency = 0;                   ///< frames from input to output, one block more than the stages
    std::uint8_t prepared = 0;
    std::uint8_t settingsApplied = 0;           ///< the pending settings are to be applied before the next block
    std::uint8_t appliedOnce = 0;               ///< the update ran since the last preparation or roll
    std::uint8_t bandsActive = 0;               ///< some band runs dynamics
    std::int32_t limiterFactor = 1;             ///< 1 without a limiter, its factor when prepared, 0 when it did not prepare
    GrTraceStats* traceStatistics = nullptr;    ///< attached by the engine, not owned
    std::int64_t framesThisPass = 0;
    std::int64_t framesLastPass = 0;
    std::uint8_t lastPassRan = 0;               ///< the previous pass processed frames
    ChainLayout layout;                         ///< as prepared
    std::array<std::uint8_t, 6> changed {};     ///< per `ChainStage`: its bypass flag changed
    GainRamp inputGainRamp;
    GainRamp secondGainRamp;
    GainRamp glueMixRamp;                       ///< the share of the compressed signal
    std::int32_t thirtyMs = 0;                  ///< the gain ramps' length
    BypassCrossfade saturationFade;
    BypassCrossfade limiterFade;
    std::int32_t tenMs = 1;                     ///< the crossfades' length
    std::int32_t saturationWindow = 1;          ///< frames a put-back saturation waits before fading in
    std::int32_t limiterWindow = 1;             ///< the same for the limiter
    std::uint8_t switchAtOnce = 0;              ///< stage switches land without a crossfade in the next block
    std::uint8_t rampsAtOnce = 0;               ///< gain targets are taken at once instead of ramping
    std::int32_t position = 0;                  ///< frames waiting in the main buffer, 0 .. block - 1; emptied by a roll
    std::uint8_t error = 0;                     ///< a stage failed in the current call of `process`
    std::uint64_t nonFiniteCount = 0;           ///< input samples that were NaN or infinite, made 0 by the clean-up
    std::uint8_t replayCache = 0;               ///< this pass replays its pre-limiter signal from the cache
    std::array<const float*, 16> cacheChannels {}; ///< the cached pre-limiter signal, one array per channel (not owned)
    std::int64_t cacheFrames = 0;               ///< frames held in the cache
    std::int64_t cacheReadPos = 0;              ///< next frame to replay
    std::array<const float*, 16> stagedChannels {}; ///< a capture waiting for the next roll (not owned)
    std::int64_t stagedFrames = 0;
    /** Where `feedPreLimiter` hands each finished block: (context, the block's channels, channel
        count, frames); false from it marks the call failed. */
    using BlockSink = bool (*) (void* context, const float* const* blockChannels, int channelCount, int frames);
    BlockSink blockSink = nullptr;              ///< null: the blocks go nowhere
    void* sinkContext = nullptr;
    std::uint8_t feedGlue = 0;                  ///< the pre-limiter feed runs the glue too
    TraceTaps* traceTaps = nullptr;             ///< the pass's trace buffers during `processWithTraces`, else null
    SaturationHistogram saturationHistogram;
    GrowBuffer<float> mainBuffer;               ///< channels x block
    GrowBuffer<float> hpfBuffer;                ///< the filtered key, channels x block when the key high-pass runs
    MonoBassStage monoBass;
    GlueCompressor glue;
    GlueSettings glueSettings;                  ///< as last configured
    LimiterSettings limiterSettings;            ///< as the limiter was last configured
    ChainDelayLine glueDelay;                   ///< the dry input beside each stage, aligned with its output
    ChainDelayLine saturationDelay;
    ChainDelayLine limiterDelay;
    PeakCutStage peakCut;
    std::int32_t glueLatency = 0;
    std::int32_t saturationLatency = 0;
    std::int32_t limiterLatency = 0;            ///< look-ahead and oversampler
    std::int32_t peakCutLatency = 0;
    std::array<KeyHighPass, 16> hpf {};
    std::unique_ptr<BandBank> bandBank;         ///< the 24 equaliser bands; null when the layout has no bands

    /** Closes a pass: the frame count becomes the last pass's, the buffers are
        cleared, the limiter and its delay restart, the dither is seeded again, the ramps settle
        and both crossfades return to on. When the pass processed no frames (a fresh chain) the
        stages before the limiter restart too, the band bank among them. A staged pre-limiter
        capture becomes the cache the next pass replays. The next update applies every setting
        at once. */
    void rollPassTotals() noexcept;

    /** Takes the pending settings over and pushes what changed into the stages the layout runs:
        gains ramp over 30 ms (or jump right after a preparation or roll), the 24 bands take their
        settings (gliding on their own 64-frame grid) and mark whether any runs dynamics, the glue is bypassed by
        neutral settings, the peak cut and the limiter take their ceilings, the dither is seeded
        again on a new seed. Never fails and never allocates. */
    void updateStages() noexcept;

    /** Blends the glue's dry copy (the glue delay's rows) into the chain's block of compressed
        channels by the glue mix ramp: a settled share of exactly 1 leaves the block, exactly 0
        copies the dry copy. */
    void mixGlue (float* const* blockChannels) noexcept;

    /** Runs `frames` frames of `channelCount` channels through the whole chain in place: they
        change places with the block buffer, so each frame returns processed exactly one block
        later (the chain's latency counts that block), and a block runs whenever the buffer is
        full; frames short of a block wait for the next call. False, changing nothing, for
        negative counts, an unprepared chain, a missing channel table or channel, or another
        channel count than prepared; true at once for 0 frames. False after taking every frame
        when a stage failed in this call. */
    bool process (float* const* channels, int channelCount, int frames) noexcept;

    /** `process` with the limiter's work shared by the members of `team`, to the same bits: the
        blocks of a call go through the stages before the limiter in order, a wave of them at a
        time into the room of `waves`, which its members then limit at once, going on from the
        chain's own limiter; the dither and the hand-back follow in order. A block that applies
        settings or finds the limiter switching runs as `process` runs it, and so does every block
        while trace buffers or trace statistics are attached, without a team of two or more, or
        with room not prepared for this chain's limiter. Refuses what `process` refuses. */
    bool processOnTeam (float* const* channels, int channelCount, int frames, LimiterWaves& waves, WorkerTeam* team) noexcept;

    /** True when `processOnTeam` can limit this chain's blocks on `team` through `waves`: a team
        of two or more, no trace buffers or statistics attached, the limiter in the layout and
        prepared, and room prepared for its shape. */
    bool wavesServe (const LimiterWaves& waves, const WorkerTeam* team) const noexcept;

    /** True when the next blocks can go in a wave: no block under way, no settings waiting and
        the limiter plainly on. */
    bool readyForWave() const noexcept;

    /** The first half of a wave of `blocks` whole blocks of `io` (the chain `readyForWave`): the
        stages before the limiter, block after block, into held wave `wave` of `waves`; `io` is
        read only. `limitStagedWave` follows with the same blocks before anything else runs. A
        wave the room does not hold, or more blocks than it holds, stage nothing and set `error`. */
    void stageWave (const float* const* io, std::int64_t blocks, LimiterWaves& waves, int wave = 0) noexcept;

    /** The second half: the staged wave limited on `team` into `io`, the dither, and each block
        handed back a block later, as `process` would have. False when a stage failed, or, touching
        nothing, for a wave the room does not hold. */
    bool limitStagedWave (float* const* io, std::int64_t blocks, LimiterWaves& waves, WorkerTeam* team, int wave = 0) noexcept;

    /** `process` with the pass's trace buffers: each block the chain runs writes its traces at the
        taps' positions and advances them (frames, oversampled frames, blocks), which start from
        0 in every call. False, changing nothing but those counters, for the refusals of
        `process`, a frame trace shorter than the frames of the blocks that will complete, a
        limiter trace shorter than those frames at the limiter's rate, a band trace with fewer
        blocks, or glue, saturation or band traces asked of a pass that replays its cache. Taps
        without a buffer are dropped. */
    bool processWithTraces (float* const* channels, int channelCount, int frames, TraceTaps& taps) noexcept;

    /** Runs `frames` frames (zeros for a null channel table) through the stages before the
        limiter only, and the glue with `feedGlue`, handing every finished block to the block
        sink; frames short of a block wait for the next call. False, changing nothing, for the
        refusals of `process`, a null channel in a given table, or while the pass replays a
        cache; true at once for 0 frames; false after taking every frame when a stage or the
        sink failed in this call. */
    bool feedPreLimiter (const float* const* channels, int channelCount, int frames) noexcept;

    /** One block of the main buffer through the chain in place: the pending settings first, then
        the stages before the limiter, the glue, the saturation, the output gain, the limiter with
        its bypass switch and the dither. A stage that fails sets `error`; the rest still run. */
    void processBlock() noexcept;

    /** Clean-up (non-finite samples become 0 and are counted, all held to ±1e6), the input gain,
        the bands, the stereo stage and the peak cut over one block of the chain's channels. */
    void preLimiterStages (float* const* blockChannels) noexcept;

    /** What reaches the output gain of one block: the replayed pre-limiter cache, or the stages
        before the limiter, the glue and the saturation, their traces into the pass's taps when
        they are attached. */
    void stagesBeforeOutputGain (float* const* blockChannels) noexcept;

    /** The glue over one block: its dry copy, the key high-pass, the compressor and the parallel
        mix. `trace`, when given, takes the glue's gain in dB per frame (zeros while it is off). */
    void glueStage (float* const* blockChannels, float* trace) noexcept;

    /** The saturation over one block with its bypass switch. `trace`, when given, takes the
        reduction per frame while the stage runs on, zeros otherwise. */
    void saturationStage (float* const* blockChannels, float* trace) noexcept;

    /** The limiter over one block with its bypass switch; the delayed dry signal while it is off. */
    void limiterStage (float* const* blockChannels) noexcept;

    /** The next `block` frames of the pre-limiter cache into the block; a cache that runs short
        gives zeros and sets `error`. */
    void replayBlock (float* const* blockChannels) noexcept;

    /** Stages an earlier pass's pre-limiter capture (one array per chain channel, `frames` long)
        for the next pass: the next roll makes that pass replay it instead of running the stages
        before the limiter. Null arrays or 0 frames clear the staging. The arrays stay the
        caller's and must outlive the pass. */
    void stagePreLimiterCache (const float* const* capture, std::int64_t frames) noexcept;

    /** Records a block the saturation ran on in state on: its delayed input (the saturation
        delay's rows) against its output. The trace, when given, receives a value per frame. */
    void recordSaturationBlock (const float* const* output, float* trace) noexcept;

    /** The saturation's gain for small signals under the applied settings; 1 when it is off. */
    double saturationLinearGain() const noexcept;

    /** How hard the saturation works on the top `fraction` of the recorded blocks. False, with
        the reading's defaults, when it is off or the histogram cannot answer. */
    bool saturationReading (double fraction, SaturationReading& reading) const noexcept;

    /** What a candidate saturation setting would change on the top `fraction` of the recorded
        blocks. False, writing nothing, when it is off or the histogram cannot answer. */
    bool estimateSaturationChange (double fraction, const SaturationBlock& candidate, double& reductionDb, double& medianChangeDb,
                                   double& topChangeDb) const noexcept;
};

/** Prepares a chain for a rate, a channel count and a layout: plans it with the chain footprint,
    sizes and prepares every stage the layout switches on (the band bank is made when the layout
    has bands and released when it has none), computes the latency, applies the pending settings
    and rolls. False, with the chain not prepared, when the plan refuses or a
    stage cannot be prepared. */
bool prepareChain (ProcessingChain& chain, double rate, int channels, const ChainLayout& layout) noexcept;

/** Fills a chain state in place with its defaults: whatever it held is released first. */
void chainStateDefaults (ProcessingChain& chain) noexcept;
} // namespace vantrel::session
