/*
 * Saturates planar audio in place: it raises the signal to a higher rate, bends it with a static
 * curve, brings it back down and mixes it with an equally delayed dry copy. prepare must succeed
 * before process accepts audio. Settings reach the sound by two routes: updateMakeup writes the
 * static curve, gains and filters at once, while a glide leaves targets that advanceSegment turns
 * into linear steps, one 64-frame segment at a time. process splits its input into chunks,
 * processChunk cuts those at segment borders, and processOversampled does the signal work. All of
 * them share the members without locking, so calls must not overlap.
 */
#include "core/engine/WaveShaper.h"

#include "core/measure/PeakLimiter.h"
#include "core/numeric/PortableMath.h"
#include "core/tuning/FootprintPlanners.h"
#include "core/numeric/SampleClean.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace vantrel::session
{
namespace
{
constexpr int maxStageChannels = 16;
// This equals 1 − tubeBend²: 1 − 0.2913126² = 0.915137. As t nears 1 the tube curve therefore
// nears 1 − 0.2913 = 0.709, and as t nears −1 it nears −1.291, so the two half-waves saturate at
// different levels.
constexpr float tubeScale = 0.91513693f;
constexpr float tubeBend = 0.2913126f;

float finiteOr (float v, float fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

float dcBlockCorner (const SaturationBlock& s) noexcept
{
    return finiteOr (s.dcBlockHz, 10.0f);
}

// A recursive state decays towards zero without quite reaching it. Cutting it off below 1e-30
// keeps it out of the denormal range, where arithmetic can be very slow. NaN passes through, since
// the comparison is false for it.
float flushed (float v) noexcept
{
    return std::fabs (v) < 1e-30f ? 0.0f : v;
}

// Applied to the filter states at the end of a span, so that a NaN or infinity arising in one span
// is not fed back into the next.
float storedState (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

/** A memoryless curve before its normalisation; other curve values leave x. */
float shapeRaw (std::int32_t curve, float k, float bias, float offset, float x) noexcept
{
    switch (static_cast<SaturationCurve> (curve))
    {
        case SaturationCurve::tanh:
        case SaturationCurve::transformer:
        case SaturationCurve::tape: return portableTanh (k * x);
        case SaturationCurve::atan: return std::atan (k * x);
        case SaturationCurve::cubic: return cubicSoftClip (k * x);
        case SaturationCurve::asym: return portableTanh ((x + bias) * k) - offset;
        case SaturationCurve::tube:
        {
            const float t = portableTanh (k * x);
            return tubeScale * t / (tubeBend * t + 1.0f);
        }
        case SaturationCurve::transistor: return softClip (k * x);
        default: return x;
    }
}

// The curve arrives as a plain integer. Outside 0 to 7 the callers pass the sample on as it is,
// without applying the norm either.
bool knownCurve (std::int32_t curve) noexcept
{
    return curve >= 0 && curve <= 7;
}

/** Zeroes one channel's histories in whichever oversampler is in use, leaving the others. */
void clearOversamplerChannel (PeakDetector& o, int c) noexcept
{
    if (o.mode != 0)
    {
        HalfbandCascade* h = o.cascade.get();
        if (h == nullptr || c >= h->channels)
            return;
        const auto stateCount = static_cast<std::size_t> (h->layout.stateCount);
        // The states lie channel after channel: with a stateCount of 40, channel 1 owns entries 40
        // to 79.
        std::fill_n (h->state.begin() + static_cast<std::ptrdiff_t> (static_cast<std::size_t> (c) * stateCount),
                     static_cast<std::ptrdiff_t> (stateCount), 0.0f);
        // Each stage has three positions per channel, so with two stages channel 1 owns entries 6
        // to 11.
        const int slots = h->plan.stageCount * 3;
        std::fill_n (h->positions.begin() + c * slots, slots, 0);
        return;
    }
    PolyphaseResampler& r = o.resampler;
    if (c >= r.channels)
        return;
    const auto up = static_cast<std::size_t> (2 * r.rowLength);
    const auto down = static_cast<std::size_t> (2 * r.paddedTaps);
    std::fill_n (r.upHistories.begin() + static_cast<std::ptrdiff_t> (static_cast<std::size_t> (c) * up), static_cast<std::ptrdiff_t> (up), 0.0f);
    std::fill_n (r.downHistories.begin() + static_cast<std::ptrdiff_t> (static_cast<std::size_t> (c) * down), static_cast<std::ptrdiff_t> (down), 0.0f);
    r.upPositions[static_cast<std::size_t> (c)] = 0;
    r.downPositions[static_cast<std::size_t> (c)] = 0;
}

// The empty parentheses zero the elements. At least one is allocated even for n = 0, and a failed
// allocation throws, which prepare catches.
template <typename T>
std::unique_ptr<T[]> zeros (std::uint64_t n)
{
    return std::unique_ptr<T[]> (new T[std::max<std::uint64_t> (n, 1)]());
}
} // namespace

float WaveShaper::shapeSample (const ShaperCurve& c, float x) noexcept
{
    if (! knownCurve (c.curve))
        return x;
    return shapeRaw (c.curve, c.k, c.bias, c.offset, x) * c.norm;
}

// Non-finite fields fall back to 3 dB of drive, bias 0, exponent 0.5, full mix and 0 dB, so the
// targets are finite and can be compared for equality in setSettings. The bias is not limited
// here; curveParams holds it to ±0.95.
std::array<float, 5> WaveShaper::rampTarget (const SaturationBlock& s) noexcept
{
    // Gains taken from settings stay within ±60 dB, so a huge drive cannot turn k x into inf × 0.
    return { std::clamp (finiteOr (s.liftDb, 3.0f), -60.0f, 60.0f),
             finiteOr (s.bias, 0.0f),
             std::clamp (finiteOr (s.autoComp, 0.5f), 0.0f, 1.0f),
             std::clamp (finiteOr (s.mix, 1.0f), 0.0f, 1.0f),
             std::clamp (finiteOr (s.outputGainDb, 0.0f), -60.0f, 60.0f) };
}

WaveShaper::Values WaveShaper::curveParams (std::int32_t curveKind, const std::array<double, 5>& v) noexcept
{
    Values out;
    out.curve.curve = curveKind;
    out.curve.bias = std::clamp (static_cast<float> (v[1]), -0.95f, 0.95f);
    const auto lift = static_cast<float> (std::pow (10.0, static_cast<double> (static_cast<float> (v[0])) / 20.0));
    // The drive counts as gain above unity: 6 dB gives 1.995 − 1 = 0.995. At 0 dB or less the
    // floor of 1e-4 applies, which keeps k positive.
    out.curve.k = std::max (lift - 1.0f, 1e-4f);
    out.curve.normalise();
    // The floor keeps the negative power below finite: with an exponent of at most 1 the makeup
    // cannot exceed 1e6.
    const float g = std::max (out.curve.smallSignalGain(), 1e-6f);
    // A small-signal gain of 2 with exponent 0.5 gives a makeup of 0.707; exponent 0 leaves 1, and
    // exponent 1 cancels the gain entirely.
    out.makeup = std::pow (g, -static_cast<float> (v[2]));
    out.mix = static_cast<float> (v[3]);
    out.outputGain = static_cast<float> (std::pow (10.0, static_cast<double> (static_cast<float> (v[4])) / 20.0));
    return out;
}

// Works from the settings and not from rampValues, so a call during a glide jumps straight to the
// targets.
void WaveShaper::updateMakeup() noexcept
{
    const std::array<float, 5> t = rampTarget (settings);
    const Values v = curveParams (settings.curve, { t[0], t[1], t[2], t[3], t[4] });
    curve = v.curve;
    makeup = v.makeup;
    mix = v.mix;
    outputGain = v.outputGain;
    updateFilters();
}

void WaveShaper::updateFilters() noexcept
{
    constexpr double pi = std::numbers::pi;
    // The curve and its filters run at the oversampled rate, so their coefficients depend on
    // factor as well as rate. Before a preparation rate is 0, which leaves the DC coefficient at 0
    // and the emphasis off.
    const double fs = static_cast<double> (factor) * rate;
    const double corner = dcBlockCorner (settings);
    const double fc = std::clamp (corner, 0.0, 0.49 * fs);
    // For a 10 Hz corner at 192 kHz this is exp(−0.000327) = 0.99967. A corner of 0 or less
    // switches the blocker off on the next line.
    dcCoefficient = fc > 0.0 ? static_cast<float> (std::exp (-2.0 * pi * fc / fs)) : 0.0f;
    dcBlockOn = corner > 0.0 && (settings.curve == 3 || settings.curve == 4) ? 1 : 0;
    lowSplitCoefficient = static_cast<float> (1.0 - std::exp (-2.0 * pi * 40.0 / fs));

    // A first-order +6 dB high shelf of a 50 µs time constant and its exact inverse, by the
    // bilinear transform with prewarping; it needs its upper corner well inside the band.
    const double f1 = 10000.0 / pi;
    const double f2 = std::pow (10.0, 0.3) * f1;
    // f2 is about 1.995 × 3183 = 6351 Hz, so the shelves need an oversampled rate above roughly
    // 14.1 kHz. Below that, curve 7 is shaped directly, with neither emphasis nor low split.
    if (0.45 * fs > f2)
    {
        const double r = 1.0 / std::tan (pi * f1 / fs);
        const double t = 1.0 / std::tan (pi * f2 / fs);
        // The gain at DC is (r + 1 + 1 − r) / (t + 1 + 1 − t) = 1, and at the top of the band it
        // is r / t. The inverse swaps r and t.
        preEmphasis = { static_cast<float> ((r + 1.0) / (t + 1.0)), static_cast<float> ((1.0 - r) / (t + 1.0)),
                        static_cast<float> ((1.0 - t) / (t + 1.0)) };
        deEmphasis = { static_cast<float> ((t + 1.0) / (r + 1.0)), static_cast<float> ((1.0 - t) / (r + 1.0)),
                       static_cast<float> ((1.0 - r) / (r + 1.0)) };
        emphasisOn = settings.curve == 7 ? 1 : 0;
        // Curve 7 sets this flag too, although processOversampled tests emphasisOn first and never
        // reaches the split for it. resetChannels reads the flag as a sign that filterStates is in
        // use, which holds for both curves.
        lowSplitOn = settings.curve == 7 || settings.curve == 6 ? 1 : 0;
    }
    else
    {
        emphasisOn = 0;
        lowSplitOn = settings.curve == 6 ? 1 : 0;
    }
}

// Touches only the ramp's bookkeeping. The static curve and gains must already match the settings,
// so callers run updateMakeup first when they may not.
void WaveShaper::resetRamp() noexcept
{
    rampTargets = rampTarget (settings);
    for (std::size_t i = 0; i < 5; ++i)
    {
        rampValues[i] = rampTargets[i];
        rampIncrements[i] = 0.0;
    }
    rampPending = rampActive = 0;
    segmentsLeft = 0;
}

int WaveShaper::latency() const noexcept
{
    if (factor <= 1)
        return 0;
    if (oversampler.mode != 0)
    {
        const HalfbandCascade* h = oversampler.cascade.get();
        return h != nullptr && h->plan.stageCount > 0 && h->channels > 0 ? h->plan.latencyFrames : 0;
    }
    // With 32 taps per phase the round trip takes 31 base-rate frames.
    return std::max (0, oversampler.resampler.tapsPerPhase - 1);
}

bool WaveShaper::prepare (double sampleRate, int maxFrameCount, int maxChannelCount, int oversamplingFactor, int tapsPerPhase,
                          int oversamplerKind) noexcept
{
    // Cleared first, so that each early return below leaves a stage that process refuses.
    prepared = 0;
    StageFootprint plan;
    if (! planOversamplerFootprint (sampleRate, maxFrameCount, maxChannelCount, oversamplingFactor, tapsPerPhase, plan,
                                    oversamplerKind != 0))
        return false;
    rate = sampleRate;
    maxFrames = maxFrameCount;
    maxChannels = maxChannelCount;
    factor = std::max (oversamplingFactor, 1);
    try
    {
        if (factor >= 2)
        {
            if (! PeakLimiter::setup (oversampler, oversamplerKind, rate, factor, maxChannels, tapsPerPhase))
                return false;
        }
        else
        {
            // Without oversampling, resampler data from an earlier preparation is dropped.
            oversampler.resampler.clear();
            oversampler.cascade.reset();
            oversampler.mode = oversamplerKind;
        }

        const auto C = static_cast<std::uint64_t> (maxChannels);
        const std::uint64_t upFrames = static_cast<std::uint64_t> (maxFrames) * static_cast<std::uint64_t> (factor);
        // The larger of the plan's size and this stage's own need is taken, because the channel
        // pointers below step through the buffer in rows of upFrames.
        oversampled = zeros<float> (std::max (plan.oversampledSamples, C * upFrames));
        downsampled = zeros<float> (std::max (plan.baseSamples, C * static_cast<std::uint64_t> (maxFrames)));
        oversampledChannels = zeros<float*> (C);
        downsampledChannels = zeros<float*> (C);
        for (int c = 0; c < maxChannels; ++c)
        {
            oversampledChannels[c] = oversampled.get() + static_cast<std::uint64_t> (c) * upFrames;
            downsampledChannels[c] = downsampled.get() + static_cast<std::uint64_t> (c) * static_cast<std::uint64_t> (maxFrames);
        }
        dcLastInput = zeros<float> (C);
        dcLastOutput = zeros<float> (C);
        filterStates = zeros<float> (std::max (plan.filterStates, 2 * C));
        dryDelays = zeros<ShaperDelay> (C);
        // The dry delay comes from the same plan as the oversampler. If the two differed, the dry
        // and wet signals would comb-filter when mixed.
        const int delay = static_cast<int> (plan.latencyFrames);
        for (int c = 0; c < maxChannels; ++c)
        {
            ShaperDelay& d = dryDelays[c];
            // The mix loop writes a sample before it reads one, so a delay of n frames needs n + 1
            // slots; with no delay the single slot returns the sample just written.
            d.length = delay + 1;
            d.buffer = zeros<float> (static_cast<std::uint64_t> (d.length));
            d.delay = std::min (d.length - 1, delay);
            d.writePosition = 0;
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    // Needs the new rate and factor, which the filter coefficients are computed from.
    updateMakeup();
    segments = 0;
    // At 48 kHz, 30 ms is 1440 frames or 22.5 segments, which rounds to 23. A ramp time of 0 or
    // less leaves segments at 0, and setSettings then applies changes at once.
    if (rampMs > 0.0 && rate > 0.0)
        segments = static_cast<std::int32_t> (std::max<std::int64_t> (1, portable::roundHalfAway (rate * rampMs * 0.001 / segmentFrames)));
    liveChannels = liveDcChannels = liveFilterChannels = 0;
    filterCurve = curve.curve;
    resetRamp();
    segmentPosition = 0;
    immediate = 1;
    prepared = 1;
    return true;
}

void WaveShaper::setSettings (const SaturationBlock& s) noexcept
{
    const SaturationBlock old = settings;
    settings = s;
    // A different curve cannot be reached by gliding its parameters, so this path also abandons a
    // glide in progress.
    if (immediate != 0 || s.curve != old.curve || segments == 0)
    {
        updateMakeup();
        resetRamp();
        return;
    }
    // The blocker's corner is not one of the ramped values, so it changes immediately. Comparing
    // the sanitised corners keeps a NaN from looking like a change on each call.
    if (dcBlockCorner (s) != dcBlockCorner (old))
        updateFilters();
    const std::array<float, 5> t = rampTarget (s);
    if (t == rampTargets)
        return;
    // Only the goal is stored here. advanceSegment picks it up at the next segment border, and
    // further calls before then just replace it.
    rampTargets = t;
    rampPending = 1;
}

void WaveShaper::reset() noexcept
{
    if (factor > 1)
        oversampler.reset();
    if (prepared != 0)
    {
        const auto C = static_cast<std::size_t> (maxChannels);
        const std::size_t up = C * static_cast<std::size_t> (maxFrames) * static_cast<std::size_t> (factor);
        std::fill_n (oversampled.get(), up, 0.0f);
        std::fill_n (downsampled.get(), C * static_cast<std::size_t> (maxFrames), 0.0f);
        std::fill_n (dcLastInput.get(), C, 0.0f);
        std::fill_n (dcLastOutput.get(), C, 0.0f);
        std::fill_n (filterStates.get(), 2 * C, 0.0f);
        for (std::size_t c = 0; c < C; ++c)
        {
            ShaperDelay& d = dryDelays[c];
            std::fill_n (d.buffer.get(), static_cast<std::size_t> (d.length), 0.0f);
            d.writePosition = 0;
        }
    }
    liveChannels = liveDcChannels = liveFilterChannels = 0;
    // During a glide the static curve and gains still hold the values from before it. rampActive
    // also covers the time after the last segment was set up, when segmentsLeft is already 0.
    if (rampPending != 0 || segmentsLeft > 0 || rampActive != 0)
        updateMakeup();
    resetRamp();
    segmentPosition = 0;
    immediate = 1;
}

// Channels from count up to the previous live count have dropped out and are cleared now, so a
// call with one channel after a call with two wipes channel 1.
void WaveShaper::resetChannels (int count) noexcept
{
    for (int c = count; c < liveChannels; ++c)
    {
        clearOversamplerChannel (oversampler, c);
        ShaperDelay& d = dryDelays[c];
        std::fill_n (d.buffer.get(), static_cast<std::size_t> (d.length), 0.0f);
        d.writePosition = 0;
    }
    // With the blocker off its states go stale in all channels, so the loop then starts at 0.
    for (int c = dcBlockOn != 0 ? count : 0; c < liveDcChannels; ++c)
        dcLastInput[c] = dcLastOutput[c] = 0.0f;
    // Curves 6 and 7 store different things in the same two states, so a change of curve clears
    // them for the channels that stay as well.
    const bool keepFilters = lowSplitOn != 0 && filterCurve == curve.curve;
    for (int c = keepFilters ? count : 0; c < liveFilterChannels; ++c)
        filterStates[2 * c] = filterStates[2 * c + 1] = 0.0f;
    liveChannels = count;
    liveDcChannels = dcBlockOn != 0 ? count : 0;
    liveFilterChannels = lowSplitOn != 0 ? count : 0;
    filterCurve = curve.curve;
}

bool WaveShaper::process (float* const* channels, int channelCount, int frames) noexcept
{
    // The extra limit of 16 matches the fixed array of channel pointers in processOversampled.
    if (channelCount < 0 || frames < 0 || prepared == 0 || channelCount > maxChannels || channelCount > maxStageChannels)
        return false;
    if (frames == 0)
        return true;
    // An empty block returns before this line, so settings that follow it still take effect at
    // once.
    immediate = 0;
    resetChannels (channelCount);

    if (channelCount == 0)
    {
        // Only time passes: the ramp still moves segment by segment.
        int left = frames;
        while (left > 0)
        {
            if (rampPending == 0 && rampActive == 0 && segmentsLeft <= 0)
            {
                // Reducing left before adding keeps the sum below 128, so it cannot overflow.
                segmentPosition = (segmentPosition + left % segmentFrames) % segmentFrames;
                break;
            }
            if (segmentPosition == 0)
                advanceSegment();
            const int span = std::min (segmentFrames - segmentPosition, left);
            segmentPosition = (segmentPosition + span) % segmentFrames;
            left -= span;
        }
        return true;
    }

    // With maxFrames at 512, a block of 1000 frames runs as 512 and 488, which keeps each chunk
    // within the buffers.
    for (int offset = 0; offset < frames; offset += maxFrames)
        processChunk (channels, channelCount, offset, std::min (maxFrames, frames - offset));
    return true;
}

void WaveShaper::processChunk (float* const* channels, int channelCount, int offset, int n) noexcept
{
    if (rampPending == 0 && segmentsLeft <= 0 && rampActive == 0)
    {
        processOversampled<false> (channels, channelCount, offset, n);
        // The position moves on even without a glide, so segment borders fall every 64 frames from
        // the last reset, whatever the block sizes.
        segmentPosition = (segmentPosition + n) % segmentFrames;
        return;
    }
    int done = 0;
    while (done < n)
    {
        if (segmentPosition == 0)
            advanceSegment();
        // A glide requested at position 40 first gets 24 frames with the static values, up to the
        // border, before its first segment begins.
        const int span = std::min (segmentFrames - segmentPosition, n - done);
        if (rampActive != 0)
            processOversampled<true> (channels, channelCount, offset + done, span);
        else
            processOversampled<false> (channels, channelCount, offset + done, span);
        segmentPosition = (segmentPosition + span) % segmentFrames;
        done += span;
    }
}

void WaveShaper::advanceSegment() noexcept
{
    // Starting from the previous segment's end keeps the curve and gains continuous, even when a
    // new target arrives in the middle of a glide.
    if (rampActive != 0)
        segmentStart = segmentEnd;
    else
        segmentStart = { curve.k, curve.bias, curve.offset, curve.norm, makeup, mix, outputGain };

    if (rampPending != 0)
    {
        segmentsLeft = segments;
        rampPending = 0;
        // Starts from where the values stand now, so a redirected glide bends towards its new goal
        // over a full ramp time.
        for (std::size_t i = 0; i < 5; ++i)
            rampIncrements[i] = (static_cast<double> (rampTargets[i]) - rampValues[i]) / static_cast<double> (segments);
    }
    // The last segment has been played: the static values take over, now equal to the targets.
    if (segmentsLeft <= 0)
    {
        rampActive = 0;
        updateMakeup();
        return;
    }
    --segmentsLeft;
    // The last segment lands on the target itself, so rounding in the added increments leaves no
    // jump when the static values return.
    for (std::size_t i = 0; i < 5; ++i)
        rampValues[i] = segmentsLeft == 0 ? static_cast<double> (rampTargets[i]) : rampValues[i] + rampIncrements[i];

    const Values end = curveParams (settings.curve, rampValues);
    segmentEnd = { end.curve.k, end.curve.bias, end.curve.offset, end.curve.norm, end.makeup, end.mix, end.outputGain };
    // The curve's steps count oversampled samples, 256 per segment at factor 4. The three gains
    // further down step per base-rate frame, since they are applied after downsampling.
    const auto A = static_cast<float> (factor * segmentFrames);
    sampleSteps[0] = (segmentEnd[0] - segmentStart[0]) / A;
    sampleSteps[1] = (segmentEnd[1] - segmentStart[1]) / A;
    sampleSteps[2] = (segmentEnd[2] - segmentStart[2]) / A;
    // The reciprocal of the norm is what moves linearly, so the ramped path divides by it where
    // the static path multiplies by the norm.
    sampleSteps[3] = 1.0f / segmentStart[3];
    sampleSteps[4] = (1.0f / segmentEnd[3] - 1.0f / segmentStart[3]) / A;
    sampleSteps[5] = (segmentEnd[4] - segmentStart[4]) / static_cast<float> (segmentFrames);
    sampleSteps[6] = (segmentEnd[5] - segmentStart[5]) / static_cast<float> (segmentFrames);
    sampleSteps[7] = (segmentEnd[6] - segmentStart[6]) / static_cast<float> (segmentFrames);
    rampActive = 1;
}

template <bool ramped>
void WaveShaper::processOversampled (float* const* channels, int count, int offset, int n) noexcept
{
    std::array<float*, maxStageChannels> base {};
    for (int c = 0; c < count; ++c)
    {
        base[static_cast<std::size_t> (c)] = channels[c] + offset;
        float* x = base[static_cast<std::size_t> (c)];
        // Cleaning happens in the caller's buffer, so the dry path below reads the same cleaned
        // samples.
        for (int i = 0; i < n; ++i)
            x[i] = cleanSample (x[i]);
    }

    float* const* up = oversampledChannels.get();
    if (factor >= 2)
    {
        HalfbandCascade* h = oversampler.cascade.get();
        if (oversampler.mode != 0 && h != nullptr && h->plan.stageCount > 0)
            h->upsample (base.data(), count, n, up);
        else
            oversampler.resampler.upsample (base.data(), count, n, up);
    }
    else
    {
        for (int c = 0; c < count; ++c)
            std::copy_n (base[static_cast<std::size_t> (c)], n, up[c]);
    }

    const int samples = n * factor;
    const int first = factor * segmentPosition;      // the segment's oversampled index of sample 0
    const std::int32_t shape = curve.curve;
    const bool known = knownCurve (shape);
    for (int c = 0; c < count; ++c)
    {
        float* y = up[c];
        float dcIn = dcLastInput[c], dcOut = dcLastOutput[c];
        float z1 = filterStates[2 * c], z2 = filterStates[2 * c + 1];
        for (int i = 0; i < samples; ++i)
        {
            const float x = y[i];
            float k = curve.k, bias = curve.bias, offsetValue = curve.offset, divisor = 1.0f;
            if constexpr (ramped)
            {
                const auto j = static_cast<float> (first + i);
                k = segmentStart[0] + j * sampleSteps[0];
                bias = segmentStart[1] + j * sampleSteps[1];
                offsetValue = segmentStart[2] + j * sampleSteps[2];
                divisor = sampleSteps[3] + j * sampleSteps[4];
            }
            // The shaped value is normalised by the static norm, or divided by the ramped 1 / norm.
            const auto normalised = [&] (float v) noexcept { return ramped ? v / divisor : v * curve.norm; };

            if (dcBlockOn != 0)
            {
                const float s = known ? normalised (shapeRaw (shape, k, bias, offsetValue, x)) : x;
                // While the input stays constant, s − dcIn is 0 and the output shrinks by
                // dcCoefficient per sample, which removes the offset of a lopsided curve.
                const float out = flushed (dcCoefficient * dcOut + (s - dcIn));
                dcIn = s;
                dcOut = out;
                y[i] = out;
            }
            else if (emphasisOn != 0)
            {
                // Each shelf keeps a single state: the part of this sample that is due in the next
                // output.
                const float pre = preEmphasis[0] * x + z1;
                z1 = flushed (preEmphasis[1] * x - preEmphasis[2] * pre);
                const float t = normalised (portableTanh (k * pre));
                const float out = deEmphasis[0] * t + z2;
                z2 = flushed (deEmphasis[1] * t - deEmphasis[2] * out);
                y[i] = out;
            }
            else if (lowSplitOn != 0)
            {
                z1 = flushed (z1 + (x - z1) * lowSplitCoefficient);
                const float F = portableTanh (k * z1);
                // The low band alone drives the tanh. The remainder passes with 1 − F², the slope
                // of tanh at that point: unchanged when the low band is silent, at 0.75 when F is
                // 0.5.
                y[i] = (1.0f - F * F) * (x - z1) + (ramped ? F / divisor : curve.norm * F);
            }
            else
            {
                y[i] = known ? normalised (shapeRaw (shape, k, bias, offsetValue, x)) : x;
            }
        }
        dcLastInput[c] = storedState (dcIn);
        dcLastOutput[c] = storedState (dcOut);
        filterStates[2 * c] = storedState (z1);
        filterStates[2 * c + 1] = storedState (z2);
    }

    float* const* wet = up;
    if (factor >= 2)
    {
        oversampler.process (up, count, n, downsampledChannels.get());
        wet = downsampledChannels.get();
    }

    for (int c = 0; c < count; ++c)
    {
        float* x = base[static_cast<std::size_t> (c)];
        const float* w = wet[c];
        ShaperDelay& line = dryDelays[c];
        for (int i = 0; i < n; ++i)
        {
            line.buffer[line.writePosition] = x[i];
            // A negative index wraps to the end: with length 32, delay 31 and write position 0,
            // −31 becomes 1, the oldest sample.
            const int from = line.writePosition - line.delay;
            const float d = line.buffer[from < 0 ? from + line.length : from];
            line.writePosition = line.writePosition + 1 == line.length ? 0 : line.writePosition + 1;

            float gainMakeup = makeup, gainMix = mix, gainOut = outputGain;
            if constexpr (ramped)
            {
                const auto m = static_cast<float> (segmentPosition + i);
                gainMakeup = segmentStart[4] + m * sampleSteps[5];
                gainMix = segmentStart[5] + m * sampleSteps[6];
                gainOut = segmentStart[6] + m * sampleSteps[7];
            }
            // Makeup acts on the wet part only and the output gain on both. At mix 0 the result is
            // the delayed dry signal times the output gain.
            x[i] = (w[i] * gainMakeup * gainMix + (1.0f - gainMix) * d) * gainOut;
        }
    }
}
} // namespace vantrel::session
