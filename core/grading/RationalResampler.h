#pragma once

#include "core/grading/ResampleRatio.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** Brings 1 or 2 channels of float samples to 48000 Hz by a `ResampleRatio`: upsampling by `up`,
    a Blackman-windowed sinc low-pass cut at 0.45 of the lower rate, and downsampling by `down`,
    computed as `up` polyphase branches of `tapsPerPhase` taps.

    The output is aligned in time with the input: the filter's delay, `skip` output samples, is
    dropped at the start, and silence fed after the input's end (no input pointers) delivers the
    samples the filter still holds. Every output costs `tapsPerPhase` multiply-adds per channel.
    The filter is designed with the core's portable sines and cosines, so its outputs are the same
    bits on every machine.

    All memory is allocated by `prepare`; `process` and `reset` allocate nothing. One thread at a
    time. */
struct RationalResampler
{
    RationalResampler() = default;
    RationalResampler (RationalResampler&&) noexcept = default;
    RationalResampler& operator= (RationalResampler&&) noexcept = default;
    RationalResampler (const RationalResampler&) = delete;
    RationalResampler& operator= (const RationalResampler&) = delete;

    /** Designs the filter of `newRatio` for `channelCount` channels and clears the history. False,
        and not prepared, when the ratio is not valid or its fields do not fit together (factors
        1..4096, `totalTaps` = `up` × `tapsPerPhase` of at most 2^22), for a channel count other
        than 1 or 2, or when the memory cannot be had. */
    bool prepare (const ResampleRatio& newRatio, std::int32_t channelCount) noexcept;

    /** Takes `frames` input frames of every channel (silence when `input` is null) and writes the
        48 kHz samples that fall on them, at most `most` (and at most 2^31 − 1) per channel, from
        the start of each `output` channel. Samples beyond `most` are dropped, not kept for the next
        call. Returns the samples written per channel; 0, taking nothing, when not prepared, for a
        negative `frames`, a missing input channel or, when `most` > 0, a missing output. A call
        of n frames writes at most `up` × n / `down` + 1 samples. */
    std::int32_t process (const float* const* input, std::int32_t frames, float* const* output,
                          std::int64_t most) noexcept;

    /** Starts again as after `prepare`: clears the history, the ring position and both counters;
        the filter stays. */
    void reset() noexcept;

    /** Starts again as a resampler that has taken `inputFrame` frames, its history silent: once
        it has been fed `tapsPerPhase` − 1 of the frames before the one it stands at, its outputs
        are the bits of a resampler fed every frame from the first, since an output reads only
        the newest `tapsPerPhase` inputs. So a long source resamples in segments at once. */
    void startAt (std::int64_t inputFrame) noexcept;

    /** True once `prepare` succeeded. */
    bool isPrepared() const noexcept { return channels > 0; }

    ResampleRatio ratio;                      ///< as prepared
    std::int32_t channels = 0;                ///< 1 or 2, 0 when not prepared
    std::int32_t skip = 0;                    ///< output samples of the filter's delay, dropped at the start
    std::unique_ptr<double[]> coefficients;   ///< `totalTaps`: branch p holds taps p, p + up, p + 2 up, …
    std::unique_ptr<double[]> history;        ///< per channel a doubled ring of 2 × `tapsPerPhase` inputs
    std::int32_t pos = 0;                     ///< ring position, 0 ≤ pos < `tapsPerPhase`
    std::int64_t inputCount = 0;              ///< input frames taken since the last reset
    std::int64_t outputIndex = 0;             ///< output samples passed since the last reset, dropped ones included

private:
    // The prototype low-pass of `totalTaps` taps, stored by branch.
    void design() noexcept;
};
} // namespace vantrel::session
