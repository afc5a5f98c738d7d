// The output-stage update of the processing chain: the pending settings taken over and pushed
// into the running stages, and the glue's parallel mix.
#include "core/engine/ProcessingChain.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// Layout and settings keep their switches as bytes, so anything but 0 counts as on.
bool on (std::uint8_t flag) noexcept
{
    return flag != 0;
}

// The position in this array is the stage's index in `changed`. The old and the new settings are
// compared place by place, so a stage added or moved here has to move in every place that reads
// `changed` by index.
std::array<std::uint8_t, 6> bypassFlags (const StageSettings& s) noexcept
{
    return { s.bandsBypassed, s.monoBassBypassed, s.glueRouting.glueBypassed, s.saturationBypassed, s.limiterBypassed, s.ditherBypassed };
}

/** The limiter's record with the clipper's amount: what the peak cut leaves over the ceiling
    for the needles, which go off when more than 12 dB would be left or the remainder is not a
    number. */
LimiterSettings limiterRecord (const StageSettings& s) noexcept
{
    LimiterSettings l = s.limiter;
    const PeakClipperBlock& p = s.peakClipper;
    // With a cut or a reference that is not finite the record passes through as it was set. The
    // peak cut is judged only when both can be reckoned with.
    if (l.peakCut && std::isfinite (p.cutDb) && std::isfinite (p.referenceDb))
    {
        const double g = std::isnan (s.secondGainDb) ? 0.0 : std::clamp (s.secondGainDb, -60.0, 60.0);
        // A reference of 2 dB raised by a second gain of 3 dB stands 6 dB over a ceiling of -1 dB;
        // a cut of 4 dB leaves 2 dB as headroom. A remainder below zero, where the clipper takes
        // more than the excess, is held at 0.
        const double remainder = p.referenceDb + g - l.ceilingDb - p.cutDb;
        if (! std::isfinite (remainder) || remainder > 12.0)
            l.peakCut = false;
        else
            l.cutHeadroomDb = std::max (remainder, 0.0);
    }
    return l;
}
} // namespace

// Takes `targetStages` over as `stages` and hands each stage present in the layout its part. Marks
// in `changed` are only set here, never cleared, so a mark from an earlier update stays until it
// is consumed elsewhere.
void ProcessingChain::updateStages() noexcept
{
    const auto wanted = bypassFlags (targetStages);
    if (appliedOnce != 0)
    {
        // The flags still in force have to be read before `stages` is overwritten below;
        // afterwards both sides would be equal and no switch would be noticed.
        const auto before = bypassFlags (stages);
        for (size_t i = 0; i < changed.size(); ++i)
            if (before[i] != wanted[i])
                changed[i] = 1;
    }
    else
    {
        // The first update has no earlier settings to compare with, so every stage counts as
        // changed and `switchAtOnce` is raised.
        changed.fill (1);
        appliedOnce = 1;
        switchAtOnce = 1;
    }
    stages = targetStages;

    const bool atOnce = rampsAtOnce != 0;
    setGainTarget (inputGainRamp, gainFromDb (stages.inputGainDb), thirtyMs, atOnce);
    setGainTarget (secondGainRamp, gainFromDb (stages.secondGainDb), thirtyMs, atOnce);

    // Each band glides to its new settings on its own grid; without a bank no band runs dynamics.
    if (bandBank != nullptr)
        bandBank->apply (stages.bands);
    bandsActive = bandBank != nullptr && activeBandSlots (stages.bands) > 0 ? 1 : 0;

    if (on (layout.monoBassA) || on (layout.monoBassB))
        monoBass.update (stages.monoBass, on (layout.monoBassA), on (layout.monoBassB), on (stages.monoBassBypassed));

    if (on (layout.glue))
    {
        glueSettings = { stages.glue, layout.glueLookaheadMs };
        // A bypassed glue is a neutral compressor, so its detector and rings keep running.
        if (on (stages.glueRouting.glueBypassed))
        {
            // Only the copy in `glueSettings` is made neutral. `stages.glue` keeps the real curve,
            // so the update that lifts the bypass brings it back.
            glueSettings.curve.mode = 0;
            glueSettings.curve.ratio = 1.0;
            glueSettings.curve.makeupDb = 0.0;
            glueSettings.curve.autoMakeup = 0;
        }
        glue.configure (glueSettings);
    }

    // A mix that is not finite becomes 1, the compressed signal alone; 1.7 is held at 1 and -0.2
    // at 0.
    const double mix = stages.glueRouting.glueMix;
    setGainTarget (glueMixRamp, static_cast<float> (std::isfinite (mix) ? std::clamp (mix, 0.0, 1.0) : 1.0), thirtyMs, atOnce);

    if (on (layout.saturation))
        shaper.setSettings (stages.saturation);

    if (on (layout.truePeak))
    {
        const PeakClipperBlock& p = stages.peakClipper;
        // The ceiling is the expected true peak less the cut: 1.5 dBTP with a cut of 2 dB gives
        // -0.5 dBTP. Without both numbers it is passed on as not a number, not as a made-up level.
        const double ceiling = std::isfinite (p.expectedInputTruePeakDbTp) && std::isfinite (p.betweenCutDb)
                                   ? p.expectedInputTruePeakDbTp - p.betweenCutDb
                                   : std::numeric_limits<double>::quiet_NaN();
        peakCut.setSettings (on (p.bypass), ceiling);
    }

    if (on (layout.limiter))
    {
        limiterSettings = limiterRecord (stages);
        limiter.configure (limiterSettings);
    }

    if (on (layout.dither))
    {
        // Copied before `set`, so the comparison below sees the old seed, depth and shaping.
        const DitherSettings before = dither.settings;
        dither.set (stages.dither);
        // A new seed starts new noise; a new depth or shaping only forgets the old errors.
        if (stages.dither.seed != before.seed)
            dither.seed();
        else if (stages.dither.bits != before.bits || stages.dither.shaping != before.shaping)
            for (DitherChannel& c : dither.channelStates)
                c.errors = {};
    }
}

