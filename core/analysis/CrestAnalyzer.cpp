/*
 * Measures a source along two tracks: peaks and mean squares of the raw samples per window, and
 * band peaks and energies of a 4x oversampled copy, which the band split stores in hopTable. After
 * prepare, feed or oversampleInto passes audio through acceptBlock and then takeChunk, at most
 * 1024 frames at a time, and finish flushes the tail and closes what is open. With oversampleInto
 * the band split runs elsewhere and takeShares brings its counters back. framesFed ties the tracks
 * together, since finish derives from it how many oversampled samples are still owed.
 */
#include "core/analysis/CrestAnalyzer.h"

#include "core/numeric/PortableMath.h"
#include "core/numeric/ZeroedArray.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
constexpr int factor = 4;
constexpr int tapsPerPhase = 32;
constexpr std::int32_t chunkFrames = 1024;
// Holds one chunk after oversampling, 4 x 1024 = 4096 values, so it must grow with chunkFrames or
// factor; the flush in finish needs only 4 x 32 = 128.
constexpr std::int64_t scratchPerChannel = 4096;

// What one 4x, 32-tap resampler of `channels` channels holds: the prototype and its polyphase
// table, and per channel the doubled up and down histories and their two positions.
std::uint64_t upsamplerBytes (std::uint64_t channels) noexcept
{
    const std::uint64_t taps = factor * tapsPerPhase;
    return sizeof (float) * (taps + taps) + channels * (sizeof (float) * (2 * tapsPerPhase + 2 * taps) + 2 * sizeof (int));
}
} // namespace

std::uint64_t CrestAnalyzer::bufferBytes (const BandMeterFootprint& f) noexcept
{
    return sizeof (double) * (f.bandValues + 3 * f.hops) + sizeof (float) * f.channelScratch + upsamplerBytes (f.channels);
}

bool CrestAnalyzer::prepare (double rate, std::int32_t channelCount, std::int64_t frames) noexcept
{
    // Cleared before any check, so a set-up that is refused halfway leaves an analyser that feed
    // and finish turn away.
    prepared = 0;
    failed = 0;
    lastHop = -1;
    windowsClosed = 0;
    framesFed = 0;

    // The band meter's planner holds exactly this analyser's limits on the format, the hop, the
    // block and the band edges, and its hop count sizes the traces.
    const BandMeterFootprint f = planBandMeterFootprint (rate, channelCount, frames, requested);
    if (! f.ok)
        return false;

    settings = requested;
    hopFrames = static_cast<std::int32_t> (f.hopFrames);
    channels = channelCount;
    hopCapacity = static_cast<std::int64_t> (f.hops);
    sampleRate = rate;

    if (! allocateZeroed (hopTable, f.bandValues) || ! allocateZeroed (windowPeaks, f.hops) || ! allocateZeroed (windowMeanSquares, f.hops)
        || ! allocateZeroed (hopSamples, f.hops) || ! allocateZeroed (scratch, f.channelScratch))
        return false;
    // This method is noexcept, so a std::bad_alloc leaving it would end the program; it becomes
    // the same false as the other refusals.
    try
    {
        if (! upsampler.prepare (factor, tapsPerPhase, channelCount))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        upsampler.clear();
        return false;
    }

    // The split sees the oversampled signal, so a 48000 Hz source is designed for at 192000 Hz
    // while the band edges stay in real Hz.
    designBandSplit (split, factor * rate, channelCount, settings.bandEdgesHz);
    // The split gets plain pointers while the unique_ptrs here keep ownership, so a new allocation
    // of hopTable or hopSamples needs these lines again.
    split.sectionFrames = hopFrames;
    split.rows = hopTable.get();
    split.rowSamples = hopSamples.get();
    split.rowCapacity = hopCapacity;

    floorPower = portableExp10 (settings.floorDb / 10.0);
    bandShareFloorPower = portableExp10 (settings.bandShareFloorDb / 10.0);
    prepared = 1;
    reset();
    return true;
}

