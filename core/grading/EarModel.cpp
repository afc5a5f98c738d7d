/*
 * Runs a two-signal ear model over a window of samples, comparing a test with its reference in
 * overlapping frames. `prepare` lays out one block of memory and the constants, `feed` fills a
 * ring per channel and signal and starts a frame at every 1024th sample from 2048 on, and `close`
 * pads what is left into a last frame. A frame goes from spectra through band patterns, frequency
 * spreading and time spreading to the stored values. The scratch areas are shared by the channels,
 * while the smoothed states belong to one channel and carry over between frames, so the samples
 * must arrive in order.
 */
#include "core/grading/EarModel.h"

#include "core/grading/EarModelFootprint.h"
#include "core/grading/EarModelScratch.h"
#include "core/numeric/FftPlan.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
using namespace detail;

namespace
{
// The bins of a real 2048-point transform from 0 Hz to half the sample rate, both included.
constexpr std::uint64_t bins = 1025;
constexpr std::uint64_t bands = earBandCount;

// The standard's thresholds count in 16-bit sample units.
constexpr double sampleUnits = 32768.0;

bool isFinite (double x) noexcept
{
    // Infinity minus infinity and NaN minus NaN are both NaN, which does not equal 0.
    return x - x == 0.0;
}
} // namespace

bool EarModel::prepare (std::int32_t channelCount, std::int64_t samples) noexcept
{
    // Cleared first, so that a failure further down leaves a model that `feed` and `close` refuse
    // to run.
    prepared = 0;
    finished = 0;
    const EarModelFootprint footprint = earModelFootprint (channelCount, samples);
    if (footprint.valid == 0 || samples < 0)
        return false;

    const std::int64_t frameCapacity = earFrameCount (samples);
    // Offsets into the single block, each region starting where the one before it ends. The
    // constants come first and all that changes from `channels` on, which lets `reset` clear one
    // unbroken range; a new region has to go on the right side of that line.
    Regions r;
    r.window = 0;
    r.weights = r.window + 2048;
    r.bandTables = r.weights + bins;
    r.ehsWindow = r.bandTables + bandTableCount * bands;
    r.channels = r.ehsWindow + 256;
    r.spectra = r.channels + channelStride * std::uint64_t (channelCount);
    r.ones = r.spectra + 5 * bins;
    r.bandScratch = r.ones + bands;
    r.correlation = r.bandScratch + scratchSlotCount * bands + 512;
    r.frameStore = r.correlation + 256;
    r.binauralStore = r.frameStore + std::uint64_t (frameCapacity) * std::uint64_t (channelCount) * frameValueCount;
    r.total = r.binauralStore + std::uint64_t (frameCapacity) * binauralValueCount;

    if (r.total > workCapacity || work == nullptr)
    {
        // The old block is released before the larger one is requested, so the two are never held
        // together. The capacity is zeroed with it, so that a failed allocation does not leave a
        // size without memory.
        work.reset();
        workCapacity = 0;
        work.reset (new (std::nothrow) double[r.total]());
        if (work == nullptr)
            return false;
        workCapacity = r.total;
    }
    else
    {
        std::fill (work.get(), work.get() + r.total, 0.0);
    }

    if (frameFft == nullptr)
        frameFft.reset (new (std::nothrow) std::complex<double>[2048]());
    if (correlationFft == nullptr)
        correlationFft.reset (new (std::nothrow) std::complex<double>[512]());
    if (ehsFft == nullptr)
        ehsFft.reset (new (std::nothrow) std::complex<double>[256]());
    if (frameFft == nullptr || correlationFft == nullptr || ehsFft == nullptr)
        return false;
    // A plan that cannot be had leaves the plain transform, which gives the same bits.
    framePlan = fftPlanFor (2048);
    correlationPlan = fftPlanFor (512);
    ehsPlan = fftPlanFor (256);

    regions = r;
    channels = channelCount;
    capacity = samples;
    maxFrames = frameCapacity;
    computeConstants();
    // Set before `reset`, which clears the states and stores only on a prepared model.
    prepared = 1;
    reset();
    return true;
}

// Starts a new window in the same memory: the constants and the layout stay, so `prepare` need not
// run again for the same shape.
void EarModel::reset() noexcept
{
    samplesFed = 0;
    frames = 0;
    finished = 0;
    nonFiniteSamples = 0;
    overRangeSamples = 0;
    boundaryStart = -1;
    boundaryEnd = -1;
    topBandFrames[0] = 0;
    topBandFrames[1] = 0;
    result = WindowGrade {};
    if (prepared != 0)
        std::fill (work.get() + regions.channels, work.get() + regions.total, 0.0);
}