// Blends the glue's delayed input with its output in place. All pointers are checked before the
// first write, so a missing channel leaves the whole block untouched.
void ProcessingChain::mixGlue (float* const* blockChannels) noexcept
{
    const int frames = block;
    const int count = std::min (channels, glueDelay.maxChannels);
    if (blockChannels == nullptr || frames <= 0 || count <= 0)
        return;
    for (int c = 0; c < count; ++c)
        if (blockChannels[c] == nullptr)
            return;
    // A settled mix needs no ramp: at 1 the block already holds the result, at 0 the dry signal is
    // copied over it, and between them one fixed weight serves all frames.
    if (glueMixRamp.remaining <= 0)
    {
        const float m = glueMixRamp.target;
        if (m == 1.0f)
            return;
        for (int c = 0; c < count; ++c)
        {
            const float* dry = glueDelay.output (c);
            float* wet = blockChannels[c];
            if (m == 0.0f)
                std::copy (dry, dry + frames, wet);
            else
                for (int i = 0; i < frames; ++i)
                    wet[i] = static_cast<float> (dry[i] * (1.0 - m) + wet[i] * static_cast<double> (m));
        }
        return;
    }

    double current = glueMixRamp.current;
    std::int32_t remaining = glueMixRamp.remaining;
    for (int c = 0; c < count; ++c)
    {
        // Each channel walks the ramp from the same start, so all channels have the same mix at
        // the same frame. The ramp's own state is written back once, after the last channel.
        current = glueMixRamp.current;
        remaining = glueMixRamp.remaining;
        const float* dry = glueDelay.output (c);
        float* wet = blockChannels[c];
        for (int i = 0; i < frames; ++i)
        {
            if (remaining > 0)
            {
                // The last step takes the target itself, so rounding in the sums cannot leave the
                // mix beside it. From 0 to 1 with 4 frames left and a step of 0.25 the frames get
                // 0.25, 0.5, 0.75 and 1.
                current = remaining == 1 ? static_cast<double> (glueMixRamp.target) : current + glueMixRamp.step;
                --remaining;
            }
            wet[i] = static_cast<float> (dry[i] * (1.0 - current) + wet[i] * current);
        }
    }
    glueMixRamp.current = current;
    glueMixRamp.remaining = remaining;
}

void ProcessingChain::recordSaturationBlock (const float* const* output, float* trace) noexcept
{
    const int count = std::min (channels, saturationDelay.maxChannels);
    if (output == nullptr || count <= 0 || block <= 0)
        return;
    for (int c = 0; c < count; ++c)
        if (output[c] == nullptr)
            return;
    // The table holds 16 channels; the count given to the histogram is held to the same limit.
    std::array<const float*, 16> input {};
    for (int c = 0; c < count && c < 16; ++c)
        input[(size_t) c] = saturationDelay.output (c);
    saturationHistogram.record (input.data(), output, std::min (count, 16), block, saturationLinearGain(), trace);
}

double ProcessingChain::saturationLinearGain() const noexcept
{
    return on (layout.saturation) ? vantrel::session::saturationLinearGain (stages.saturation) : 1.0;
}

// Without a saturation stage the caller's reading is cleared, while `estimateSaturationChange`
// leaves its output values as they were. In both cases the return value has to be checked first.
bool ProcessingChain::saturationReading (double fraction, SaturationReading& reading) const noexcept
{
    if (! on (layout.saturation))
    {
        reading = {};
        return false;
    }
    return saturationHistogram.reading (fraction, stages.saturation, reading);
}

bool ProcessingChain::estimateSaturationChange (double fraction, const SaturationBlock& candidate, double& reductionDb,
                                                double& medianChangeDb, double& topChangeDb) const noexcept
{
    if (! on (layout.saturation))
        return false;
    return saturationHistogram.estimateChange (fraction, stages.saturation, candidate, reductionDb, medianChangeDb, topChangeDb);
}
} // namespace vantrel::session
