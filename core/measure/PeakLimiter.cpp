/*
 * Limits peaks in place at an oversampled rate. prepare sizes the oversampler, delay rings and
 * sliding windows, then runs configure and reset; process refuses to work until that has
 * succeeded. process cuts a call into chunks of at most maxBlock frames, and computeGain takes
 * each one through upsampling, optional peak cutting, gain computation, the delay and
 * downsampling. Ceiling, release gains, rings and windows carry over from chunk to chunk and from
 * call to call. sameState and takeState compare and copy that running state between limiters
 * prepared alike.
 */
#include "core/measure/PeakLimiter.h"

#include "core/numeric/FirKernels.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/SampleClean.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel::session
{
namespace
{
// The platform's exp and log pick their code by the processor they run on, so the coefficients go
// through the core's base-2 functions instead. The change of base costs one rounding, about an ulp
// for the arguments here: exponents a small fraction below 0, coefficients just below 1.
double naturalExp (double x) noexcept { return portableExp2 (x * portable::INV_LN2); }
double naturalLog (double x) noexcept { return portableLog2 (x) * portable::LN2; }

// Amplitude decibels to a linear factor: 0 dB gives 1, -20 dB gives 0.1.
double gainOf (double db) noexcept { return portableExp10 (db / 20.0); }
} // namespace

// Fits the detector with one oversampler and empties the other. The mode is written last, so a
// failed call leaves the old mode in place even if an oversampler has already been touched;
// prepare keeps the limiter unprepared in that case.
bool PeakLimiter::setup (PeakDetector& detector, int cascade, double fs, int factor, int channelCount, int taps)
{
    if (cascade != 0)
    {
        // The footprint and the sizes serve only as checks here; the plan alone goes on to the
        // cascade.
        LimiterFootprint footprint;
        OversamplerPlan plan;
        OversamplerSizes sizes;
        if (! limiterFootprint (true, fs, factor, channelCount, taps, footprint) || ! planOversampler (fs, factor, plan)
            || ! oversamplerFootprint (fs, factor, detail::limiterChannels (channelCount), sizes))
            return false;
        if (detector.cascade == nullptr)
            detector.cascade = std::make_unique<HalfbandCascade>();
        if (! detector.cascade->prepare (plan, detail::limiterChannels (channelCount)))
            return false;
        detector.resampler.clear();
    }
    else
    {
        // This method is public and static, so it tests the ranges itself instead of relying on
        // the layout check in prepare.
        if (factor < 2 || factor > 64 || taps < 4 || taps > 1024)
            return false;
        if (! detector.resampler.prepare (factor, taps, detail::limiterChannels (channelCount)))
            return false;
        // A cascade left over from an earlier setup would make takeState refuse a limiter that
        // never had one, since it wants both present or both absent.
        detector.cascade.reset();
    }
    detector.mode = cascade;
    return true;
}

PeakLimiter::PeakLimiter() = default;

bool PeakLimiter::prepare (double fs, int block, int channelCount, const LimiterLayout& layout)
{
    // Cleared before anything else, so each early return below leaves a limiter that process
    // rejects, not one with new sizes beside old buffers.
    prepared = false;
    int newFactor = 0, W = 0;
    LimiterFootprint footprint;
    if (! detail::limiterLayoutAccepted (fs, block, channelCount, layout, newFactor, W, footprint))
        return false;

    sampleRate = fs;
    channels = channelCount;
    // Callers may still pass longer blocks than this to process, which splits them.
    maxBlock = std::min (block, detail::limiterMaximumBlock);
    tapsPerPhase = layout.tapsPerPhase;
    factor = newFactor;
    useCascade = layout.useCascade;
    if (! setup (oversampler, useCascade, sampleRate, factor, channels, tapsPerPhase))
        return false;

    // Scratch for one chunk: 512 frames at factor 4 take 2048 floats a channel. The pointers are
    // taken after the buffers are allocated and hold only while these are not resized.
    const auto oversampledFrames = static_cast<std::size_t> (maxBlock) * static_cast<std::size_t> (factor);
    oversampled.assign (static_cast<std::size_t> (channels), std::vector<float> (oversampledFrames, 0.0f));
    oversampledPointers.resize (static_cast<std::size_t> (channels));
    for (int c = 0; c < channels; ++c)
        oversampledPointers[static_cast<std::size_t> (c)] = oversampled[static_cast<std::size_t> (c)].data();

    delays.assign (static_cast<std::size_t> (channels), DelayLine {});
    for (auto& d : delays)
    {
        // The slot beyond the capacity lets the newest sample and the one a full capacity older
        // lie in the ring together.
        d.capacity = factor * W;
        d.buffer.assign (static_cast<std::size_t> (d.capacity + 1), 0.0f);
    }
    peakWindow.prepare (static_cast<std::size_t> (std::max (factor * W + 1, 1)));
    // The warm-up lasts exactly as long as the longer release window, so the slow path waits until
    // that window has filled.
    warmupFrames = detail::limiterReleaseWindowFrames (fs, 0.07, factor);
    releaseMaxWindow.prepare (static_cast<std::size_t> (warmupFrames));
    releaseMinWindow.prepare (static_cast<std::size_t> (detail::limiterReleaseWindowFrames (fs, 0.02, factor)));

    lookaheadFrameCount = lookaheadFrames (fs, layout.lookaheadMs, W);
    // A look-ahead of 240 frames at factor 4 makes N 960: the rings delay by 960 samples, if their
    // capacity reaches that far, and the peak window spans 961.
    const int N = factor * lookaheadFrameCount;
    for (auto& d : delays)
        d.delay = N < 0 ? 0 : std::min (N, d.capacity);
    // The sample leaving the delay and the N after it: the gain is down before any of them leaves.
    peakWindow.setLength (static_cast<std::uint64_t> (std::max (N + 1, 1)));

    // A 2 ms time constant at the oversampled rate.
    glideCoefficient = naturalExp (-1.0 / ((fs * 0.002) * factor));
    // Makes configure adopt the stored ceiling at once, with no glide from the previous one.
    // configure also needs the sample rate and factor set above, as the release coefficients are
    // derived from them.
    immediateCeiling = true;
    configure (settings);
    reset();
    prepared = true;
    return true;
}

// Turns a time into the factor applied to a gain in dB at each oversampled frame. At 48000 Hz and
// factor 4, 100 ms is 19200 steps, so the coefficient is exp(-1/19200), about 0.99995. The return
// value is base-rate frames per millisecond.
double PeakLimiter::releaseCoefficient (double ms, float& coefficient, double& effectiveMs) const
{
    const double n = ((ms * 0.001) * sampleRate) * factor;
    // The floor is 8 base-rate frames, or 32 steps at factor 4; it also catches zero and negative
    // times, which would otherwise divide by zero or make the gain grow.
    float c = static_cast<float> (naturalExp (-1.0 / std::max (8.0 * factor, n)));
    // A very long release can round to 1 in float, and the gain would then never recover. The
    // negated test catches NaN too.
    if (! (c < 1.0f))
        c = std::nextafter (1.0f, 0.0f);
    coefficient = c;
    // Worked back from the rounded float, so the time reported is the one the release really has.
    effectiveMs = c > 0.0f ? (-1.0 / naturalLog (static_cast<double> (c))) / (factor * (sampleRate * 0.001)) : 0.0;
    return sampleRate * 0.001;
}

void PeakLimiter::configure (const LimiterSettings& s)
{
    settings = s;
    double c = std::isfinite (s.ceilingDb) ? s.ceilingDb : -1.0;
    c = std::clamp (c, -200.0, 60.0);
    targetCeilingDb = c;
    // Going from -3 to -1 dB takes effect here; going from -1 to -3 leaves the current ceiling
    // alone, and glideStep brings it down during processing.
    if (immediateCeiling || c >= ceilingDb)
        ceilingDb = c;

    releaseCoefficient (std::isfinite (s.releaseMs) ? s.releaseMs : 100.0, releaseCoefficientValue, releaseTimeMs);
    releaseCoefficient (std::isfinite (s.slowReleaseMs) ? s.slowReleaseMs : 200.0, slowReleaseCoefficient, slowReleaseTimeMs);

    // The slow path's windows are not fed while it is off, so switching it on must drop their old
    // contents and start the warm-up again.
    if (s.dualRelease && ! dualRelease)
    {
        releaseMaxWindow.clear();
        releaseMinWindow.clear();
        warmupCount = 0;
        slowGainDb = 0.0f;
    }
    else if (! s.dualRelease && dualRelease)
    {
        // Keeps the applied gain from jumping up when the slow path goes: with fast at -2 dB and
        // slow at -5 dB, the release carries on from -5.
        fastGainDb = std::min (fastGainDb, slowGainDb);
    }
    dualRelease = s.dualRelease;
    peakCut = s.peakCut;

    cutHeadroomDb = std::clamp (std::isfinite (s.cutHeadroomDb) ? s.cutHeadroomDb : 1.0, 0.0, 12.0);
    kneeDb = std::clamp (std::isfinite (s.kneeDb) ? s.kneeDb : 0.0, 0.0, 1.0);
    targetThresholdDb = cutHeadroomDb + targetCeilingDb;
    // Uses the current ceiling, not the target, so the cut threshold glides down together with the
    // ceiling.
    setThreshold (ceilingDb);
}

// The knee reaches equally far below and above the linear threshold. Its scale is 1/(4 × half
// width), which makes the curve in computeGain meet the straight parts at both ends; a half width
// of 0 means a hard cut and avoids the division.
void PeakLimiter::setThreshold (double x)
{
    thresholdDb = x + cutHeadroomDb;
    const double t = gainOf (thresholdDb);
    threshold = static_cast<float> (t);
    kneeHalfWidth = static_cast<float> ((1.0 - gainOf (-kneeDb)) * t);
    kneeScale = kneeHalfWidth > 0.0f ? 0.25f / kneeHalfWidth : 0.0f;
}

// Shrinks the distance to a lower target by a constant factor. At 48000 Hz and factor 4 the time
// constant is 384 steps, so a 2 dB drop has about 0.74 dB left after 384 of them.
void PeakLimiter::glideStep() noexcept
{
    if (targetCeilingDb < ceilingDb)
    {
        const double d = (ceilingDb - targetCeilingDb) * glideCoefficient;
        // Landing exactly on the target ends the glide, and with it the recomputation of the
        // threshold at each step.
        ceilingDb = d < 1e-9 ? targetCeilingDb : targetCeilingDb + d;
        if (peakCut)
            setThreshold (ceilingDb);
    }
}

bool PeakLimiter::process (float* const* channelData, int channelCount, int frames, LimiterTraces& traces)
{
    if (channelCount < 0 || frames < 0 || ! prepared || channelCount > channels)
        return false;
    const bool anyTrace = traces.gain != nullptr || traces.peak != nullptr || traces.cut != nullptr;
    // Traces are counted in oversampled frames: 512 frames at factor 4 need room for 2048 floats
    // in each.
    if (anyTrace && traces.capacity < static_cast<std::int64_t> (frames) * factor)
        return false;
    if (frames == 0)
        return true;

    // Rings and histories of channels that were not fed would be out of step with the others, so a
    // new channel count starts from silence. A last count of 0 means there is nothing to drop.
    if (lastChannelCount != 0 && channelCount != lastChannelCount)
        reset();
    lastChannelCount = channelCount;
    // From the first call with frames onwards, a lowered ceiling glides until the next reset.
    immediateCeiling = false;

    if (channelCount > 0)
    {
        float* chunk[16];
        for (int start = 0; start < frames; start += maxBlock)
        {
            const int n = std::min (maxBlock, frames - start);
            for (int c = 0; c < channelCount; ++c)
                chunk[c] = channelData[c] + start;
            // The offset places a later chunk in the traces: with chunks of 512 at factor 4, the
            // second begins at 2048.
            computeGain (chunk, channelCount, n, traces, static_cast<std::int64_t> (start) * factor);
        }
    }
    else
    {
        const std::int64_t steps = static_cast<std::int64_t> (frames) * factor;
        for (std::int64_t i = 0; i < steps && ceilingDb != targetCeilingDb; ++i)
            glideStep();
        if (peakCut)
            setThreshold (ceilingDb);
    }
    return true;
}

void PeakLimiter::computeGain (float* const* channelData, int C, int F, const LimiterTraces& traces, std::int64_t offset)
{
    // Runs before upsampling because what goes in here stays in the oversampler's histories for
    // later blocks.
    for (int c = 0; c < C; ++c)
        for (int i = 0; i < F; ++i)
            channelData[c][i] = cleanSample (channelData[c][i]);
    if (oversampler.mode != 0 && oversampler.cascade != nullptr)
        oversampler.cascade->upsample (channelData, C, F, oversampledPointers.data());
    else
        oversampler.resampler.upsample (channelData, C, F, oversampledPointers.data());

    const int frames = F * factor;
    for (int i = 0; i < frames; ++i)
    {
        glideStep();

        float p = 0.0f;
        // One peak is taken across the channels, so cut and gain are the same for each and the
        // balance between them is kept.
        for (int c = 0; c < C; ++c)
            p = std::max (p, std::fabs (oversampledPointers[static_cast<std::size_t> (c)][i]));
        maxPeak = std::max (maxPeak, p);
        if (traces.peak != nullptr)
            traces.peak[offset + i] = p;
        if (traces.cut != nullptr)
            traces.cut[offset + i] = 0.0f;

        if (peakCut)
        {
            ++stats.examinedFrames;
            const float T = threshold, e = kneeHalfWidth, k = kneeScale;
            float f;
            if (e <= 0.0f)
                f = std::min (p, T);
            else if (p <= T - e)
                f = p;
            else if (p >= T + e)
                f = T;
            else
            {
                // With T = 1 and e = 0.1, k is 2.5: a peak of 1.0 comes out at 0.975, and one of
                // 1.1 at exactly 1.0, where the flat part takes over.
                const float over = p - (T - e);
                f = std::min (p - over * over * k, T);
            }
            if (p > f)
            {
                const float scale = f / p;
                for (int c = 0; c < C; ++c)
                    oversampledPointers[static_cast<std::size_t> (c)][i] *= scale;
                ++stats.cutFrames;
                ++stats.cutFramesAgain;
                // The run length survives the end of a block, so a cut that spans two blocks
                // counts as one run.
                if (stats.currentRun == 0)
                    ++stats.cutRuns;
                ++stats.currentRun;
                stats.longestRun = std::max (stats.longestRun, stats.currentRun);
                // At the flat part the level in dB is already known, which saves a logarithm. The
                // floor of 1e-12 keeps zero out of the other one.
                const double below = f >= T ? thresholdDb : 20.0 * portableLog10 (std::max (static_cast<double> (f), 1e-12));
                const auto cut = static_cast<float> (20.0 * portableLog10 (std::max (static_cast<double> (p), 1e-12)) - below);
                if (traces.cut != nullptr)
                    traces.cut[offset + i] = cut;
                stats.maxCutDb = std::max (stats.maxCutDb, cut);
                // Bins are 0.1 dB wide: a 0.25 dB cut falls in bin 2, and 12.7 dB or more in the
                // last. The limit comes before the cast because an out-of-range float to int
                // conversion is undefined.
                const float bins = cut / 0.1f;
                const int bin = bins > 0.0f ? static_cast<int> (std::min (bins, 127.0f)) : 0;
                ++stats.cutHistogram[bin];
                // The gain computation below sees the peak after cutting, so it does not reduce
                // for what was already cut.
                p = f;
            }
            else
            {
                stats.currentRun = 0;
            }
        }

        peakWindow.push (p);
        const float m = peakWindow.extreme();
        const auto peakBits = std::bit_cast<std::uint32_t> (m);
        const auto ceilingBits = std::bit_cast<std::uint64_t> (ceilingDb);
        if (! headroomKnown || peakBits != headroomPeakBits || ceilingBits != headroomCeilingBits)
        {
            // Capped at 0, so the limiter never boosts: with a ceiling of -1 dB, a peak of 1.0
            // gives -1 dB and a peak of 0.5 gives 0.
            headroomDb = static_cast<float> (std::min (0.0, ceilingDb - 20.0 * portableLog10 (std::max (static_cast<double> (m), 1e-12))));
            headroomPeakBits = peakBits;
            headroomCeilingBits = ceilingBits;
            headroomKnown = true;
        }
        const float h = headroomDb;
        // Attack is immediate; the release decays geometrically back towards 0 dB.
        fastGainDb = std::min (fastGainDb * releaseCoefficientValue, h);
        float gain = fastGainDb;
        if (dualRelease)
        {
            // A lone dip stays in the 20 ms minimum for a shorter time than the 70 ms maximum
            // spans, so the slow path passes over it. Only reduction that keeps returning
            // throughout the longer window gets through.
            releaseMinWindow.push (h);
            releaseMaxWindow.push (releaseMinWindow.extreme());
            float v = releaseMaxWindow.extreme();
            // A partly filled window would let a lone dip through. With 3 warm-up frames, the
            // first two are held at 0 and the third already uses the window.
            if (warmupCount < warmupFrames)
            {
                ++warmupCount;
                if (warmupCount < warmupFrames)
                    v = 0.0f;
            }
            slowGainDb = std::min (slowGainDb * slowReleaseCoefficient, v);
            gain = std::min (fastGainDb, slowGainDb);
        }
        if (traces.gain != nullptr)
            traces.gain[offset + i] = gain;
        if (const auto gainBits = std::bit_cast<std::uint32_t> (gain); ! linearGainKnown || gainBits != linearGainDbBits)
        {
            linearGain = static_cast<float> (gainOf (gain));
            linearGainDbBits = gainBits;
            linearGainKnown = true;
        }
        const float g = linearGain;

        for (int c = 0; c < C; ++c)
        {
            auto& d = delays[static_cast<std::size_t> (c)];
            const int length = d.capacity + 1;
            float* x = oversampledPointers[static_cast<std::size_t> (c)];
            // Stored before the read, so a delay of 0 gives back the current sample.
            d.buffer[static_cast<std::size_t> (d.position)] = x[i];
            // The delay is at most the capacity, so one step back around the ring is enough.
            int read = d.position - d.delay;
            // In a ring of 9 slots, position 2 with delay 5 gives -3, which wraps to slot 6.
            if (read < 0)
                read += length;
            const float delayed = d.buffer[static_cast<std::size_t> (read)];
            d.position = d.position + 1 == length ? 0 : d.position + 1;
            x[i] = delayed * g;
        }
    }

    oversampler.process (oversampledPointers.data(), C, F, channelData);
    // A NaN gain would survive each later std::min and never leave, and a release decaying towards
    // 0 would end in very slow denormal values; both are set to 0 once per chunk.
    auto settle = [] (float& x) {
        if (! std::isfinite (x) || std::fabs (x) < 1e-15f)
            x = 0.0f;
    };
    settle (fastGainDb);
    settle (slowGainDb);
}

namespace
{
// Unlike ==, this tells 0 from -0 and finds a NaN equal to one with the same bits.
template <typename T>
bool sameBits (const T& a, const T& b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// A delay ring read from its write position: the values the next reads meet, oldest first.
bool sameRing (const DelayLine& a, const DelayLine& b) noexcept
{
    const int length = a.capacity + 1;
    if (a.capacity != b.capacity || a.delay != b.delay || static_cast<int> (a.buffer.size()) != length
        || static_cast<int> (b.buffer.size()) != length)
        return false;
    for (int j = 0; j < length; ++j)
    {
        // With 5 slots and position 3 the order is 3, 4, 0, 1, 2, so rings filled from different
        // starting points can still match.
        const int p = a.position + j >= length ? a.position + j - length : a.position + j;
        const int q = b.position + j >= length ? b.position + j - length : b.position + j;
        if (! sameBits (a.buffer[static_cast<std::size_t> (p)], b.buffer[static_cast<std::size_t> (q)]))
            return false;
    }
    return true;
}
} // namespace

bool PeakLimiter::sameState (const PeakLimiter& other) const noexcept
{
    const PeakLimiter& o = other;
    if (! prepared || ! o.prepared || channels != o.channels || factor != o.factor || delays.size() != o.delays.size())
        return false;
    // The plain values come first, so most of the differing pairs skip the longer walk through
    // histories and rings. The current run is included because it decides whether the next cut
    // opens a new one.
    const bool scalars = sameBits (targetCeilingDb, o.targetCeilingDb) && sameBits (ceilingDb, o.ceilingDb)
                         && immediateCeiling == o.immediateCeiling && sameBits (releaseCoefficientValue, o.releaseCoefficientValue)
                         && sameBits (slowReleaseCoefficient, o.slowReleaseCoefficient) && lookaheadFrameCount == o.lookaheadFrameCount
                         && lastChannelCount == o.lastChannelCount && warmupFrames == o.warmupFrames && warmupCount == o.warmupCount
                         && dualRelease == o.dualRelease && peakCut == o.peakCut && sameBits (fastGainDb, o.fastGainDb)
                         && sameBits (slowGainDb, o.slowGainDb) && sameBits (threshold, o.threshold)
                         && sameBits (kneeHalfWidth, o.kneeHalfWidth) && sameBits (kneeScale, o.kneeScale)
                         && sameBits (thresholdDb, o.thresholdDb) && sameBits (targetThresholdDb, o.targetThresholdDb)
                         && sameBits (cutHeadroomDb, o.cutHeadroomDb) && sameBits (kneeDb, o.kneeDb)
                         && stats.currentRun == o.stats.currentRun;
    if (! scalars || ! oversampler.sameState (o.oversampler) || ! peakWindow.sameWindow (o.peakWindow)
        || ! releaseMinWindow.sameWindow (o.releaseMinWindow) || ! releaseMaxWindow.sameWindow (o.releaseMaxWindow))
        return false;
    for (std::size_t c = 0; c < delays.size(); ++c)
        if (! sameRing (delays[c], o.delays[c]))
            return false;
    // The kept headroom and linear gain are not compared: each is only ever the answer for its
    // key, so they change the work done and never an output.
    return true;
}

bool PeakLimiter::takeState (const PeakLimiter& o) noexcept
{
    // All the checks come before the first write, which is what lets a refusal leave this limiter
    // as it was.
    const bool alike = prepared && o.prepared && channels == o.channels && factor == o.factor && maxBlock == o.maxBlock
                       && tapsPerPhase == o.tapsPerPhase && useCascade == o.useCascade && oversampler.mode == o.oversampler.mode
                       && (oversampler.cascade == nullptr) == (o.oversampler.cascade == nullptr) && delays.size() == o.delays.size()
                       && oversampler.resampler.upHistories.size() == o.oversampler.resampler.upHistories.size()
                       && oversampler.resampler.downHistories.size() == o.oversampler.resampler.downHistories.size()
                       && peakWindow.capacity() == o.peakWindow.capacity() && releaseMinWindow.capacity() == o.releaseMinWindow.capacity()
                       && releaseMaxWindow.capacity() == o.releaseMaxWindow.capacity();
    if (! alike)
        return false;
    for (std::size_t c = 0; c < delays.size(); ++c)
        if (delays[c].buffer.size() != o.delays[c].buffer.size())
            return false;
    // Every copy below is between containers of the same sizes, so none allocates. The scratch
    // of the oversampled block is not state: each call writes it before reading it.
    sampleRate = o.sampleRate;
    settings = o.settings;
    oversampler.resampler = o.oversampler.resampler;
    // Both cascades exist or neither does, as checked above, so the other one can be dereferenced.
    if (oversampler.cascade != nullptr)
        *oversampler.cascade = *o.oversampler.cascade;
    for (std::size_t c = 0; c < delays.size(); ++c)
    {
        std::copy (o.delays[c].buffer.begin(), o.delays[c].buffer.end(), delays[c].buffer.begin());
        delays[c].capacity = o.delays[c].capacity;
        delays[c].delay = o.delays[c].delay;
        delays[c].position = o.delays[c].position;
    }
    peakWindow = o.peakWindow;
    releaseMinWindow = o.releaseMinWindow;
    releaseMaxWindow = o.releaseMaxWindow;
    targetCeilingDb = o.targetCeilingDb;
    ceilingDb = o.ceilingDb;
    glideCoefficient = o.glideCoefficient;
    immediateCeiling = o.immediateCeiling;
    releaseTimeMs = o.releaseTimeMs;
    slowReleaseTimeMs = o.slowReleaseTimeMs;
    releaseCoefficientValue = o.releaseCoefficientValue;
    slowReleaseCoefficient = o.slowReleaseCoefficient;
    lookaheadFrameCount = o.lookaheadFrameCount;
    lastChannelCount = o.lastChannelCount;
    warmupFrames = o.warmupFrames;
    warmupCount = o.warmupCount;
    dualRelease = o.dualRelease;
    peakCut = o.peakCut;
    fastGainDb = o.fastGainDb;
    slowGainDb = o.slowGainDb;
    maxPeak = o.maxPeak;
    // Each kept answer travels with its key and flag; copying one without the others could pair a
    // key with a wrong result.
    headroomPeakBits = o.headroomPeakBits;
    headroomCeilingBits = o.headroomCeilingBits;
    headroomDb = o.headroomDb;
    headroomKnown = o.headroomKnown;
    linearGainDbBits = o.linearGainDbBits;
    linearGain = o.linearGain;
    linearGainKnown = o.linearGainKnown;
    threshold = o.threshold;
    kneeHalfWidth = o.kneeHalfWidth;
    kneeScale = o.kneeScale;
    thresholdDb = o.thresholdDb;
    targetThresholdDb = o.targetThresholdDb;
    cutHeadroomDb = o.cutHeadroomDb;
    kneeDb = o.kneeDb;
    stats = o.stats;
    return true;
}

// With a run of 40 under way, a following cut frame makes the longest run 41 and adds nothing to
// the run count.
void PeakLimiter::restartStatistics() noexcept
{
    const std::int64_t run = stats.currentRun;
    stats = Statistics {};
    stats.currentRun = run;
    maxPeak = 0.0f;
}

// Adds the oversampler's own delay to the look-ahead: with the polyphase resampler, 240 frames and
// 64 taps per phase give 303.
int PeakLimiter::latency() const noexcept
{
    if (! prepared)
        return 0;
    if (oversampler.mode != 0)
    {
        if (oversampler.cascade == nullptr || oversampler.cascade->channels == 0)
            return lookaheadFrameCount;
        return lookaheadFrameCount + oversampler.cascade->plan.latencyFrames;
    }
    return lookaheadFrameCount + std::max (tapsPerPhase - 1, 0);
}

void PeakLimiter::reset()
{
    oversampler.reset();
    for (auto& buffer : oversampled)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    for (auto& d : delays)
    {
        std::fill (d.buffer.begin(), d.buffer.end(), 0.0f);
        d.position = 0;
    }
    peakWindow.clear();
    releaseMinWindow.clear();
    releaseMaxWindow.clear();
    warmupCount = 0;
    slowGainDb = fastGainDb = 0.0f;
    maxPeak = 0.0f;
    lastChannelCount = 0;
    stats = Statistics {};
    // Any glide under way ends here, and the threshold has to follow the ceiling to its new place.
    if (targetCeilingDb != ceilingDb)
    {
        ceilingDb = targetCeilingDb;
        setThreshold (targetCeilingDb);
    }
    // Until process next runs with frames, a lower ceiling is again taken at once, as there is no
    // signal yet for a jump to disturb.
    immediateCeiling = true;
}
} // namespace vantrel::session
