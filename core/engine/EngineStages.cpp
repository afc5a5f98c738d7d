/*
 * Sizes the scratch and envelope buffers of the engine's stages for one block size and sets up the
 * oversampler, shaper and loudness meter at the given rate. The shaper's settings come last, from
 * the saturation record and the weighted drive. A false result can come after some stages were
 * already changed, so they are usable only after true.
 */
#include "core/engine/EngineStages.h"

#include "core/measure/PeakLimiter.h"
#include "core/numeric/PortableMath.h"

#include <cmath>
#include <new>

namespace vantrel::session
{
bool prepareEngineStages (EngineStages& stages, double rate, std::int32_t channels, std::int32_t block,
                          const ChainLayout& plan, double frames) noexcept
{
    if (channels <= 0 || block <= 0)
        return false;
    const std::int32_t d = plan.oversamplingFactor > 1 ? plan.oversamplingFactor : 1;
    stages.blockCapacity = block;
    stages.factor = d;
    try
    {
        const auto samples = static_cast<std::uint64_t> (channels) * static_cast<std::uint64_t> (block);
        stages.scratch.assign (samples, 0.0f);
        stages.oversampledScratch.assign (samples * static_cast<std::uint64_t> (d), 0.0f);
        stages.frameScratch.assign (static_cast<std::uint64_t> (block) * static_cast<std::uint64_t> (d), 0.0f);
        // One spare block is added: 1000 frames in blocks of 512 give 3 envelope values.
        const double blocks = frames > 0.0 ? std::ceil (frames / block) + 1.0 : 1.0;
        // Refuses an infinite or huge count before the cast to an integer.
        if (! (blocks < 4.0e15))
            return false;
        stages.envelope.assign (static_cast<std::uint64_t> (blocks), 0.0f);
        stages.envelopeBlock = static_cast<std::int64_t> (block) * d;
        stages.envelopeCount = 0;
        stages.envelopeFill = 0;
        stages.runningPeak = 0.0;
        stages.pumpModel = std::make_unique<LevelStatistics>();
        // Without oversampling the envelope is taken at the rate itself: no oversampler to set up.
        if (d > 1 && ! PeakLimiter::setup (stages.oversampler, 0, rate, d, channels, plan.tapsPerPhase))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        // The function is noexcept, so an allocation failure that left it would end the program.
        return false;
    }
    // The meter is planned for a length in frames: the render's frames and a second of tail.
    if (! stages.shaper.prepare (rate, block, channels, d, plan.tapsPerPhase, 0)
        || ! stages.loudness.prepare (rate, channels, frames))
        return false;

    stages.shaper.setSettings (shaperSettings (stages));
    return true;
}

SaturationBlock shaperSettings (const EngineStages& stages) noexcept
{
    SaturationBlock settings = stages.saturation;
    // The weight blends linear gains, not decibels: a 20 dB drive at weight 0.5 gives a gain of
    // 5.5, about 14.8 dB, and weight 0 gives 0 dB.
    const double gain = (portableExp10 (stages.driveDb / 20.0) - 1.0) * stages.driveWeight + 1.0;
    settings.liftDb = static_cast<float> (20.0 * portableLog10 (gain));
    return settings;
}
} // namespace vantrel::session
