/*
 * Sets up the tempo analysis and reduces incoming audio to an onset curve. Preparation sizes every
 * buffer from the footprint; feeding then cuts each block at the onset-frame boundaries, mixes the
 * pieces to mono into a ring of 1024 samples, and at each boundary turns the ring into one onset
 * value. That value is the summed rise of the spectrum over the one before it. The order matters:
 * preparation comes first, feeding is refused once finishing has begun, and the finishing steps
 * read and then overwrite the curve built here.
 */
#include "core/analysis/TempoAnalyzer.h"

#include "core/numeric/FftPlan.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/ZeroedArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t windowSamples = 1024;
constexpr std::int64_t onsetHop = 512;
constexpr std::int64_t spectrumBins = 513;

// Clamps a negative count to 0, so that it cannot wrap into a huge allocation size.
std::uint64_t u64 (std::int64_t n) noexcept { return n > 0 ? static_cast<std::uint64_t> (n) : 0; }

bool isFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    // An exponent field of all ones marks an infinity or a NaN.
    return (bits & 0x7f800000u) != 0x7f800000u;
}

// |re + i im| without overflow or underflow in the squares, which are added with compensation.
double magnitude (double re, double im) noexcept
{
    // NaN is handled before std::max, whose result with a NaN depends on the order of its
    // arguments.
    if (portable::isNaN (re) || portable::isNaN (im))
        return portable::quietNaN();
    const double a = std::fabs (re);
    const double b = std::fabs (im);
    if (a == portable::infinity() || b == portable::infinity())
        return portable::infinity();
    const double m = std::max (a, b);
    if (m == 0.0)
        return 0.0;
    // Dividing by the larger part keeps both ratios within 1. For 3 and 4, x = 0.5625 and y = 1,
    // so the root is 1.25 and the result 4 × 1.25 = 5.
    const double x = (re / m) * (re / m);
    const double y = (im / m) * (im / m);
    const double s = x + y;
    // Recovers what rounding lost in x + y; this form needs the larger term to come first.
    const double lost = x >= y ? (x - s) + y : (y - s) + x;
    return m * std::sqrt (s + lost);
}
} // namespace

std::uint64_t TempoAnalyzer::bufferBytes (const TempoFootprint& f) noexcept
{
    const std::uint64_t n = u64 (f.envelopeFrames);
    const std::uint64_t lags = u64 (f.lags);
    const std::uint64_t segs = u64 (f.segments);
    // These sums mirror the allocations in `prepare` buffer by buffer, so a buffer added or
    // resized there has to be changed here too.
    const std::uint64_t fixed = sizeof (float) * windowSamples + sizeof (double) * windowSamples
                                + sizeof (std::complex<double>) * windowSamples + sizeof (double) * 2 * spectrumBins;
    const std::uint64_t curve = sizeof (double) * (n + (n + 1));
    const std::uint64_t peaks = (sizeof (double) + 3 * sizeof (TempoCandidate)) * lags;
    const std::uint64_t local = (2 * sizeof (TempoSegment) + sizeof (double)) * segs;
    return fixed + curve + peaks + local;
}

bool TempoAnalyzer::prepare (double rate, std::int32_t channelCount, std::uint64_t frames) noexcept
{
    // The state is cleared before the footprint is checked, so a refusal also leaves a formerly
    // ready analyser unprepared.
    prepared = 0;
    finished = 0;
    channels = 0;
    capacityFrames = 0;
    pushed = 0;
    onsetFrames = 0;
    nonFiniteSamples = 0;
    settings = TempoSettings {};
    reset();

    const TempoFootprint f = tempoFootprint (rate, channelCount, frames, requested);
    if (! f.valid)
        return false;

    settings = requested;
    channels = channelCount;
    capacityFrames = frames;
    sampleRate = rate;
    // 2^-9 is one over the hop of 512 samples: a rate of 48000 gives 93.75 onset frames a second.
    frameRate = rate * 0x1p-9;
    const TempoSegmentLengths lengths = tempoSegmentLengths (frameRate, settings);
    plannedWindowFrames = lengths.window;
    plannedHopFrames = lengths.hop;

    onsetCapacity = f.envelopeFrames;
    lagCapacity = f.lags;
    segmentCapacity = f.segments;
    const std::uint64_t n = u64 (onsetCapacity);
    const std::uint64_t lags = u64 (lagCapacity);
    const std::uint64_t segs = u64 (segmentCapacity);
    if (! allocateZeroed (ring, windowSamples) || ! allocateZeroed (window, windowSamples) || ! allocateZeroed (work, windowSamples)
        || ! allocateZeroed (magnitudes, 2 * spectrumBins) || ! allocateZeroed (onset, n) || ! allocateZeroed (prefix, n + 1)
        || ! allocateZeroed (autocorrelation, lags) || ! allocateZeroed (wholeCandidates, lags)
        || ! allocateZeroed (segmentCandidates, lags) || ! allocateZeroed (sortScratch, lags) || ! allocateZeroed (segments, segs)
        || ! allocateZeroed (smoothedSegments, segs) || ! allocateZeroed (medianScratch, segs))
    {
        // One failed allocation releases the whole set, so no partly sized analyser stays behind.
        ring.reset();
        window.reset();
        work.reset();
        magnitudes.reset();
        onset.reset();
        prefix.reset();
        autocorrelation.reset();
        wholeCandidates.reset();
        segmentCandidates.reset();
        sortScratch.reset();
        segments.reset();
        smoothedSegments.reset();
        medianScratch.reset();
        channels = 0;
        onsetCapacity = lagCapacity = segmentCapacity = 0;
        return false;
    }

    // The symmetric Hann window: 1023 in the denominator, so both ends are 0.
    constexpr double twoPi = 6.283185307179586;
    for (std::int64_t i = 0; i < windowSamples; ++i)
        window[i] = 0.5 - 0.5 * portableCos (static_cast<double> (i) * twoPi / 1023.0);

    // A plan that cannot be had leaves the plain transform, which gives the same bits.
    plan = fftPlanFor (windowSamples);
    prepared = 1;
    reset();
    return true;
}

