/*
 * Holds the last N samples of each channel in a ring and turns them into power spectra at every
 * hop. `prepare` must succeed first; after that, each frame takes one `add` per channel followed
 * by one `step`. `add` writes into the slot that `pushed` names and keeps a running count of
 * holes, and `step` advances `pushed`, so all channels share one write position. When a window is
 * complete, `step` unrolls each ring into `work`, transforms it and leaves the result in `power`,
 * where `spectrum` points.
 */
#include "core/analysis/SpectrumBuffers.h"

#include "core/numeric/FftPlan.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/ZeroedArray.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cstring>

namespace vantrel::session
{
namespace
{
// Infinities and NaNs are the floats whose exponent bits are all ones, so a mask decides it
// without floating-point comparison: 1.0f is 0x3f800000 and passes, infinity is 0x7f800000 and
// fails.
bool isFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}
} // namespace

bool SpectrumBuffers::prepare (double rate, std::int32_t channelCount) noexcept
{
    // Cleared first, so that every early return leaves an object that `add`, `step` and `spectrum`
    // turn away.
    prepared = 0;
    const SpectrumFootprint f = planSpectrumFootprint (rate, channelCount, SpectrumSettings { order, configuredHop });
    if (! f.ok)
        return false;

    windowLength = std::int64_t { 1 } << order;
    sampleRate = rate;
    channels = channelCount;
    // With order 17 and no configured hop, N is 131072, the hop 65536 and `bins` 65537.
    hop = configuredHop == 0 ? windowLength / 2 : configuredHop;
    bins = static_cast<std::int32_t> (windowLength / 2 + 1);

    if (! allocateZeroed (samples, f.samples) || ! allocateZeroed (holeRing, f.holes) || ! allocateZeroed (window, f.windowValues)
        || ! allocateZeroed (work, f.workValues) || ! allocateZeroed (power, f.spectrumValues))
    {
        samples.reset();
        holeRing.reset();
        window.reset();
        work.reset();
        power.reset();
        channels = 0;
        return false;
    }

    makeWindow();
    // Made here so that stepping finds it; a plan that cannot be had leaves the plain
    // transform, which gives the same bits.
    fftPlanFor (static_cast<std::size_t> (windowLength));
    // Must be set before `reset`, which leaves the rings alone while unprepared; the hole ring
    // would then stay all zero, as if it were full of good samples.
    prepared = 1;
    reset();
    return true;
}

void SpectrumBuffers::makeWindow() noexcept
{
    const std::int64_t n = windowLength;
    if (window == nullptr || n < 4)
        return;
    constexpr double twoPi = 6.283185307179586;
    const std::int64_t half = n / 2;
    // Each i fills four places that share one cosine: for N = 16, i = 1 gives 1, 15, 7 and 9.
    // Mirrored values are therefore bit for bit equal, and i = 0 sets exactly the ends of the half
    // period, 0 and 8.
    for (std::int64_t i = 0; i <= n / 4; ++i)
    {
        const double c = portableCos (static_cast<double> (i) * twoPi / static_cast<double> (n));
        window[i] = 0.5 - 0.5 * c;
        if (i > 0)
            window[n - i] = 0.5 - 0.5 * c;
        window[half - i] = 0.5 + 0.5 * c;
        if (half + i < n)
            window[half + i] = 0.5 + 0.5 * c;
    }
    double sum = 0.0;
    double squares = 0.0;
    for (std::int64_t i = 0; i < n; ++i)
    {
        sum += window[i];
        squares += window[i] * window[i];
    }
    windowSum = sum;
    windowPower = squares;
}

void SpectrumBuffers::reset() noexcept
{
    pushed = 0;
    windowIndex = -1;
    windowStart = 0;
    windowEnd = 0;
    closed = 0;
    std::fill (std::begin (holesInWindow), std::end (holesInWindow), std::int64_t { 0 });
    std::fill (std::begin (usable), std::end (usable), std::uint8_t { 0 });
    if (prepared == 0)
        return;
    const auto ring = static_cast<std::size_t> (channels) * static_cast<std::size_t> (windowLength);
    std::fill (samples.get(), samples.get() + ring, 0.0f);
    // The ring of ones and the count of N per channel belong together: `add` only adjusts the
    // count by the slot it replaces, so a mismatch here would never be corrected.
    std::fill (holeRing.get(), holeRing.get() + ring, std::uint8_t { 1 });
    std::fill (power.get(), power.get() + static_cast<std::size_t> (channels) * static_cast<std::size_t> (bins), 0.0);
    for (std::int32_t c = 0; c < channels; ++c)
        holesInWindow[c] = windowLength;
}

void SpectrumBuffers::add (std::int32_t channel, float sample, bool present) noexcept
{
    if (prepared == 0 || closed != 0 || channel < 0 || channel >= channels)
        return;
    const std::uint8_t hole = (present && isFinite (sample)) ? 0 : 1;
    const std::int64_t position = pushed % windowLength + windowLength * channel;
    // The count loses the sample that is N frames old and gains the new one: with N = 16, a fresh
    // channel goes from 16 to 15 on its first good sample and reaches 0 after sixteen. A channel
    // left out of a frame would keep its old slot, so each needs its `add` before `step`.
    holesInWindow[channel] = holesInWindow[channel] - holeRing[position] + hole;
    holeRing[position] = hole;
    samples[position] = hole != 0 ? 0.0f : sample;
}

bool SpectrumBuffers::step() noexcept
{
    if (prepared == 0 || closed != 0)
        return false;
    ++pushed;
    const std::int64_t n = windowLength;
    // With N = 16 and a hop of 8, windows complete at 16, 24 and 32 frames, with indices 0, 1 and
    // 2.
    if (pushed < n || (pushed - n) % hop != 0)
        return false;

    windowStart = pushed - n;
    windowIndex = (pushed - n) / hop;
    windowEnd = pushed;
    // After the increment this slot is the next to be overwritten, so it holds the window's first
    // frame: at 24 frames and N = 16 it is slot 8, holding frame 8.
    const std::int64_t oldest = pushed % n;
    const double scale = static_cast<double> (n) * windowPower;
    const FftPlan* plan = fftPlanMade (static_cast<std::size_t> (n));
    for (std::int32_t c = 0; c < channels; ++c)
    {
        double* out = power.get() + static_cast<std::int64_t> (bins) * c;
        if (holesInWindow[c] >= 1)
        {
            // A window with a hole still counts as completed, so callers must look at `usable` per
            // channel and not only at the result of `step`.
            usable[c] = 0;
            std::fill (out, out + bins, 0.0);
            continue;
        }
        usable[c] = 1;
        const float* ring = samples.get() + n * c;
        for (std::int64_t j = 0; j < n; ++j)
            work[j] = { static_cast<double> (ring[(oldest + j) % n]) * window[j], 0.0 };
        fftTransform (plan, work.get(), static_cast<std::size_t> (n), -1);
        // The upper half mirrors these bins for real input; its power is not added here, so no bin
        // is doubled.
        for (std::int32_t j = 0; j < bins; ++j)
        {
            const double re = work[j].real();
            const double im = work[j].imag();
            out[j] = (re * re + im * im) / scale;
        }
    }
    return true;
}

const double* SpectrumBuffers::spectrum (std::int32_t channel) const noexcept
{
    if (prepared == 0 || channel < 0 || channel >= channels)
        return nullptr;
    // The next completed window overwrites these values in place.
    return power.get() + static_cast<std::int64_t> (bins) * channel;
}
} // namespace vantrel::session
