/*
 * Sorts blocks by input peak into logarithmic bins and keeps for each bin a count, the sum of
 * output-to-input peak ratios and the lowest ratio. `record` adds one block at a time. `reading`
 * and `estimateChange` both pick the loudest fraction through `topFraction`; the first reports the
 * measured ratios, the second scales them by the static curves of two settings to predict a
 * change. Both compare against the setting's gain for very small signals.
 */
#include "core/engine/SaturationHistogram.h"

#include "core/engine/WaveShaper.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel::session
{
namespace
{
// This is the lower edge of bin 0; the threshold also keeps the peak ratio from dividing by zero.
constexpr float silentPeak = 0x1p-12f;

float peakOf (const float* const* rows, int channels, int frames) noexcept
{
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const float a = std::fabs (rows[c][i]);
            // `std::max` would drop a NaN given as its second argument, and the block would pass
            // as usable.
            if (std::isnan (a))
                return a;           // so that the block is left out
            peak = std::max (peak, a);
        }
    return peak;
}

/** The top fraction of a histogram: its lowest bin, the blocks in it and the median bin (-1 when
    none). False when the histogram is empty. */
struct TopFraction
{
    std::uint64_t total = 0;
    std::uint64_t top = 0;
    int lowest = SaturationHistogram::binCount;
    int median = -1;
};

bool topFraction (const SaturationHistogram& h, double fraction, TopFraction& t) noexcept
{
    for (const auto& b : h.bins)
        t.total += b.count;
    if (t.total == 0)
        return false;
    // Whole bins are taken, so `top` can exceed the need. With 10 blocks and a fraction of 0.25
    // the need is 3; if the highest bins hold 2 and 4 blocks, `top` is 6.
    const auto need = std::max<std::uint64_t> (static_cast<std::uint64_t> (std::ceil (static_cast<double> (t.total) * fraction)), 1);
    for (int k = SaturationHistogram::binCount - 1; k >= 0 && t.top < need; --k)
    {
        t.top += h.bins[static_cast<std::size_t> (k)].count;
        t.lowest = k;
    }
    // Rounded up: 6 blocks give 3. Counting upward from the lowest bin taken, the bin in which the
    // sum reaches 3 is the median.
    const std::uint64_t half = (t.top + 1) / 2;
    std::uint64_t running = 0;
    for (int k = t.lowest; k < SaturationHistogram::binCount; ++k)
    {
        const std::uint32_t n = h.bins[static_cast<std::size_t> (k)].count;
        if (n == 0)
            continue;
        if (running < half && running + n >= half)
        {
            t.median = k;
            break;
        }
        running += n;
    }
    return true;
}

/** The static gain of a setting at level v. */
double staticGain (const SaturationGain& g, double v) noexcept
{
    const double shaped = WaveShaper::shapeSample (g.curve, static_cast<float> (v));
    // Shaped and dry signal are mixed, then divided by the level, which must not be zero. With a
    // shaped value of 0.6 at level 0.8, makeup and output gain 1 and mix 0.5, the gain is 0.7 /
    // 0.8 = 0.875.
    return (shaped * g.makeup * g.mix + (1.0 - g.mix) * v) * g.outputGain / v;
}

double linearGainOf (const SaturationGain& g) noexcept
{
    // The same mix with the curve's small-signal gain in place of shaped / v, so no level is
    // needed.
    return (static_cast<double> (g.curve.smallSignalGain()) * g.makeup * g.mix + (1.0 - g.mix)) * g.outputGain;
}

double decibels (double ratio) noexcept
{
    return 20.0 * portableLog10 (ratio);
}
} // namespace

SaturationGain saturationGainOf (const SaturationBlock& s) noexcept
{
    const std::array<float, 5> t = WaveShaper::rampTarget (s);
    const WaveShaper::Values v = WaveShaper::curveParams (s.curve, { t[0], t[1], t[2], t[3], t[4] });
    SaturationGain g;
    g.curve = v.curve;
    g.makeup = v.makeup;
    g.mix = v.mix;
    g.outputGain = portableExp10 (static_cast<double> (t[4]) / 20.0);
    return g;
}

double saturationLinearGain (const SaturationBlock& s) noexcept
{
    return linearGainOf (saturationGainOf (s));
}

int SaturationHistogram::binOf (float peak) noexcept
{
    // The negated test sends a NaN to the last bin along with peaks of 16 and more.
    if (! (peak < 16.0f))
        return binCount - 1;
    std::uint32_t bits;
    std::memcpy (&bits, &peak, sizeof bits);
    // The shift leaves the exponent and the top 5 mantissa bits, so each octave has 32 bins. A
    // peak of 1.0 gives 4064 - 3680 = bin 384, and 2^-12 gives bin 0.
    return std::clamp (static_cast<int> (bits >> 18) - 3680, 0, binCount - 1);
}

