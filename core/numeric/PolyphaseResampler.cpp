#include "core/numeric/PolyphaseResampler.h"

#include "core/numeric/FirKernels.h"
#include "core/numeric/FirKernelsAvx.h"
#include "core/numeric/FirPath.h"
#include "core/numeric/Kaiser.h"
#include "core/numeric/PeakScan.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// The dot products of one path, so that one body of each loop serves every path.
struct BaselineDots
{
    template <bool sharedRow>
    static void four (const float* h, const float* x, std::ptrdiff_t step, int n, float* out) noexcept
    {
        detail::fourDotProducts<sharedRow> (h, x, step, n, out);
    }
};

#if VANTREL_FIR_AVX
struct AvxDots
{
    template <bool sharedRow>
    VANTREL_TARGET_AVX static void four (const float* h, const float* x, std::ptrdiff_t step, int n, float* out) noexcept
    {
        detail::fourDotProductsAvx<sharedRow> (h, x, step, n, out);
    }
};
#endif

// The factor outputs of one frame from its window: four phases at a time, and any phases past a
// multiple of four one by one.
template <typename Dots>
inline void interpolateFrame (const float* polyphase, int factor, int rowLength, const float* window, float* frame) noexcept
{
    const auto gain = static_cast<float> (factor);
    int l = 0;
    for (; l + 4 <= factor; l += 4)
    {
        float sums[4];
        Dots::template four<false> (polyphase + l * rowLength, window, rowLength, rowLength, sums);
        for (int i = 0; i < 4; ++i)
            frame[l + i] = sums[i] * gain;
    }
    for (; l < factor; ++l)
        frame[l] = detail::dotProduct (polyphase + l * rowLength, window, rowLength) * gain;
}

// Both loops below write the inputs that fit below the write position without wrapping into the
// lower half of the doubled history ahead of the outputs that read them: a window read at once
// after a single float was stored into it waits for the store to reach the cache, where a store
// one run earlier is long there. The windows stay whole (the new inputs lie below every window
// still to be read, and the upper half keeps the older inputs the earlier windows end with until
// each output has been computed), and the history ends exactly as pushing one input at a time
// leaves it. The upper half is copied from the lower, so that an output written over its own
// input changes nothing.

// One channel's frames through the interpolator.
template <typename Dots>
inline void upsampleChannel (const float* polyphase, int factor, int rowLength, float* history, int& position, const float* in,
                             int frames, float* out) noexcept
{
    int k = 0;
    while (k < frames)
    {
        const int run = std::min (frames - k, position);
        if (run == 0)
        {
            const int p = detail::pushHistory (history, position, rowLength, in[k]);
            interpolateFrame<Dots> (polyphase, factor, rowLength, history + p, out + k * factor);
            ++k;
            continue;
        }
        for (int m = 0; m < run; ++m)
            history[position - 1 - m] = in[k + m];
        for (const int end = k + run; k < end; ++k)
        {
            --position;
            history[position + rowLength] = history[position];
            interpolateFrame<Dots> (polyphase, factor, rowLength, history + position, out + k * factor);
        }
    }
}

// One channel's outputs through the decimator: four at a time sharing the prototype's loads, one
// by one where the history wraps or fewer than four are left.
template <typename Dots>
inline void downsampleChannel (const float* prototype, int factor, int paddedTaps, float* history, int& position, const float* in,
                               int outputFrames, float* out) noexcept
{
    const int group = 4 * factor;
    int j = 0;
    while (j < outputFrames)
    {
        const int quads = std::min (outputFrames - j, position / factor) / 4;
        if (quads == 0)
        {
            int p = position;
            for (int m = 0; m < factor; ++m)
                p = detail::pushHistory (history, position, paddedTaps, in[j * factor + m]);
            out[j] = detail::dotProduct (prototype, history + p, paddedTaps);
            ++j;
            continue;
        }
        const float* samples = in + j * factor;
        for (int m = 0; m < quads * group; ++m)
            history[position - 1 - m] = samples[m];
        for (int q = 0; q < quads; ++q, j += 4)
        {
            Dots::template four<true> (prototype, history + position - factor, -factor, paddedTaps, out + j);
            position -= group;
            for (int m = position; m < position + group; ++m)
                history[m + paddedTaps] = history[m];
        }
    }
}