// Also sets finished back to 0, so a closed analyser takes audio again; prepared and failed are
// left as they are.
void CrestAnalyzer::reset() noexcept
{
    split.reset();
    upsampler.reset();
    if (scratch != nullptr)
        std::fill (scratch.get(), scratch.get() + scratchPerChannel * channels, 0.0f);
    // The fill lengths come from hopCapacity and channels, not from the buffers, so both have to
    // agree with what prepare allocated.
    const auto hops = static_cast<size_t> (std::max<std::int64_t> (hopCapacity, 0));
    if (hopTable != nullptr)
        std::fill (hopTable.get(), hopTable.get() + 10 * hops, 0.0);
    for (auto* trace : { windowPeaks.get(), windowMeanSquares.get(), hopSamples.get() })
        if (trace != nullptr)
            std::fill (trace, trace + hops, 0.0);
    finished = 0;
    mostChannels = previousChannels = 0;
    framesShort = framesFed = 0;
    nonFinite = 0;
    firstNonFinite = -1;
    openPeak = openSum = 0.0;
    openCount = openFrames = 0;
    windowsClosed = 0;
    lastHop = -1;
}

bool CrestAnalyzer::feed (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frames) noexcept
{
    if (! acceptBlock (channelPointers, channelCount, frames))
        return false;
    for (std::int64_t done = 0; done < frames;)
    {
        const auto n = static_cast<std::int32_t> (std::min<std::int64_t> (chunkFrames, frames - done));
        takeChunk (channelPointers, channelCount, done, n);
        done += n;
    }
    return true;
}

// Dividing stride rather than multiplying frames keeps the test from overflowing: a stride of 4095
// holds 1023 whole frames, so 1024 are refused.
bool CrestAnalyzer::oversampleInto (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frames,
                                    float* work, std::int64_t stride) noexcept
{
    // With every channel in every call no channel's history is ever cleared, which would reach
    // into the band split while its shares run.
    if (channelCount != channels || work == nullptr || frames < 0 || stride / factor < frames)
        return false;
    if (! acceptBlock (channelPointers, channelCount, frames))
        return false;
    for (std::int64_t done = 0; done < frames;)
    {
        const auto n = static_cast<std::int32_t> (std::min<std::int64_t> (chunkFrames, frames - done));
        takeChunk (channelPointers, channelCount, done, n, work + factor * done, stride);
        done += n;
    }
    return true;
}

// finish reads split.countedSamples and split.sectionSamples, so a team hands its counters back
// before calling it.
void CrestAnalyzer::takeShares (const MultibandCounters& reached, std::uint64_t failures) noexcept
{
    takeMultibandShares (split, reached, failures);
}

// The checks and the channel bookkeeping of a block, before its chunks; true when it is taken.
bool CrestAnalyzer::acceptBlock (const float* const* channelPointers, std::int32_t channelCount, std::int64_t frames) noexcept
{
    if (prepared == 0 || failed != 0 || finished != 0 || channelCount < 0 || channelCount > channels || frames < 0)
        return false;
    // An empty block is taken before the pointers are looked at, and leaves the channel histories
    // alone even when it names fewer channels.
    if (frames == 0)
        return true;
    if (channelCount > 0)
    {
        if (channelPointers == nullptr)
            return false;
        for (std::int32_t k = 0; k < channelCount; ++k)
            if (channelPointers[k] == nullptr)
                return false;
    }

    // Frames are compared with the widest block so far: 480 stereo frames and then 480 mono ones
    // make framesShort 480, the reverse order leaves it 0.
    if (channelCount > mostChannels)
        mostChannels = channelCount;
    else if (channelCount < mostChannels)
        framesShort += frames;
    // A channel that stops must not carry its old history into a later block that has it again.
    for (std::int32_t k = channelCount; k < previousChannels; ++k)
    {
        // Each history is held doubled, so channel k starts at 2 x rowLength x k; with rows of 32,
        // channel 1 is values 64 to 127.
        const auto row = static_cast<size_t> (upsampler.rowLength);
        std::fill_n (upsampler.upHistories.begin() + static_cast<std::ptrdiff_t> (2 * row * static_cast<size_t> (k)),
                     2 * row, 0.0f);
        upsampler.upPositions[static_cast<size_t> (k)] = 0;
        split.clearChannel (k);
    }
    previousChannels = channelCount;
    return true;
}

