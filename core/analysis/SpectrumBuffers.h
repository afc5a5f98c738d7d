#pragma once

#include <complex>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** The sliding per-channel sample window of an FFT analyser: every sample of every channel is
    pushed in, and each time a full window of 2^order frames has been collected (the first after
    N frames, then every hop frames) each channel's window is weighted by a periodic Hann window
    and turned into a one-sided power spectrum. Absent and non-finite samples are holes; a window
    of a channel that holds a hole gives an all-zero spectrum and is marked not usable. Sized once
    by `prepare`, which also has the process's shared FFT plan of the window's size made (booked
    by no memory plan); pushing and stepping allocate nothing. The record keeps no pointer to the
    plan, so that its size, which the analysers' memory plans count, stays as it was: stepping
    looks the made plan up by its size. One thread at a time. */
struct SpectrumBuffers
{
    std::int32_t order = 17;          ///< set by the owner before `prepare`: N = 2^order
    std::int32_t configuredHop = 0;   ///< set by the owner before `prepare`: 0 means N / 2

    std::uint8_t prepared = 0;
    std::uint8_t closed = 0;          ///< once set, nothing more is taken
    double sampleRate = 48000.0;
    std::int32_t channels = 0;
    std::int32_t bins = 0;            ///< N / 2 + 1
    std::int64_t windowLength = 0;    ///< N
    std::int64_t hop = 0;             ///< frames between window starts
    std::int64_t pushed = 0;          ///< frames stepped so far
    std::int64_t windowIndex = -1;    ///< the latest complete window, -1 before the first
    std::int64_t windowStart = 0;     ///< its first frame
    std::int64_t windowEnd = 0;       ///< one past its last frame
    double windowSum = 0.0;           ///< Σ w
    double windowPower = 0.0;         ///< Σ w²
    std::int64_t holesInWindow[16] {}; ///< per channel, holes among the last N samples
    std::uint8_t usable[16] {};       ///< per channel, 1 when the latest window had no hole
    std::unique_ptr<float[]> samples;          ///< channels × N, a ring per channel
    std::unique_ptr<std::uint8_t[]> holeRing;  ///< parallel to samples, 1 for a hole
    std::unique_ptr<double[]> window;          ///< N values of the periodic Hann window
    std::unique_ptr<std::complex<double>[]> work; ///< N values handed to the transform
    std::unique_ptr<double[]> power;           ///< channels × bins, the latest spectra

    /** Sizes the buffers for a rate and 1..16 channels from the spectrum footprint, fills the
        window and resets. False, and not prepared, when the footprint refuses (an order outside
        4..22, a hop outside 1..N, a negative configured hop, a rate that is not positive and
        finite) or memory cannot be had. */
    bool prepare (double rate, std::int32_t channelCount) noexcept;

    /** Fills the window with w[i] = 0.5 − 0.5 cos(2πi / N), built from one quarter period by
        symmetry with the core's cosine, and its sum and sum of squares. */
    void makeWindow() noexcept;

    /** Starts again: no frame pushed, every ring slot a hole, spectra zeroed. */
    void reset() noexcept;

    /** Puts one sample of one channel at the current frame; a sample that is absent or not
        finite is a hole. Ignored when not prepared, closed, or for a channel out of range. */
    void add (std::int32_t channel, float sample, bool present) noexcept;

    /** Closes the current frame after every channel was added; true exactly when this frame
        completed a window, once the spectra of that window are computed. */
    bool step() noexcept;

    /** The latest power spectrum of a channel (bins values); null when not prepared or the
        channel is out of range. */
    const double* spectrum (std::int32_t channel) const noexcept;
};
} // namespace vantrel::session
