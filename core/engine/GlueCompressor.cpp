/*
 * Compresses audio in place: each frame the detector derives a gain from the key or the audio, the
 * makeup is added in dB, and the product scales samples read back from per-channel delay rings.
 * prepare sizes the rings and must succeed before process will run; configure may follow at any
 * time and works within that capacity. Rings, write positions, detector state and the makeup ramp
 * carry over from block to block until reset clears them.
 */
#include "core/engine/GlueCompressor.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
bool GlueCompressor::prepare (double rate, int block, int channels, double lookaheadMs) noexcept
{
    // Cleared first, so any early return leaves the compressor refusing to process.
    prepared = 0;
    if (! (std::isfinite (rate) && rate > 0.0 && rate <= 3000000.0) || block < 1 || channels < 1 || channels > maxChannelCount)
        return false;
    if (! (std::isfinite (lookaheadMs) && lookaheadMs >= 0.0 && lookaheadMs <= 250.0))
        return false;

    // Rounds up while configure rounds to nearest, so the configured delay fits: 1 ms at 44100 Hz
    // reserves 45 frames and uses 44.
    const int frames = static_cast<int> (std::ceil (lookaheadMs * 0.001 * rate));
    try
    {
        rings.assign (static_cast<std::uint64_t> (channels) * static_cast<std::uint64_t> (frames + 1), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        // Caught here because an exception leaving a noexcept function would end the program.
        return false;
    }
    maxChannels = channels;
    sampleRate = rate;
    capacity = frames;
    ringLength = frames + 1;
    delays.fill (0);
    positions.fill (0);

    detector.sampleRate = rate;
    detector.configure();
    detector.envelope = 0.0f;
    detector.gainDb = 0.0f;

    makeupLength = std::max (1, static_cast<int> (std::lround (rate * 0.03)));
    // Rate, capacity and ring length must be set by now, since configure computes with them. The
    // -1 makes any look-ahead count as a change, and firstApply keeps the makeup from ramping.
    lookaheadInUse = -1;
    firstApply = 1;
    configure (settings);
    reset();
    prepared = 1;
    return true;
}

void GlueCompressor::configure (const GlueSettings& newSettings) noexcept
{
    settings = newSettings;
    const CompressorBlock& s = newSettings.curve;
    detector.detectorMode = s.detectorRms;
    detector.powerLink = s.unlinked != 0 ? 1 : 0;
    detector.rmsWindowMs = s.rmsWindowMs;
    detector.kind = s.mode;
    detector.thresholdDb = s.thresholdDb;
    detector.ratio = s.ratio;
    detector.kneeDb = s.kneeDb;
    detector.rangeDb = s.rangeDb;
    detector.attackMs = s.attackMs;
    detector.releaseMs = s.releaseMs;
    detector.configure();

    double ms = newSettings.lookaheadMs;
    if (! (std::isfinite (ms) && ms >= 0.0))
        ms = 0.0;
    ms = std::min (ms, 250.0);
    // Before a preparation the capacity is 0, so the delay is 0 too.
    const int n = std::clamp (static_cast<int> (std::lround (ms * 0.001 * sampleRate)), 0, capacity);
    for (auto& d : delays)
        d = std::min (ringLength, n);
    // A new delay would otherwise read samples placed for the old one; clearing costs a gap of n
    // silent frames.
    if (n != lookaheadInUse)
    {
        std::fill (rings.begin(), rings.end(), 0.0f);
        positions.fill (0);
    }
    lookaheadInUse = n;

    // Automatic makeup gives back half of what the curve takes from a full-scale input.
    const double makeupDb = std::isfinite (s.makeupDb) ? s.makeupDb : 0.0;
    // Reads the detector's curve, so it has to follow the detector's configuration. A curve gain
    // of -9 dB at full scale and a makeup of 1 dB give 5.5 dB.
    const double t = makeupDb + (s.autoMakeup != 0 ? -0.5 * gainComputerDb (detector.curve, 0.0) : 0.0);
    if (firstApply != 0 || makeupLength < 1)
    {
        makeupCurrent = t;
        makeupRemaining = 0;
        makeupStep = 0.0;
    }
    else if (t != makeupTarget)
    {
        makeupCurrent = std::clamp (makeupCurrent, -1.0e6, 1.0e6);
        makeupRemaining = makeupLength;
        makeupStep = (std::clamp (t, -1.0e6, 1.0e6) - makeupCurrent) / makeupLength;
    }
    makeupTarget = t;
}

void GlueCompressor::reset() noexcept
{
    std::fill (rings.begin(), rings.end(), 0.0f);
    positions.fill (0);
    makeupCurrent = makeupTarget;
    makeupRemaining = 0;
    makeupStep = 0.0;
    detector.envelope = 0.0f;
    detector.gainDb = 0.0f;
    channelsInUse = 0;
    firstApply = 1;
}

void GlueCompressor::clearRing (int channel) noexcept
{
    if (channel < 0 || channel >= maxChannels)
        return;
    float* r = rings.data() + static_cast<std::int64_t> (channel) * ringLength;
    std::fill (r, r + ringLength, 0.0f);
    positions[(size_t) channel] = 0;
}

double GlueCompressor::stepMakeup() noexcept
{
    if (makeupRemaining > 0)
    {
        --makeupRemaining;
        // The last frame takes the target itself, which removes the rounding the steps have
        // gathered.
        makeupCurrent = makeupRemaining == 0 ? makeupTarget : makeupCurrent + makeupStep;
    }
    return makeupCurrent;
}

bool GlueCompressor::process (float* const* audio, int channelCount, int frames, const float* const* key, int keyChannels,
                              float* trace, std::int64_t traceCapacity) noexcept
{
    // All checks come before the first write, so a refused call changes neither audio nor state.
    if (channelCount < 0 || frames < 0 || prepared == 0 || channelCount > maxChannels)
        return false;
    if (keyChannels < 0 || keyChannels > maxChannelCount || (trace != nullptr && traceCapacity < frames))
        return false;
    if ((channelCount > 0 && audio == nullptr) || (keyChannels > 0 && key == nullptr))
        return false;
    for (int c = 0; c < channelCount; ++c)
        if (audio[c] == nullptr)
            return false;
    for (int c = 0; c < keyChannels; ++c)
        if (key[c] == nullptr)
            return false;
    if (frames == 0)
        return true;

    // Cleared by the first block with frames, not by configure, so repeated configurations before
    // it all set the makeup at once.
    firstApply = 0;
    // A channel that drops out, or comes in beside channels already running, starts from silence.
    for (int c = channelCount; c < channelsInUse; ++c)
        clearRing (c);
    // With no channels in use the rings are already silent, cleared by reset or by the loop above.
    if (channelsInUse > 0)
        for (int c = channelsInUse; c < channelCount; ++c)
            clearRing (c);
    channelsInUse = channelCount;

    if (channelCount == 0)
    {
        // Without audio the detector still follows the key, or silence, and the makeup ramp moves
        // on, so both are current when channels return.
        if (keyChannels > 0)
        {
            for (int j = 0; j < frames; ++j)
            {
                const float g = detector.gainAt (key, keyChannels, j);
                if (trace != nullptr)
                    trace[j] = g;
            }
        }
        else if (trace != nullptr)
        {
            for (int j = 0; j < frames; ++j)
                trace[j] = detector.gainOf (0.0f);
        }
        else
        {
            detector.advanceSilence (frames);
        }
        detector.flush();
        for (int j = 0; j < frames && makeupRemaining > 0; ++j)
            stepMakeup();
        return true;
    }

    const float* const* keyRows = keyChannels > 0 ? key : audio;
    const int keyCount = keyChannels > 0 ? keyChannels : channelCount;
    for (int j = 0; j < frames; ++j)
    {
        // The detector reads frame j of every key channel before the loop below overwrites it,
        // which lets the audio serve as its own key.
        const float g = detector.gainAt (keyRows, keyCount, j);
        if (trace != nullptr)
            trace[j] = g;
        // The trace has received the gain without makeup. The clamp keeps the factor between 1e-20
        // and 1e20, within float range.
        const double db = std::clamp (static_cast<double> (g) + stepMakeup(), -400.0, 400.0);
        const float factor = static_cast<float> (std::pow (10.0, db / 20.0));
        for (int c = 0; c < channelCount; ++c)
        {
            float* r = rings.data() + static_cast<std::int64_t> (c) * ringLength;
            std::int32_t& p = positions[(size_t) c];
            // Written before the read, so a delay of 0 returns the current sample.
            r[p] = audio[c][j];
            const int from = p - delays[(size_t) c];
            // Wraps a negative index: in a ring of 49, position 10 with delay 48 gives -38 and so
            // slot 11, the oldest sample.
            const float delayed = r[from < 0 ? from + ringLength : from];
            p = p + 1 == ringLength ? 0 : p + 1;
            audio[c][j] = delayed * factor;
        }
    }
    detector.flush();
    return true;
}
} // namespace vantrel::session