double SaturationHistogram::representativeLevel (int bin) noexcept
{
    const int e = bin / 32 - 12;
    const int m = bin % 32;
    // The middle of the bin, undoing `binOf`: bin 384 gives 1.015625.
    return std::ldexp (1.0 + (m + 0.5) / 32.0, e);
}

void SaturationHistogram::record (const float* const* input, const float* const* output, int channels, int frames,
                                  double linearGain, float* trace) noexcept
{
    if (channels < 0 || frames < 0)
        return;
    const float a = peakOf (input, channels, frames);
    const float b = peakOf (output, channels, frames);
    const bool usable = a >= silentPeak && std::isfinite (a) && std::isfinite (b);
    float reduction = 0.0f;
    // A linear gain of 2 turns a peak of 0.5 into 1.0; an output peak of 0.8 is then a reduction
    // of about 1.94 dB. A silent output is left at 0, as its ratio would be infinite.
    if (usable && b > 0.0f && linearGain * a > b)
        reduction = static_cast<float> (decibels (linearGain * a / b));
    // Written before the early return, so a block left out of the bins still gets a trace value of
    // 0.
    if (trace != nullptr)
        std::fill_n (trace, frames, reduction);
    if (! usable)
        return;

    const float r = b / a;
    Bin& bin = bins[static_cast<std::size_t> (binOf (a))];
    // The first block of a bin sets the minimum whatever was there before.
    if (bin.count == 0 || r < bin.minimumRatio)
        bin.minimumRatio = r;
    bin.ratioSum += r;
    if (bin.count < std::numeric_limits<std::uint32_t>::max())
        ++bin.count;
}

bool SaturationHistogram::reading (double fraction, const SaturationBlock& applied, SaturationReading& out) const noexcept
{
    // Reset first, so a failed reading leaves no old values.
    out = SaturationReading {};
    TopFraction t;
    if (! (fraction > 0.0 && fraction <= 1.0) || ! topFraction (*this, fraction, t))
        return false;
    out.total = t.total;
    out.top = t.top;
    double minimum = std::numeric_limits<double>::infinity();
    for (int k = t.lowest; k < binCount; ++k)
        if (bins[static_cast<std::size_t> (k)].count > 0)
            minimum = std::min (minimum, static_cast<double> (bins[static_cast<std::size_t> (k)].minimumRatio));
    out.minimumRatio = minimum;
    if (t.median >= 0)
    {
        const Bin& m = bins[static_cast<std::size_t> (t.median)];
        // The mean ratio of the bin that holds the median input peak, not a median of the ratios.
        out.medianRatio = m.ratioSum / m.count;
    }
    out.linearGain = saturationLinearGain (applied);
    return true;
}

bool SaturationHistogram::estimateChange (double fraction, const SaturationBlock& applied, const SaturationBlock& candidate,
                                          double& reductionDb, double& medianChangeDb, double& topChangeDb) const noexcept
{
    TopFraction t;
    if (! (fraction > 0.0 && fraction <= 1.0) || ! topFraction (*this, fraction, t) || t.median < 0)
        return false;
    // The search for the top fraction succeeded, so at least one bin is filled and this stops on
    // it.
    int highest = binCount - 1;
    while (highest > 0 && bins[static_cast<std::size_t> (highest)].count == 0)
        --highest;

    const double h = representativeLevel (t.median);
    const double top = representativeLevel (highest);
    const Bin& m = bins[static_cast<std::size_t> (t.median)];
    const double r = m.ratioSum / m.count;

    const SaturationGain C = saturationGainOf (applied);
    const SaturationGain N = saturationGainOf (candidate);
    const double cH = staticGain (C, h), nH = staticGain (N, h);
    const double cT = staticGain (C, top), nT = staticGain (N, top);
    // Every value goes into a ratio or a logarithm, so zero, negative and NaN gains are refused
    // before any result is written.
    if (! (cH > 0.0 && nH > 0.0 && r > 0.0 && cT > 0.0 && nT > 0.0))
        return false;

    topChangeDb = decibels (nT / cT);
    medianChangeDb = decibels (nH / cH);
    // Scales the measured ratio by the change of the static gain at the median level. With r =
    // 1.0, nH / cH = 1.25 and a candidate linear gain of 2, the result is 2 / 1.25 = 1.6, about
    // 4.08 dB.
    const double reduction = decibels (linearGainOf (N) / (r * nH / cH));
    // A candidate that comes out above its own linear gain counts as no reduction.
    reductionDb = std::isnan (reduction) || reduction < 0.0 ? 0.0 : reduction;
    return true;
}
} // namespace vantrel::session