void TempoAnalyzer::reset() noexcept
{
    // The sample counters and buffers stay as they are; `prepare` clears the counters itself.
    const double nan = portable::quietNaN();
    headline = TempoReading {};
    wholeTrack = TempoReading {};
    anchorBpm = anchorConfidence = anchorLag = nan;
    rangeLowBpm = rangeHighBpm = nan;
    varies = 0;
    rangeKnown = 0;
    keptCandidates = 0;
    segmentCount = 0;
    step = TempoFinishStep::resetting;
    summaryStage = TempoSummaryStage::smoothing;
}

bool TempoAnalyzer::feed (const float* const* channelPointers, std::int32_t channelCount, std::int64_t count) noexcept
{
    if (count < 0 || channelCount < 0 || (channelCount > 0 && channelPointers == nullptr))
        return false;
    if (prepared == 0 || finished != 0 || step != TempoFinishStep::resetting || channelCount != channels)
        return false;
    for (std::int32_t c = 0; c < channelCount; ++c)
    {
        if (channelPointers[c] == nullptr)
            return false;
    }
    // Written as a subtraction because `pushed` never exceeds the capacity, whereas a sum could
    // overflow. The block is refused whole, before any sample is taken.
    if (capacityFrames - pushed < static_cast<std::uint64_t> (count))
        return false;

    std::int64_t taken = 0;
    while (taken < count)
    {
        // Onset frames end at source frames 1024, 1536, 2048, ...
        const std::uint64_t boundary = pushed <= 1023 ? 1024 : (pushed / onsetHop) * onsetHop + onsetHop;
        // With 1000 frames already taken, a block of 600 is split into 24 frames up to 1024, 512
        // up to 1536, and 64 that wait for the next boundary.
        const auto m = static_cast<std::int64_t> (std::min<std::uint64_t> (boundary - pushed, static_cast<std::uint64_t> (count - taken)));
        push (channelPointers, taken, m);
        taken += m;
        if (pushed == boundary)
            onsetFrame();
    }
    return true;
}

void TempoAnalyzer::push (const float* const* channelPointers, std::int64_t first, std::int64_t count) noexcept
{
    if (prepared == 0 || channelPointers == nullptr)
        return;
    for (std::int64_t i = first; i < first + count && pushed < capacityFrames; ++i)
    {
        float mono = channelPointers[0][i];
        for (std::int32_t c = 1; c < channels; ++c)
            mono += channelPointers[c][i];
        if (channels > 1)
            mono /= static_cast<float> (channels);
        if (! isFinite (mono))
            ++nonFiniteSamples;
        ring[pushed % windowSamples] = mono;
        ++pushed;
    }
}

void TempoAnalyzer::onsetFrame() noexcept
{
    if (prepared == 0 || onsetFrames >= onsetCapacity)
        return;
    // `pushed` modulo 1024 is the slot of the oldest sample, so the window runs from oldest to
    // newest: at 1536 frames it starts at slot 512.
    for (std::int64_t i = 0; i < windowSamples; ++i)
        work[i] = { static_cast<double> (ring[(pushed + static_cast<std::uint64_t> (i)) % windowSamples]) * window[i], 0.0 };
    fftTransform (plan, work.get(), windowSamples, -1);

    // The two spectra take turns: an even frame writes the first half and reads the second, an odd
    // frame the reverse.
    double* current = magnitudes.get() + spectrumBins * (onsetFrames & 1);
    const double* previous = magnitudes.get() + spectrumBins * ((onsetFrames + 1) & 1);
    for (std::int64_t k = 0; k < spectrumBins; ++k)
        current[k] = magnitude (work[k].real(), work[k].imag());

    // Only rises count; a NaN difference is not greater than 0 and adds nothing.
    double flux = 0.0;
    // The first frame has no predecessor, so its onset value is 0.
    for (std::int64_t k = 0; onsetFrames > 0 && k < spectrumBins; ++k)
    {
        const double rise = current[k] - previous[k];
        if (rise > 0.0)
            flux += rise;
    }
    onset[onsetFrames] = flux;
    ++onsetFrames;
}
} // namespace vantrel::session