bool EarModel::feed (const float* const* reference, const float* const* test, std::int32_t channelCount,
                     std::int64_t n) noexcept
{
    if (n < 0 || prepared == 0 || finished != 0 || channelCount != channels)
        return false;
    // An empty call succeeds before the pointers are looked at, so they may be null here.
    if (n == 0)
        return true;
    if (reference == nullptr || test == nullptr)
        return false;
    for (std::int32_t c = 0; c < channels; ++c)
        if (reference[c] == nullptr || test[c] == nullptr)
            return false;
    // Refuses the whole block before any sample is taken, so a rejected call changes no state.
    // Subtracting from the capacity avoids the overflow that adding `n` to the samples fed could
    // cause.
    if (n > capacity - samplesFed)
        return false;

    for (std::int64_t i = 0; i < n; ++i)
    {
        const std::int64_t q = samplesFed;
        const std::uint64_t ringAt = std::uint64_t (q) & 2047u;
        for (std::int32_t c = 0; c < channels; ++c)
        {
            double* region = channelRegion (c);
            double r = static_cast<double> (reference[c][i]);
            double t = static_cast<double> (test[c][i]);
            // One NaN or infinity would stay in the energies and smoothed states for the rest of
            // the window, so it is replaced by silence and counted.
            if (! isFinite (r))
            {
                ++nonFiniteSamples;
                r = 0.0;
            }
            if (! isFinite (t))
            {
                ++nonFiniteSamples;
                t = 0.0;
            }
            // Counted only; the sample is used at its full size.
            if (std::fabs (r) > 8.0 || std::fabs (t) > 8.0)
                ++overRangeSamples;

            region[referenceEnergyAt] += r * r;
            region[differenceEnergyAt] += (t - r) * (t - r);
            region[ringAt] = r;
            region[2048 + ringAt] = t;

            // The data boundary: five successive reference samples whose magnitudes sum to more
            // than 200 in 16-bit units.
            double* ring = region + boundaryRingAt;
            const auto slot = static_cast<std::int32_t> (region[boundaryIndexAt]);
            ring[slot] = std::fabs (r) * sampleUnits;
            region[boundaryIndexAt] = static_cast<double> ((slot + 1) % 5);
            // The ring holds five real samples only from q = 4 on. Five samples of 0.00125 make
            // 40.96 units each, 204.8 in all, and pass. The start is fixed at the first run's
            // first sample, the end moves to the last sample of the latest run, and any channel
            // can set either.
            if (q > 3 && ring[0] + ring[1] + ring[2] + ring[3] + ring[4] > 200.0)
            {
                if (boundaryStart == -1)
                    boundaryStart = q - 4;
                boundaryEnd = q;
            }
        }
        samplesFed = q + 1;
        // Frames end at samples 2048, 3072, 4096 and so on, each sharing its older half with the
        // one before.
        if (q + 1 >= 2048 && ((q + 1) & 1023) == 0)
            frame (q + 1);
    }
    return true;
}

void EarModel::close() noexcept
{
    if (prepared == 0 || finished != 0)
        return;
    finished = 1;
    // The first frame covers 2048 samples and each later one 1024 more. After 2500 samples one
    // frame covers 2048, so the rest is padded with zeros to 3072 and graded; after exactly 2048,
    // or none at all, no frame is added.
    const std::int64_t covered = frames > 0 ? frames * 1024 + 1024 : 0;
    if (samplesFed <= covered)
        return;

    std::int64_t p = samplesFed;
    while (! (p >= 2048 && (p & 1023) == 0))
    {
        const std::uint64_t ringAt = std::uint64_t (p) & 2047u;
        for (std::int32_t c = 0; c < channels; ++c)
        {
            channelRegion (c)[ringAt] = 0.0;
            channelRegion (c)[2048 + ringAt] = 0.0;
        }
        ++p;
    }
    frame (p);
}