void CrestAnalyzer::takeChunk (const float* const* channelPointers, std::int32_t channelCount, std::int64_t offset,
                               std::int32_t frames, float* work, std::int64_t stride) noexcept
{
    const float* in[16] {};
    float* out[16] {};
    for (std::int32_t k = 0; k < channelCount; ++k)
    {
        in[k] = channelPointers[k] + offset;
        out[k] = work != nullptr ? work + stride * k : scratch.get() + scratchPerChannel * k;
    }
    if (channelCount > 0)
        upsampler.upsample (in, channelCount, frames, out);

    for (std::int32_t i = 0; i < frames; ++i)
    {
        double framePeak = 0.0;
        for (std::int32_t k = 0; k < channelCount; ++k)
        {
            const double x = in[k][i];
            // The oversampler has already run on the raw input, so skipping a sample here changes
            // the window's peak and mean square alone.
            if (! std::isfinite (x))
            {
                if (nonFinite != std::numeric_limits<std::uint64_t>::max())
                    ++nonFinite;
                // framesFed still holds the total before this chunk, so i = 5 in a chunk that
                // follows 1024 frames is frame 1029.
                if (firstNonFinite < 0)
                    firstNonFinite = framesFed + i;
                continue;
            }
            framePeak = std::max (framePeak, std::fabs (x));
            openSum += x * x;
            ++openCount;
        }
        openPeak = std::max (openPeak, framePeak);
        if (++openFrames >= hopFrames)
        {
            if (windowsClosed < hopCapacity)
            {
                windowPeaks[static_cast<size_t> (windowsClosed)] = openPeak;
                windowMeanSquares[static_cast<size_t> (windowsClosed)] = openCount > 0 ? openSum / static_cast<double> (openCount) : 0.0;
            }
            // Counts on past a full trace, so readers must clamp it to hopCapacity before they
            // index with it.
            ++windowsClosed;
            openPeak = openSum = 0.0;
            openCount = openFrames = 0;
        }
    }

    if (work == nullptr)
        multibandEnergy (split, scratch.get(), factor * frames, channelCount, -1);
    framesFed += frames;
}

void CrestAnalyzer::closeHop() noexcept
{
    split.closeSection();
}

void CrestAnalyzer::finish() noexcept
{
    if (prepared == 0 || finished != 0)
        return;

    // The oversampler holds the last frames in its delay line: 32 silent frames push them out,
    // and the band split counts just as many of them as make every frame fed four samples.
    const std::int32_t flushChannels = std::clamp (previousChannels, 0, channels);
    if (failed == 0 && flushChannels > 0 && scratch != nullptr)
    {
        static constexpr float silence[tapsPerPhase] {};
        const float* in[16] {};
        float* out[16] {};
        for (std::int32_t k = 0; k < flushChannels; ++k)
        {
            in[k] = silence;
            out[k] = scratch.get() + scratchPerChannel * k;
        }
        upsampler.upsample (in, flushChannels, tapsPerPhase, out);
        // With 1000 frames fed and 3940 samples counted, 60 of the 128 flushed ones are owed. The
        // maximum keeps the number from going negative, as -1 is what takeChunk passes for an
        // ordinary chunk.
        const std::int64_t owed = std::max<std::int64_t> (0, factor * framesFed - split.countedSamples);
        multibandEnergy (split, scratch.get(), factor * tapsPerPhase, flushChannels, owed);
    }
    if (split.sectionSamples > 0)
        closeHop();

    // A last window shorter than hopFrames is divided by its own count, so no silence is averaged
    // in.
    if (openFrames > 0)
    {
        if (windowsClosed < hopCapacity && windowPeaks != nullptr && windowMeanSquares != nullptr)
        {
            windowPeaks[static_cast<size_t> (windowsClosed)] = openPeak;
            windowMeanSquares[static_cast<size_t> (windowsClosed)] = openCount > 0 ? openSum / static_cast<double> (openCount) : 0.0;
        }
        ++windowsClosed;
        openPeak = openSum = 0.0;
        openCount = openFrames = 0;
    }
    finished = 1;
}
} // namespace vantrel::session
