#include "core/engine/BandProcessor.h"

#include "core/engine/BandNormalise.h"
#include "core/engine/SmoothingCoefficient.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t holdLimit = std::int64_t { 1 } << 52;

bool rateUsable (double rate) noexcept { return std::isfinite (rate) && 0.49 * rate >= 10.0 && rate <= 3000000.0; }

void addHold (BandDetector& d, int frames) noexcept { d.holdFrames = std::min (holdLimit, d.holdFrames + std::max (frames, 0)); }

/** A key sample as the detectors take it: NaN or infinite as 0, within ±1e6. */
inline float keySample (const float* const* key, int channel, int frame) noexcept
{
    if (key == nullptr || key[channel] == nullptr)
        return 0.0f;
    const float x = key[channel][frame];
    return std::isfinite (x) ? std::clamp (x, -1e6f, 1e6f) : 0.0f;
}

/** The rows of a block from frame `offset` on. */
struct RowsFrom
{
    std::array<float*, 16> rows {};

    RowsFrom (const float* const* from, int channels, int offset) noexcept
    {
        for (int c = 0; c < channels && c < 16; ++c)
            rows[static_cast<size_t> (c)] = from != nullptr && from[c] != nullptr ? const_cast<float*> (from[c]) + offset : nullptr;
    }
};

void clearStates (SvfSection& s, int from) noexcept
{
    for (int c = std::max (from, 0); c < 16; ++c)
        s.ic1eq[c] = s.ic2eq[c] = 0.0f;
}
} // namespace

bool BandProcessor::prepare (double rate, int channelCount) noexcept
{
    prepared = 0;
    if (! rateUsable (rate) || channelCount < 1 || channelCount > BandState::maxChannels)
        return false;
    sampleRate = rate;
    channels = channelCount;
    for (int s = 0; s < bandSlotCount; ++s)
    {
        BandDetector& d = detectors[static_cast<size_t> (s)];
        d.sampleRate = rate;
        d.channels = s == 0 ? channelCount : 1;
        d.bandPass.prepare (rate, d.channels);
        d.envelopeRate = rate;
        d.envelopeAttackMs = d.envelopeReleaseMs = 2.0;
        d.envelopeAttack = d.envelopeRelease = smoothingCoefficient (rate, 2.0);
        d.law = 0;
        d.computer.ratio = 4.0;
        d.computer.thresholdDb = 0.0;
        d.computer.mode = config::CompressorMode::downCompress;
        d.gainRate = rate;
        d.attack = smoothingCoefficient (rate, d.attackMs);
        d.release = smoothingCoefficient (rate, d.releaseMs);
        d.follower.sampleRate = rate;
        d.windowFrames = static_cast<std::int32_t> (std::lround (d.windowMs * 0.001 * rate));
        d.setupHz = d.setupQ = -1.0;
    }
    reset();
    prepared = 1;
    return true;
}

void BandProcessor::reset() noexcept
{
    for (BandDetector& d : detectors)
    {
        d.reset();
        d.follower.restart();
        d.follower.holdFramesLeft = d.windowFrames;
        d.holdFrames = 0;
    }
    engaged = fading = 0;
    detectorChannels = 0;
}

void BandProcessor::update (const BandSettings& band) noexcept
{
    for (int s = 0; s < bandSlotCount; ++s)
        detectors[static_cast<size_t> (s)].update (band, s);
    if (band.autoThreshold != autoThreshold)
        for (BandDetector& d : detectors)
        {
            d.gainDb = 0.0f;
            d.lastGainDb = 0.0;
        }
    setupAttack = attack = band.attack;
    setupRelease = release = band.release;
    dynamic = band.dynamic;
    depthDb = band.depthDb;
    thresholdDb = band.thresholdDb;
    autoThreshold = band.autoThreshold;
    direction = depthDb < 0.0 ? 1.0f : -1.0f;
}

void BandProcessor::clearDynamics (BandState& band) noexcept
{
    for (int s = 0; s < bandSlotCount; ++s)
    {
        detectors[static_cast<size_t> (s)].reset();
        band.slots[static_cast<size_t> (s)].dynamicGainDb = 0.0;
    }
}

bool BandProcessor::busy (const BandState& band) noexcept
{
    if (fadeOut == 0)
        return false;
    if (fading != 0)
        return true;
    if (band.settings.on == 0 || band.settings.suspended != 0)
        return false;
    for (const BandDetector& d : detectors)
        if (d.lastGainDb != 0.0)
        {
            fading = 1;
            return true;
        }
    return false;
}

bool BandProcessor::process (BandState& band, float* const* ch, int n, int frames, const float* const* key) noexcept
{
    if (n < 0 || frames < 0 || prepared == 0 || n > channels)
        return false;
    if (frames == 0)
        return band.process (ch, n, 0, false);

    const bool dynamicsOn = dynamic != 0 && std::fabs (depthDb) > 0.0;
    if (dynamicsOn && (key != nullptr || n == 0))
    {
        fading = 0;
        engaged = 1;
        for (int done = 0; done < frames; done += stretch)
        {
            const int count = std::min (stretch, frames - done);
            const RowsFrom rows (ch, n, done);
            if (! band.process (rows.rows.data(), n, count, true))
                return false;
            detect (band, key, n, done, count, false);
        }
        return true;
    }

    if (! band.process (ch, n, 0, false))
        return false;
    if (engaged != 0 && ! busy (band))
    {
        clearDynamics (band);
        engaged = 0;
    }
    if (fading != 0)
        return fadeOutBlock (band, ch, n, frames, key);
    for (BandDetector& d : detectors)
        addHold (d, frames);
    return band.process (ch, n, frames, false);
}