// Each path's loops are flattened: the loop and its dot products are inlined into one function,
// which lets the AVX path take its kernel inline (the loop's own body is compiled for the
// baseline, into which an AVX function cannot be inlined) and keeps the baseline's calls out of
// its inner loop.
__attribute__ ((flatten)) void upsampleChannelBaseline (const float* polyphase, int factor, int rowLength, float* history, int& position,
                                                        const float* in, int frames, float* out) noexcept
{
    upsampleChannel<BaselineDots> (polyphase, factor, rowLength, history, position, in, frames, out);
}

__attribute__ ((flatten)) void downsampleChannelBaseline (const float* prototype, int factor, int paddedTaps, float* history, int& position,
                                                          const float* in, int outputFrames, float* out) noexcept
{
    downsampleChannel<BaselineDots> (prototype, factor, paddedTaps, history, position, in, outputFrames, out);
}

#if VANTREL_FIR_AVX
__attribute__ ((flatten)) VANTREL_TARGET_AVX void upsampleChannelAvx (const float* polyphase, int factor, int rowLength, float* history,
                                                                      int& position, const float* in, int frames, float* out) noexcept
{
    upsampleChannel<AvxDots> (polyphase, factor, rowLength, history, position, in, frames, out);
}

__attribute__ ((flatten)) VANTREL_TARGET_AVX void downsampleChannelAvx (const float* prototype, int factor, int paddedTaps, float* history,
                                                                        int& position, const float* in, int outputFrames, float* out) noexcept
{
    downsampleChannel<AvxDots> (prototype, factor, paddedTaps, history, position, in, outputFrames, out);
}
#endif
} // namespace

bool PolyphaseResampler::prepare (int newFactor, int newTapsPerPhase, int newChannels, double newCutoff)
{
    clear();
    if (newFactor < 2 || newFactor > 64 || newTapsPerPhase < 4 || newTapsPerPhase > 1024
        || newChannels < 1 || newChannels > 16 || ! (newCutoff >= 0.5 && newCutoff <= 1.0))
        return false;

    factor = newFactor;
    tapsPerPhase = newTapsPerPhase;
    totalTaps = factor * tapsPerPhase;
    channels = newChannels;
    cutoff = newCutoff;
    rowLength = detail::roundUpTo4 (tapsPerPhase);
    paddedTaps = detail::roundUpTo4 (totalTaps);
    design();
    upHistories.assign (static_cast<size_t> (channels) * 2 * static_cast<size_t> (rowLength), 0.0f);
    downHistories.assign (static_cast<size_t> (channels) * 2 * static_cast<size_t> (paddedTaps), 0.0f);
    upPositions.assign (static_cast<size_t> (channels), 0);
    downPositions.assign (static_cast<size_t> (channels), 0);
    return true;
}

void PolyphaseResampler::design()
{
    prototype.assign (static_cast<size_t> (paddedTaps), 0.0f);
    const double i0Beta = besselI0 (9.0);
    const int L = factor;
    const int N = totalTaps;

    // The cut-off in cycles per oversampled sample.
    const double fc = (0.5 / static_cast<double> (L)) * cutoff;
    const double omega = fc * 6.283185307179586;
    const double centre = static_cast<double> (N - 1) * 0.5;
    double total = 0.0;
    for (int i = 0; i < N; ++i)
    {
        const double t = static_cast<double> (i) - centre;
        double h;
        if (std::fabs (t) < 1e-9)
            h = fc + fc;
        else
            h = portableSin (omega * t) / (t * 3.141592653589793);
        const double u = static_cast<double> (2 * i - N + 1) / static_cast<double> (N - 1);
        const double w2 = std::max (1.0 - u * u, 0.0);
        const double r = std::sqrt (w2);
        const double window = besselI0 (r * 9.0) / i0Beta;
        const double tap = window * h;
        prototype[static_cast<size_t> (i)] = static_cast<float> (tap);
        total += tap;
    }

    const auto norm = static_cast<float> (1.0 / total);
    for (auto& tap : prototype)
        tap = tap * norm;

    polyphase.assign (static_cast<size_t> (L) * static_cast<size_t> (rowLength), 0.0f);
    for (int l = 0; l < L; ++l)
        for (int j = 0; j < tapsPerPhase; ++j)
            polyphase[static_cast<size_t> (l * rowLength + j)] = prototype[static_cast<size_t> (l + j * L)];
}