void EarModel::frame (std::int64_t position) noexcept
{
    if (frames >= maxFrames)
        return;

    // The energy test: the newer half of the frame of either signal in any channel reaches the
    // standard's threshold of 8000 in 16-bit units.
    const std::uint64_t oldest = std::uint64_t (position) & 2047u;
    bool passes = false;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const double* region = channelRegion (c);
        for (std::uint64_t s = 0; s < 2; ++s)
        {
            double energy = 0.0;
            // The ring is read from the oldest sample on, so 1024 to 2047 are the newer half. The
            // threshold corresponds to an RMS of about 2.8 units over these 1024 samples.
            for (std::uint64_t n = 1024; n < 2048; ++n)
            {
                const double x = region[s * 2048 + ((oldest + n) & 2047u)] * sampleUnits;
                energy += x * x;
            }
            passes = passes || energy >= 8000.0;
        }
    }

    // The energy test is finished for all channels first, because each of them is handed the same
    // verdict.
    for (std::int32_t c = 0; c < channels; ++c)
        frameChannel (c, position, passes);
    binaural (passes);
    // Raised last: the values of this frame are stored at index `frames`.
    ++frames;
}

void EarModel::frameChannel (std::int32_t channel, std::int64_t position, bool passes) noexcept
{
    const std::uint64_t oldest = std::uint64_t (position) & 2047u;
    const double* window = at (regions.window);
    const double* weight = at (regions.weights);
    double* spectra = at (regions.spectra);
    double* fft = reinterpret_cast<double*> (frameFft.get());

    for (std::uint64_t s = 0; s < 2; ++s)
    {
        const double* ring = channelRegion (channel) + s * 2048;
        for (std::uint64_t n = 0; n < 2048; ++n)
        {
            fft[2 * n] = window[n] * ring[(oldest + n) & 2047u];
            fft[2 * n + 1] = 0.0;
        }
        fftTransform (framePlan, frameFft.get(), 2048, -1);
        double* power = spectra + s * bins;
        for (std::uint64_t k = 0; k < bins; ++k)
            power[k] = fft[2 * k] * fft[2 * k] + fft[2 * k + 1] * fft[2 * k + 1];
    }

    // The outer and middle ear weight the power; the noise is the difference of the weighted
    // magnitudes.
    const double* powerRef = spectra;
    const double* powerTest = spectra + bins;
    double* weightedRef = spectra + 2 * bins;
    double* weightedTest = spectra + 3 * bins;
    double* noise = spectra + 4 * bins;
    for (std::uint64_t k = 0; k < bins; ++k)
    {
        weightedRef[k] = powerRef[k] * weight[k];
        weightedTest[k] = powerTest[k] * weight[k];
        const double d = std::sqrt (weightedRef[k]) - std::sqrt (weightedTest[k]);
        noise[k] = d * d;
    }

    const double* lower = table (lowerWeight);
    const double* upper = table (upperWeight);
    const double* noiseFloor = table (internalNoise);
    // The edge bins count in part and those between in full: with first bin 10 and last bin 13,
    // bins 11 and 12 enter whole. Where both edges fall in one bin, it is weighted by the sum of
    // the two weights.
    auto bandValue = [&] (const double* spectrum, std::int32_t b) noexcept
    {
        const std::int32_t m = firstBin[b];
        const std::int32_t g = lastBin[b];
        double v = spectrum[m] * lower[b];
        for (std::int32_t i = m + 1; i < g; ++i)
            v += spectrum[i];
        return v + spectrum[g] * upper[b];
    };

    double* pitchRef = scratch (scratchPitchRef);
    double* pitchTest = scratch (scratchPitchTest);
    double* noisePattern = scratch (scratchNoise);
    for (std::int32_t b = 0; b < earBandCount; ++b)
    {
        // The floor keeps an empty band above zero for the powers and divisions that follow. The
        // noise pattern gets the floor but no internal noise.
        pitchRef[b] = std::max (bandValue (weightedRef, b), 1e-12) + noiseFloor[b];
        pitchTest[b] = std::max (bandValue (weightedTest, b), 1e-12) + noiseFloor[b];
        noisePattern[b] = std::max (bandValue (noise, b), 1e-12);
    }

    double* unsmearedRef = scratch (scratchUnsmearedRef);
    double* unsmearedTest = scratch (scratchUnsmearedTest);
    spread (pitchRef, unsmearedRef, table (spreadNormalisation));
    spread (pitchTest, unsmearedTest, table (spreadNormalisation));

    // Time spreading: a forward mask that decays band by band.
    const double* a = table (timeA);
    const double* oneMinusA = table (timeOneMinusA);
    double* excitedRef = scratch (scratchExcitedRef);
    double* excitedTest = scratch (scratchExcitedTest);
    double* heldRef = state (channel, spreadRef);
    double* heldTest = state (channel, spreadTest);
    for (std::int32_t b = 0; b < earBandCount; ++b)
    {
        // A rise passes at once while a fall lingers. With a = 0.9 and 10 held, a jump to 20 gives
        // 20, but a drop to 1 gives 0.9 × 10 + 0.1 × 1 = 9.1.
        heldRef[b] = a[b] * heldRef[b] + oneMinusA[b] * unsmearedRef[b];
        heldTest[b] = a[b] * heldTest[b] + oneMinusA[b] * unsmearedTest[b];
        excitedRef[b] = std::max (unsmearedRef[b], heldRef[b]);
        excitedTest[b] = std::max (unsmearedTest[b], heldTest[b]);
    }

    storeFrameValues (channel, passes);
}

