/*
 * Walks audio frame by frame and gathers per-channel sums, signal edges, stereo agreement and the
 * recent frame energies needed for the end of the programme. Each block is first copied to scratch
 * with non-finite samples zeroed; filters and meters see that copy, while the counters look at the
 * original bits. Silence after signal is held as pending and joins the programme's totals only
 * when signal returns, so trailing silence stays out of them. prepare must succeed before process
 * accepts audio, and reset starts a new programme with the same sizes.
 */
#include "core/measure/LoudnessTraces.h"

#include "core/analysis/TraceFootprint.h"
#include "core/numeric/KWeightingDesign.h"
#include "core/numeric/PortableMath.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vantrel::session
{
namespace
{
// Comparing bits tells +0 from −0, which compare equal as floats; memcpy is the defined way to
// read them.
std::uint32_t bitsOf (float v) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

bool finiteBits (std::uint32_t b) noexcept
{
    // The mask covers the eight exponent bits, all ones only in infinities and NaNs: 1.0f is
    // 0x3f800000 and passes.
    return (b & 0x7f800000u) != 0x7f800000u;
}
} // namespace

bool LoudnessTraces::prepare (double rate, std::int32_t blockFrames, std::int32_t channelCount) noexcept
{
    // Stays 0 on every failing return, so process refuses audio until a prepare runs to its end.
    ready = 0;
    const auto plan = traceFootprint (rate, blockFrames, channelCount, settings);
    if (! plan.valid)
        return false;

    blockLength = blockFrames;
    channels = channelCount;
    sampleRate = rate;
    tailCapacity = static_cast<std::uint64_t> (plan.stepFrames);
    hopFrames = static_cast<std::uint64_t> (plan.hopFrames);
    // A decibel floor as a linear amplitude: −60 dB becomes 0.001.
    silenceAmplitude = portableExp10 (settings.floorDb / 20.0);

    // The method is noexcept, so a failed allocation has to become false here; escaping, it would
    // end the program.
    try
    {
        tailEnergy.assign (tailCapacity, 0.0);
        tailCount.assign (tailCapacity, 0);
        pendingEnergy.assign (tailCapacity, 0.0);
        pendingCount.assign (tailCapacity, 0);
        scratch.assign (static_cast<std::size_t> (plan.scratchFloats), 0.0f);
        shortTermStore.assign (plan.traceRows, 0.0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    if (! meter.prepare (rate, channelCount, rate * settings.durationSeconds))
        return false;
    // The summary reads only the maximum, so the meter may skip what cannot raise it.
    if (! truePeak.prepare (rate, blockFrames, channelCount, TruePeakMeter::Readings::maximumOnly))
        return false;

    kWeighting.sampleRate = rate;
    kWeighting.channels = channelCount;
    kWeightingDesign (kWeighting, rate);
    clearFilterStates (kWeighting);
    crossover.prepare (rate, channelCount);
    crossover.setFrequency (static_cast<float> (settings.splitHz));

    ready = 1;
    reset();
    return true;
}

// Refills the stores without resizing them and relies on the hopFrames set by prepare. It leaves
// ready alone, so it cannot make an unprepared object accept audio. A frame index of −1 means none
// found yet.
void LoudnessTraces::reset() noexcept
{
    summary = TracesSummary {};
    for (auto& c : channel)
        c = TracesChannelState {};
    for (auto& v : tailEnergy)
        v = 0.0;
    for (auto& v : tailCount)
        v = 0;
    for (auto& v : pendingEnergy)
        v = 0.0;
    for (auto& v : pendingCount)
        v = 0;
    for (auto& v : scratch)
        v = 0.0f;

    framePosition = 0;
    nextHopBoundary = hopFrames;
    hopsClosed = 0;
    nextShortTermBoundary = 300;
    shortTermMade = 0;
    tailWritten = 0;
    pendingFrames = 0;
    firstSignalFrame = lastSignalFrame = -1;
    firstNonZeroFrame = lastNonZeroFrame = -1;
    nonFiniteBeforeSignal = nonFiniteSinceSignal = 0;
    edgeEvents = 0;
    previousAbove = previousNonZero = 0;
    stereoFrames = stereoBitIdentical = stereoValueEqual = 0;
    stereo = StereoSums {};
    shortTermStored = shortTermDropped = 0;
    nonFiniteInput = nonFiniteIntermediates = nonFiniteLoudness = 0;
    for (auto& v : hopRing)
        v = 0.0;
    flushCounter = 0;

    phase = Phase::notBegun;
    position = 0;
    items = 0;
    total = 0.0;
    tailWindowEnergy = tailWindowCompensation = 0.0;
    tailWindowFinite = 0;
    integrated = -120.0;
    relativeThreshold = 0.0;
    p10 = p50 = p95 = lra = 0.0;
    gatedCount = lraCount = 0;
    for (auto& h : histogram)
        h = 0;
    finished = 0;

    meter.reset();
    truePeak.reset();
    clearFilterStates (kWeighting);
    crossover.reset();
}

// Refuses bad arguments before any state changes. `given` may be below the prepared channel count;
// the missing channels are run as silence, and x may be null when `given` is 0. `first` is an
// offset into the caller's channels, and n is limited to blockLength because scratch holds that
// many frames per channel.
bool LoudnessTraces::process (const float* const* x, std::int32_t given, std::int64_t first, std::int32_t n) noexcept
{
    if (ready == 0 || finished != 0 || phase != Phase::notBegun)
        return false;
    if (given < 0 || given > channels || n < 0 || n > blockLength || first < 0)
        return false;
    if (given > 0 && x == nullptr)
        return false;
    for (std::int32_t c = 0; c < given; ++c)
        if (x[c] == nullptr)
            return false;
    if (n == 0)
        return true;

    // Non-finite input never reaches a filter or a meter: the cleaned copy holds 0 in its place.
    const auto block = static_cast<std::size_t> (blockLength);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        // Channels lie one after another at a stride of blockLength, not n, so a short block uses
        // the same offsets.
        float* out = scratch.data() + static_cast<std::size_t> (c) * block;
        if (c < given)
        {
            const float* in = x[c] + first;
            for (std::int32_t i = 0; i < n; ++i)
                out[i] = finiteBits (bitsOf (in[i])) ? in[i] : 0.0f;
        }
        else
        {
            for (std::int32_t i = 0; i < n; ++i)
                out[i] = 0.0f;
        }
    }

    const std::uint64_t cap = tailCapacity;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const auto p = static_cast<std::int64_t> (framePosition);
        // These arrays hold one frame, so channels must not exceed 16.
        double value[16];
        double square[16];
        double infra[16];
        bool finite[16];
        double framePeak = 0.0;
        double frameEnergy = 0.0;
        std::int32_t frameFinite = 0;
        bool nonZero = false;
        bool holdsNonFinite = false;

        for (std::int32_t c = 0; c < channels; ++c)
        {
            auto& ch = channel[c];
            const float v = scratch[static_cast<std::size_t> (c) * block + static_cast<std::size_t> (i)];
            // Both filters run before either `continue` below, so that absent channels and zeroed
            // samples still move their states on in step with the others.
            const double w = crossover.lowSample (c, v);
            const double k = kWeightSample (kWeighting, c, v);
            value[c] = square[c] = infra[c] = 0.0;
            finite[c] = false;

            if (c >= given)
            {
                ++ch.absentSamples;
                continue;
            }
            // Read from the caller's data, as the copy in scratch has already lost the non-finite
            // value.
            const std::uint32_t bits = bitsOf (x[c][first + i]);
            ch.latestBits = bits;
            if (! finiteBits (bits))
            {
                ch.latestFinite = 0;
                ++ch.nonFiniteSamples;
                ++nonFiniteInput;
                holdsNonFinite = true;
                // A non-finite sample counts as non-zero for the edges but adds nothing to
                // framePeak, so it cannot by itself make a frame count as signal.
                nonZero = true;
                continue;
            }
            ch.latestFinite = 1;
            finite[c] = true;
            ++ch.finiteSamples;
            ++frameFinite;
            const double s = v;
            value[c] = s;
            square[c] = s * s;
            ch.hopSquares += square[c];
            // A filter result can overflow although its input was finite. It is then counted and
            // left out, since adding it would ruin the hop's sum.
            if (! std::isfinite (w))
            {
                ++nonFiniteIntermediates;
                ch.infraUsable = 0;
            }
            else
            {
                infra[c] = w * w;
                ch.hopInfra += infra[c];
            }
            if (! std::isfinite (k))
            {
                ++nonFiniteIntermediates;
                ++nonFiniteLoudness;
            }
            else
            {
                ch.hopKWeighted += k * k;
            }
            const double magnitude = std::fabs (s);
            if (magnitude > ch.peak)
                ch.peak = magnitude;
            if (magnitude > framePeak)
                framePeak = magnitude;
            frameEnergy += square[c];
            if (s != 0.0)
                nonZero = true;
        }

        // Only frames finite in both channels are compared, so equal bits imply equal values. +0
        // against −0 raises the value count but not the bit count.
        if (channels == 2 && given == 2 && finite[0] && finite[1])
        {
            const float l = x[0][first + i];
            const float r = x[1][first + i];
            stereo.add (l, r);
            ++stereoFrames;
            if (l == r)
                ++stereoValueEqual;
            if (bitsOf (l) == bitsOf (r))
                ++stereoBitIdentical;
        }

        // The loudest channel decides for the whole frame, and a peak exactly at the floor is
        // still silence.
        const bool above = framePeak > silenceAmplitude;
        if (above)
        {
            if (firstSignalFrame < 0)
                firstSignalFrame = p;
            lastSignalFrame = p;
            nonFiniteSinceSignal = 0;
            for (std::int32_t c = 0; c < channels; ++c)
            {
                auto& ch = channel[c];
                // Signal has returned, so the silence held since the last signal frame belongs to
                // the programme after all. With 100 signal frames, 50 silent, 10 signal and 30
                // silent, the span sums cover 160 frames and the last 30 stay pending.
                detail::addCompensated (ch.spanSum, ch.spanSumCompensation, ch.pendingSum + value[c]);
                detail::addCompensated (ch.spanSquares, ch.spanSquaresCompensation, ch.pendingSquares + square[c]);
                detail::addCompensated (ch.spanInfra, ch.spanInfraCompensation, ch.pendingInfra + infra[c]);
                ch.pendingSum = ch.pendingSquares = ch.pendingInfra = 0.0;
                ch.trailingSilentFrames = 0;
                ch.signalSeen = 1;
                ch.signalGiven = c < given ? 1 : 0;
                ch.signalBits = c < given ? bitsOf (x[c][first + i]) : 0u;
                ch.signalFinite = finite[c] ? 1 : 0;
            }

            // Only the newest frames of the silence before this one can still be in the window.
            const std::uint64_t k = pendingFrames;
            const std::uint64_t m = k < cap ? k : cap;
            // Skipped frames still advance tailWritten, so tailWritten + pendingFrames equals the
            // frames handled so far and a slot is the frame index modulo cap. With cap 4 and 6
            // pending frames, 2 are skipped and slots 2, 3, 0 and 1 are copied, oldest first.
            tailWritten += k - m;
            for (std::uint64_t j = 0; j < m; ++j)
            {
                const auto from = static_cast<std::size_t> ((k - m + j) % cap);
                const auto to = static_cast<std::size_t> (tailWritten % cap);
                tailEnergy[to] = pendingEnergy[from];
                tailCount[to] = pendingCount[from];
                ++tailWritten;
            }
            pendingFrames = 0;
            const auto at = static_cast<std::size_t> (tailWritten % cap);
            tailEnergy[at] = frameEnergy;
            tailCount[at] = frameFinite;
            ++tailWritten;
        }
        else
        {
            if (holdsNonFinite)
            {
                if (firstSignalFrame < 0)
                    ++nonFiniteBeforeSignal;
                // Set back to 0 by each signal frame, so what remains at the end counts only
                // frames after the last signal.
                ++nonFiniteSinceSignal;
            }
            const bool signalSeen = firstSignalFrame >= 0;
            for (std::int32_t c = 0; c < channels; ++c)
            {
                auto& ch = channel[c];
                // Leading silence is kept out of the span sums, yet it does enter the pending ring
                // below and can reach the tail ring with the first signal frame.
                if (signalSeen)
                {
                    ch.pendingSum += value[c];
                    ch.pendingSquares += square[c];
                    ch.pendingInfra += infra[c];
                }
                // A finite silent sample is leading silence before the programme, trailing after it.
                if (finite[c])
                {
                    if (signalSeen)
                        ++ch.trailingSilentFrames;
                    else
                        ++ch.leadingSilentFrames;
                }
            }
            // The ring keeps the newest cap frames, while pendingFrames goes on counting the whole
            // silence.
            const auto at = static_cast<std::size_t> (pendingFrames % cap);
            pendingEnergy[at] = frameEnergy;
            pendingCount[at] = frameFinite;
            ++pendingFrames;
        }

        // Both kinds of edge share one counter: the samples 0, 0.5, 0 give four events, a rise and
        // a fall of each kind.
        if ((above ? 1 : 0) != previousAbove)
        {
            ++edgeEvents;
            previousAbove = above ? 1 : 0;
        }
        if (nonZero)
        {
            if (firstNonZeroFrame < 0)
                firstNonZeroFrame = p;
            lastNonZeroFrame = p;
        }
        if ((nonZero ? 1 : 0) != previousNonZero)
        {
            ++edgeEvents;
            previousNonZero = nonZero ? 1 : 0;
        }

        ++framePosition;
        // The counter runs on across calls, so the flush falls on the same frames however the
        // audio is split into blocks.
        if (++flushCounter == 64)
        {
            flushCounter = 0;
            flushFilterStates (crossover.low1);
            flushFilterStates (crossover.low2);
            flushFilterStates (crossover.high1);
            flushFilterStates (crossover.high2);
        }
        // framePosition has already moved on, so a hop of 480 frames closes after frame 479 with
        // that frame in its sums. Hops may end in the middle of a block.
        if (framePosition == nextHopBoundary)
        {
            closeHop();
            nextHopBoundary += hopFrames;
        }
    }

    // The meters take the block whole, after the walk, so a hop closed above ran before they had
    // received any of this block.
    const float* cleaned[16];
    for (std::int32_t c = 0; c < channels; ++c)
        cleaned[c] = scratch.data() + static_cast<std::size_t> (c) * block;
    meter.process (cleaned, channels, n);
    truePeak.process (cleaned, channels, n);
    return true;
}
} // namespace vantrel::session