bool BandProcessor::fadeOutBlock (BandState& band, float* const* ch, int n, int frames, const float* const* key) noexcept
{
    int done = 0;
    while (done < frames && fading != 0)
    {
        const int count = std::min (stretch, frames - done);
        const RowsFrom rows (ch, n, done);
        if (! band.process (rows.rows.data(), n, count, true))
            return false;
        detect (band, key, n, done, count, true);
        done += count;
        const bool settled = std::all_of (detectors.begin(), detectors.end(), [] (const BandDetector& d) { return d.lastGainDb == 0.0; });
        if (settled)
        {
            fading = 0;
            clearDynamics (band);
            engaged = 0;
        }
    }
    if (done >= frames)
        return true;
    const RowsFrom rows (ch, n, done);
    return band.process (rows.rows.data(), n, frames - done, false);
}

void BandProcessor::detect (BandState& band, const float* const* key, int n, int start, int frames, bool releasing) noexcept
{
    const BandSettings& set = band.settings;
    const bool singleFilter = bandRunsSingleFilter (set);
    const int count = ! singleFilter && bandSlotRuns (set, 0) ? std::clamp (n, 0, 16) : 0;
    if (count < detectorChannels)
        clearStates (detectors[0].bandPass, count);
    detectorChannels = count;

    for (int s = 0; s < bandSlotCount; ++s)
    {
        BandDetector& d = detectors[static_cast<size_t> (s)];
        BandSlotFilter& slot = band.slots[static_cast<size_t> (s)];
        const bool runs = ! singleFilter && bandSlotRuns (set, s) && (s == 0 || n == 2);
        if (! runs)
        {
            if (d.running != 0)
                d.reset();
            d.lastGainDb = 0.0;
            addHold (d, frames);
            slot.dynamicGainDb = 0.0;
            continue;
        }
        if (d.running == 0)
        {
            // After a long pause the programme level is measured afresh; after a short one the
            // follower goes on as it was; in between it only hurries to catch up again.
            const double pausedMs = static_cast<double> (d.holdFrames) * 1000.0 / sampleRate;
            const double t = d.follower.timeMs;
            if (pausedMs > 4.0 * t)
            {
                d.follower.restart();
                d.follower.holdFramesLeft = d.windowFrames;
            }
            else if (pausedMs > 0.25 * t)
                d.follower.holdFramesLeft = d.windowFrames;
            d.holdFrames = 0;
            d.running = 1;
        }

        for (int i = start; i < start + frames; ++i)
        {
            float e = 0.0f;
            if (s == 0)
            {
                for (int c = 0; c < count; ++c)
                    e = std::max (e, std::fabs (svfTick (d.bandPass, c, keySample (key, c, i))));
            }
            else
            {
                const float l = keySample (key, 0, i);
                const float r = n == 2 ? keySample (key, 1, i) : 0.0f;
                const float x = s == 1 ? l : (s == 2 ? r : (s == 3 ? (l + r) * 0.5f : (l - r) * 0.5f));
                e = std::fabs (svfTick (d.bandPass, 0, x));
            }
            float level = 0.0f;
            if (d.law == 1)
            {
                const float p = e * e;
                d.envelope = p + (d.envelope - p) * (d.envelope < p ? d.envelopeAttack : d.envelopeRelease);
                level = std::sqrt (d.envelope);
            }
            else
            {
                d.envelope = e + (d.envelope - e) * (d.envelope < e ? d.envelopeAttack : d.envelopeRelease);
                level = d.envelope;
            }
            if (std::isfinite (level))
                d.follower.add (level);

            float target = 0.0f;
            if (! releasing)
            {
                const double levelDb = level > 1e-9f ? static_cast<double> (fastLevelDb (level)) : -180.0;
                bool measure = true;
                double x = levelDb;
                if (set.autoThreshold != 0)
                {
                    measure = d.follower.gateOpen != 0;
                    x = (d.follower.started != 0 ? levelDb - d.follower.levelDb : 0.0) - d.marginDb;
                }
                if (measure)
                    target = static_cast<float> (gainComputerDb (d.computer, x)) * direction;
            }
            const float c = std::fabs (target) > std::fabs (d.gainDb) ? d.attack : d.release;
            d.gainDb = target + (d.gainDb - target) * c;
        }

        d.follower.update (frames);
        if (releasing && std::fabs (d.gainDb) < 1e-6f)
            d.gainDb = 0.0f;
        d.lastGainDb = d.gainDb;
        slot.dynamicGainDb = std::isfinite (d.lastGainDb) ? std::clamp (d.lastGainDb, -60.0, 60.0) : 0.0;

        // Nothing non-finite or subnormal stays in the detector.
        flushFilterStates (d.bandPass);
        const float floor = d.law == 1 ? 1e-30f : 1e-15f;
        if (! std::isfinite (d.envelope) || std::fabs (d.envelope) < floor)
            d.envelope = 0.0f;
        if (! std::isfinite (d.follower.sum) || std::fabs (d.follower.sum) < 1e-15)
            d.follower.sum = 0.0;
        if (! std::isfinite (d.gainDb) || std::fabs (d.gainDb) < 1e-15f)
            d.gainDb = 0.0f;
    }
}
} // namespace vantrel::session
