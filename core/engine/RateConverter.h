#pragma once

#include "core/chain/ProgressReporter.h"
#include "core/numeric/GrowBuffer.h"
#include "core/numeric/ResamplerPlan.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** A whole signal a converter was started on: where it reads and writes and how far it is. */
struct ConverterRun
{
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr;
    std::int64_t frames = 0;         ///< input frames
    std::int64_t outputFrames = 0;   ///< the converted length written to the outputs
    std::int64_t consumed = 0;       ///< input frames fed so far: what the engine's progress reads
    std::int64_t produced = 0;       ///< output frames made so far, the skipped ones included
    std::int64_t skip = 0;           ///< leading output frames dropped: the cascade's delay
    std::uint8_t running = 0;
    std::uint8_t done = 0;
};

/** The engine's sample-rate converter: up to three integer-ratio polyphase stages (up by L,
    down by M) of Kaiser-windowed sinc filters, planned for a source rate, a target rate, a
    channel count and a block, with a 20 kHz passband at 44.1 kHz and 146 dB of stopband
    attenuation. Every table and buffer is sized by `prepare`; `process` and `run` allocate
    nothing. Coefficients and histories are doubles, the samples it takes and gives floats. */
struct RateConverter
{
    ResamplerPlan plan;
    std::uint8_t prepared = 0;       ///< `build` succeeded
    std::uint8_t failed = 0;         ///< the block step met an internal failure; `reset` clears it
    std::int32_t maxChannels = 0;
    std::int32_t chunk = 0;          ///< the most input frames one `run` takes
    std::int32_t minBlock = 0;       ///< the plan's smallest workable input block
    std::int32_t channelsInUse = 0;
    std::array<std::int32_t, 3> phase {};    ///< per stage: 0..up - 1
    std::array<std::int32_t, 3> needed {};   ///< per stage: inputs still to take before the next output
    std::array<std::int32_t, 3> ringPos {};  ///< per stage: 0..paddedTaps - 1, shared by the channels
    std::vector<std::vector<double>> tables;     ///< per stage: up rows of paddedTaps coefficients
    std::vector<std::vector<double>> histories;  ///< per stage and channel: a doubled ring of 2 × paddedTaps
    std::vector<std::vector<double>> work;       ///< per stage and channel: the stage's outputs of one chunk
    std::vector<std::vector<double>> inputs;     ///< per channel: one chunk widened to doubles
    std::vector<std::int32_t> stageFrames;       ///< per stage: the most outputs of one chunk
    GrowBuffer<float> output;        ///< channels × maxOut: one block's output
    GrowBuffer<float> stagingA;      ///< block × channels: one cleaned input block
    GrowBuffer<float> stagingB;      ///< block × channels, kept silent: the flush after the input
    std::uint64_t outPos = 0;
    double sourceRate = 0.0;
    double targetRate = 0.0;
    std::int32_t channels = 0;
    std::int32_t block = 0;
    std::int32_t maxOut = 0;         ///< the most output frames of one block of input
    std::uint8_t ready = 0;          ///< `prepare` succeeded
    ConverterRun conversion;

    /** Plans, designs and sizes the converter from sourceRate to targetRate for 1..16 channels
        and blocks of `block` frames, with the sizes the plan builder budgeted it by. False, with
        ready 0, when the rates cannot be planned or a block would give too many frames. */
    bool prepare (double sourceRate, double targetRate, std::int32_t channels, std::int32_t block);

    /** Plans the stages of `design`, designs their tables and sizes the histories, work and
        input buffers, then resets. False, with prepared 0, when the stages cannot be planned. */
    bool build (const ResamplerRequest& design, std::int32_t channels, std::int32_t block);

    /** Clears every history and returns the stages to their start: phase 0, one input needed,
        ring position 0; clears the failure and the channels in use. */
    void reset() noexcept;

    /** Binds a whole-signal conversion of `frames` input frames into exactly `outputFrames`
        (the converted length of `resampledFrames`), dropping the cascade's delay from the front,
        and starts the reporter's phase when one is given. False, with nothing running, for a
        converter that is not ready, another channel count, a length that is not the converted
        one, overlapping or missing channels, or a reporter that stops at once. */
    bool start (const float* const* inputs, std::int32_t channels, std::int64_t frames, float* const* outputs,
                std::int64_t outputFrames, ProgressReporter* reporter) noexcept;

    /** Converts `frames` input frames of `channelCount` channels, writing the frames produced to
        `written`. With no channels it only advances the stages as that input would. False, with
        written 0 and nothing changed, for negative counts, a converter that is not prepared or
        has failed, too many channels, a missing channel or a capacity below `outputBound`. */
    bool process (const float* const* input, std::int32_t channelCount, std::int64_t frames, float* const* output,
                  std::int64_t capacity, std::int64_t& written) noexcept;

    /** The most output frames `process` can give for `frames` input frames; 0 when not prepared
        or for negative frames. */
    std::int64_t outputBound (std::int64_t frames) const noexcept;

    /** Filters one chunk of `frames` frames from the widened input buffers through the stages,
        writing the last stage's outputs as floats from `offset` on; returns the frames produced
        per channel. The stage states carry over to the next chunk. */
    std::int32_t run (std::int32_t channelCount, std::int32_t frames, float* const* outputs, std::int64_t offset) noexcept;

    /** Clears the histories of the channels from `from` up to the channels in use, which become
        `from`; returns the channels in use before. */
    std::int32_t dropChannels (std::int32_t from) noexcept;
};

/** Whether `channels` output ranges of b floats overlap neither each other nor any of the input
    ranges of a floats; false for a missing table or channel, true for no channels. */
bool pointersDisjoint (const float* const* inputs, const float* const* outputs, std::int32_t channels, std::int64_t a,
                       std::int64_t b) noexcept;
} // namespace vantrel::session