// Spreads every band's energy over its neighbours and adds the shares as 0.4th powers; the closing
// power of 2.5 undoes that, since 0.4 × 2.5 = 1. A null `normalisation` leaves the result
// undivided.
void EarModel::spread (const double* pattern, double* out, const double* normalisation) noexcept
{
    const double* base = table (upperSlopeBase);
    const double* lowerSum = table (lowerSlopeSum);
    double* slope = scratch (scratchSlope);
    double* part = scratch (scratchPart);

    for (std::int32_t k = 0; k < earBandCount; ++k)
    {
        // The upper slope steepens by 0.2 dB per Bark for every dB of the band's level.
        const double aU = base[k] * portablePow (pattern[k], 0.05);
        double sum = 0.0;
        double power = 1.0;
        // Sums the upward weights 1, aU, aU² and so on as far as the top band: one term for band
        // 108, two for band 107.
        for (std::int32_t i = 0; i <= earBandCount - 1 - k; ++i)
        {
            sum += power;
            power *= aU;
        }
        const double weights = sum + lowerSum[k] - 1.0;
        slope[k] = portablePow (aU, 0.4);
        part[k] = portablePow (pattern[k] / weights, 0.4);
    }

    out[earBandCount - 1] = part[earBandCount - 1];
    // The downward slope is the same for all bands, so one running pass from the top gathers the
    // shares of all higher bands. The upward slope depends on each band's level and needs the
    // double loop after it, which starts at m + 1 because a band's own part is already in.
    for (std::int32_t k = earBandCount - 2; k >= 0; --k)
        out[k] = out[k + 1] * lowerSlopePow04 + part[k];
    for (std::int32_t m = 0; m < earBandCount - 1; ++m)
    {
        double c = part[m];
        for (std::int32_t i = m + 1; i < earBandCount; ++i)
        {
            c *= slope[m];
            out[i] += c;
        }
    }
    for (std::int32_t k = 0; k < earBandCount; ++k)
        out[k] = portablePow (out[k], 2.5) / (normalisation != nullptr ? normalisation[k] : 1.0);
}

double* EarModel::frameValues (std::int64_t frame, std::int32_t channel) noexcept
{
    // Records are ordered by frame, then by channel: with two channels, frame 3 of channel 1 is
    // record 7.
    return at (regions.frameStore + (std::uint64_t (frame) * std::uint64_t (channels) + std::uint64_t (channel)) * frameValueCount);
}

const double* EarModel::frameValues (std::int64_t frame, std::int32_t channel) const noexcept
{
    return at (regions.frameStore + (std::uint64_t (frame) * std::uint64_t (channels) + std::uint64_t (channel)) * frameValueCount);
}

double* EarModel::binauralValues (std::int64_t frame) noexcept
{
    return at (regions.binauralStore + std::uint64_t (frame) * binauralValueCount);
}

const double* EarModel::binauralValues (std::int64_t frame) const noexcept
{
    return at (regions.binauralStore + std::uint64_t (frame) * binauralValueCount);
}

const double* EarModel::bandTable (BandTable t) const noexcept
{
    return at (regions.bandTables + std::uint64_t (t) * bands);
}

const double* EarModel::channelState (std::int32_t channel, ChannelState s) const noexcept
{
    // The 4096 skips the channel's two sample rings, reference and test, of 2048 values each.
    return at (regions.channels + std::uint64_t (channel) * channelStride + 4096 + std::uint64_t (s) * bands);
}

const double* EarModel::channelData (std::int32_t channel) const noexcept
{
    return at (regions.channels + std::uint64_t (channel) * channelStride);
}

const double* EarModel::powerSpectrum (std::int32_t signal) const noexcept
{
    // Signals 0 and 1 are the reference and test power, 2 and 3 the same weighted by the ear, 4
    // the noise. They hold the last channel of the latest frame, as each channel overwrites them.
    return at (regions.spectra + std::uint64_t (signal) * bins);
}
} // namespace vantrel::session