int PolyphaseResampler::upsample (const float* const* input, int channelCount, int frames, float* const* output) noexcept
{
    const int used = std::min (channelCount, channels);
    [[maybe_unused]] const bool avx = detail::firPath() == detail::FirPath::avx;
    for (int c = 0; c < used; ++c)
    {
        float* history = upHistories.data() + static_cast<size_t> (c) * 2 * static_cast<size_t> (rowLength);
        int& position = upPositions[static_cast<size_t> (c)];
#if VANTREL_FIR_AVX
        if (avx)
        {
            upsampleChannelAvx (polyphase.data(), factor, rowLength, history, position, input[c], frames, output[c]);
            continue;
        }
#endif
        upsampleChannelBaseline (polyphase.data(), factor, rowLength, history, position, input[c], frames, output[c]);
    }
    return frames;
}

void PolyphaseResampler::pushOnly (int c, const float* input, int frames) noexcept
{
    if (c < 0 || c >= channels || frames < 1)
        return;
    float* history = upHistories.data() + static_cast<size_t> (c) * 2 * static_cast<size_t> (rowLength);
    int& position = upPositions[static_cast<size_t> (c)];
    const int n = rowLength;
    if (frames < n)
    {
        for (int k = 0; k < frames; ++k)
            detail::pushHistory (history, position, n, input[k]);
        return;
    }
    // The history ends as the newest n inputs, newest first from the write position that n
    // pushes or more would leave; both halves of the doubled history hold the same n values.
    const int p = ((position - frames) % n + n) % n;
    for (int k = 0; k < n; ++k)
        history[p + k] = input[frames - 1 - k];
    std::copy (history + n, history + n + p, history);
    std::copy (history + p, history + n, history + n + p);
    position = p;
}

float PolyphaseResampler::recentPeak (int c) const noexcept
{
    if (c < 0 || c >= channels)
        return 0.0f;
    const float* history = upHistories.data() + static_cast<size_t> (c) * 2 * static_cast<size_t> (rowLength);
    return largestMagnitude (history + upPositions[static_cast<size_t> (c)], rowLength);
}

double PolyphaseResampler::largestPhaseGain() const noexcept
{
    double largest = 0.0;
    for (int l = 0; l < factor; ++l)
    {
        double sum = 0.0;
        for (int j = 0; j < rowLength; ++j)
            sum += std::fabs (static_cast<double> (polyphase[static_cast<size_t> (l * rowLength + j)]));
        largest = std::max (largest, sum);
    }
    return largest * static_cast<double> (factor);
}

void PolyphaseResampler::downsample (const float* const* input, int channelCount, int outputFrames, float* const* output) noexcept
{
    const int used = std::min (channelCount, channels);
    [[maybe_unused]] const bool avx = detail::firPath() == detail::FirPath::avx;
    for (int c = 0; c < used; ++c)
    {
        float* history = downHistories.data() + static_cast<size_t> (c) * 2 * static_cast<size_t> (paddedTaps);
        int& position = downPositions[static_cast<size_t> (c)];
#if VANTREL_FIR_AVX
        if (avx)
        {
            downsampleChannelAvx (prototype.data(), factor, paddedTaps, history, position, input[c], outputFrames, output[c]);
            continue;
        }
#endif
        downsampleChannelBaseline (prototype.data(), factor, paddedTaps, history, position, input[c], outputFrames, output[c]);
    }
}

void PolyphaseResampler::reset() noexcept
{
    std::fill (upHistories.begin(), upHistories.end(), 0.0f);
    std::fill (downHistories.begin(), downHistories.end(), 0.0f);
    std::fill (upPositions.begin(), upPositions.end(), 0);
    std::fill (downPositions.begin(), downPositions.end(), 0);
}

void PolyphaseResampler::clear()
{
    factor = tapsPerPhase = totalTaps = channels = rowLength = paddedTaps = 0;
    cutoff = antiAlias;
    prototype = {};
    polyphase = {};
    upHistories = {};
    downHistories = {};
    upPositions = {};
    downPositions = {};
}
} // namespace vantrel::session
