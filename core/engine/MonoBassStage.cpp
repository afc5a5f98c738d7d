/*
 * Narrows the low end of a stereo signal and can lift its upper side band, by working on the side
 * signal while the mid passes through. Settings become targets for ramps and smoothers; the ramps
 * move per frame, and the smoothers on a fixed grid of frames that runs on across calls. Where the
 * stage has nothing to do, process leaves the samples alone and only moves this timing on. Until
 * the first non-empty process call after prepare, settings take effect at once instead of gliding.
 */
#include "core/engine/MonoBassStage.h"

#include "core/engine/CrossoverTuning.h"
#include "core/engine/FilterDesign.h"
#include "core/numeric/SampleClean.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantrel::session
{
namespace
{
void prepareChainCrossover (LinkwitzRileyCrossover& x, double rate) noexcept
{
    // One channel is enough, since each crossover filters a single signal, the mid or the side.
    x.low1.prepare (rate, 1);
    x.low2.prepare (rate, 1);
    x.high1.prepare (rate, 1);
    x.high2.prepare (rate, 1);
    crossoverSetFrequency (x, x.frequency);
}

void zeroNonFinite (SvfSection& s) noexcept
{
    for (int c = 0; c < 16; ++c)
        if (! std::isfinite (s.ic1eq[c]) || ! std::isfinite (s.ic2eq[c]))
            s.ic1eq[c] = s.ic2eq[c] = 0.0f;
}

void zeroNonFinite (LinkwitzRileyCrossover& x) noexcept
{
    zeroNonFinite (x.low1);
    zeroNonFinite (x.low2);
    zeroNonFinite (x.high1);
    zeroNonFinite (x.high2);
}

float shelfCap (double rate) noexcept
{
    // At 48000 Hz the cap is 12000 Hz, at 22050 Hz about 9922 Hz. At 6000 Hz, 0.45 of the rate is
    // 2700, so the outer maximum returns 3000 and the clamp below keeps its bounds in order.
    return std::max (3000.0f, std::min (static_cast<float> (0.45 * rate), 12000.0f));
}

/** The side-shelf setting's own range: 3000 Hz up to the cap, never below 3000 Hz. */
float limitShelfHz (float hz, double rate) noexcept
{
    return std::clamp (hz, 3000.0f, shelfCap (rate));
}
} // namespace

float MonoBassStage::sideDryTarget() const noexcept
{
    // The weight of the unfiltered side. At full width the split would narrow nothing and only add
    // the crossover's phase shift, so the dry side is used there as well.
    return bypass != 0 || on == 0 || lowWidth >= 1.0f ? 1.0f : 0.0f;
}

float MonoBassStage::shelfGainTarget() const noexcept
{
    return sideShelfOn != 0 && bypass == 0 ? shelfGainDb : 0.0f;
}

void MonoBassStage::setRamp (FloatRamp& ramp, float value) noexcept
{
    if (setAtOnce != 0)
        ramp.settle (value);
    else
        setFloatRampTarget (ramp, value);
}

bool MonoBassStage::prepare (double rate, int channels) noexcept
{
    // Cleared first and set last, so process refuses to run after a failed prepare.
    prepared = 0;
    if (channels != 1 && channels != 2)
        return false;
    const double r = std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;
    sampleRate = r;
    setAtOnce = 1;
    // No clamped frequency is negative, so this forces setFrequency to design the crossover for
    // the new rate.
    crossoverInUse = -1.0f;
    prepareChainCrossover (crossover, r);
    const auto twentyMs = static_cast<std::int32_t> (std::floor (r * 0.02));
    for (FloatRamp* ramp : { &lowWidthRamp, &sideDryRamp, &shelfGainRamp })
    {
        ramp->length = twentyMs;
        ramp->settle (ramp->target);
    }
    crossoverSmoother.prepare (r, 30.0);
    shelfSmoother.prepare (r, 30.0);
    setFrequency();
    shelfHz = limitShelfHz (shelfHz, r);
    for (LinkwitzRileyCrossover& m : meters)
        prepareChainCrossover (m, r);
    resetEnergyFilters (shelfInUse);
    applySettings();
    prepared = 1;
    return true;
}

void MonoBassStage::setFrequency() noexcept
{
    // The lower bound of 20 keeps the clamp's limits in order at very low rates.
    const float top = std::max (20.0f, static_cast<float> (0.45 * sampleRate));
    crossoverHz = std::clamp (crossoverHz, 20.0f, top);
    crossoverSmoother.target = crossoverHz;
    // Otherwise only the target moves, and the grid ticks bring the filter there step by step.
    if (setAtOnce != 0)
    {
        crossoverSmoother.current = crossoverHz;
        if (crossoverInUse != crossoverHz)
        {
            crossoverInUse = crossoverHz;
            crossoverSetFrequency (crossover, crossoverInUse);
        }
    }
}

void MonoBassStage::update (const MonoBassBlock& block, bool bassSwitch, bool shelfSwitch, bool bypassed) noexcept
{
    on = bassSwitch && block.on != 0 ? 1 : 0;
    setRamp (sideDryRamp, sideDryTarget());

    // With the switch off, fixed defaults replace the block's values. A value that is not finite
    // is ignored and the former one stays in force.
    const float hz = bassSwitch ? block.hz : 120.0f;
    if (std::isfinite (hz))
    {
        crossoverHz = hz;
        setFrequency();
    }
    const float width = bassSwitch ? block.width : 0.0f;
    if (std::isfinite (width))
    {
        lowWidth = std::clamp (width, 0.0f, 1.0f);
        setRamp (lowWidthRamp, lowWidth);
        setRamp (sideDryRamp, sideDryTarget());
    }

    sideShelfOn = shelfSwitch && block.shelfOn != 0 ? 1 : 0;
    const float upper = shelfSwitch ? block.shelfHz : 6000.0f;
    const float gain = shelfSwitch ? block.shelfGainDb : 0.0f;
    const float before = shelfHz;
    if (std::isfinite (upper))
        shelfHz = upper;
    if (std::isfinite (gain))
        shelfGainDb = std::clamp (gain, 0.0f, 6.0f);
    shelfHz = limitShelfHz (shelfHz, sampleRate);
    // The meters measure above the shelf frequency, so energies summed at the old one cannot be
    // added to those at the new one.
    if (shelfHz != before)
        resetEnergyFilters (shelfHz);
    setRamp (shelfGainRamp, shelfGainTarget());
    if (setAtOnce != 0)
    {
        shelfInUse = shelfHz;
        shelfSmoother.current = shelfHz;
    }
    shelfSmoother.target = shelfHz;

    bypass = bypassed ? 1 : 0;
    // The bypass is taken over last, and the targets set above still used the former one, so both
    // that depend on it are set again.
    setRamp (sideDryRamp, sideDryTarget());
    setRamp (shelfGainRamp, shelfGainTarget());
}

void MonoBassStage::applySettings() noexcept
{
    lowWidthRamp.settle (lowWidth);
    sideDryRamp.settle (sideDryTarget());
    crossoverSmoother.settle (crossoverHz);
    if (crossoverInUse != crossoverHz)
    {
        crossoverInUse = crossoverHz;
        crossoverSetFrequency (crossover, crossoverInUse);
    }
    shelfInUse = shelfHz;
    shelfSmoother.settle (shelfHz);
    crossover.reset();
    sampleCounter = 0;
    crossoverClean = 0;
    const float g = shelfGainTarget();
    shelfGainRamp.settle (g);
    shelfStates = {};
    shelfCleared = g == 0.0f ? 1 : 0;
    // Shelf gains are not below 0 dB and shelf frequencies not below 3000 Hz, so -1 matches
    // neither and the next shelved sample designs the filter anew.
    designedShelfGainDb = designedShelfHz = -1.0f;
    resetEnergyFilters (shelfInUse);
}

void MonoBassStage::resetEnergyFilters (float hz) noexcept
{
    for (LinkwitzRileyCrossover& m : meters)
    {
        // All three meters share one frequency, which keeps the mid energy and both side energies
        // comparable.
        crossoverSetFrequency (m, hz);
        m.reset();
    }
    midEnergy = sideEnergyBefore = sideEnergyAfter = 0.0;
    measuredSamples = 0;
}

void MonoBassStage::clearShelf() noexcept
{
    if (shelfCleared == 0)
    {
        shelfStates = {};
        shelfCleared = 1;
    }
}

void MonoBassStage::cleanCrossover() noexcept
{
    // Emptied once when the split goes out of use, so that it later starts from silence and not
    // from an old tail.
    if (crossoverClean == 0)
    {
        crossover.reset();
        crossoverClean = 1;
    }
}

bool MonoBassStage::shelfIdleAtZero() const noexcept
{
    return shelfGainRamp.idle() && shelfGainRamp.value == 0.0f;
}

void MonoBassStage::gridTick() noexcept
{
    flushFilterStates (crossover.low1);
    flushFilterStates (crossover.low2);
    flushFilterStates (crossover.high1);
    flushFilterStates (crossover.high2);
    if (! std::isfinite (shelfStates[0]) || ! std::isfinite (shelfStates[1]))
        shelfStates = {};
    for (float& s : shelfStates)
        if (std::fabs (s) < 1e-15f)
            s = 0.0f;
    crossoverSmoother.step (gridFrames);
    shelfSmoother.step (gridFrames);
    const auto hz = static_cast<float> (crossoverSmoother.current);
    if (hz != crossoverInUse)
    {
        crossoverInUse = hz;
        crossoverSetFrequency (crossover, crossoverInUse);
    }
    // No redesign is needed here: process compares this value with the designed one at the next
    // shelved sample.
    shelfInUse = static_cast<float> (shelfSmoother.current);
}

bool MonoBassStage::process (float* const* channels, int channelCount, int frames) noexcept
{
    if (frames < 0 || channelCount < 0 || prepared == 0 || channelCount > 2)
        return false;
    if (frames == 0)
        return true;
    // Comes after the check for empty calls, so a call with no frames does not yet switch settings
    // over to ramps.
    setAtOnce = 0;
    bool sideUntouched = sideDryRamp.idle() && sideDryRamp.value == 1.0f;

    // Without a second channel there is no side signal, so the audio stays as it is and only the
    // timing moves on.
    if (channelCount < 2)
    {
        cleanCrossover();
        clearShelf();
        advance (frames);
        return true;
    }
    if (! sideUntouched)
        crossoverClean = 0;
    else if (shelfIdleAtZero())
    {
        cleanCrossover();
        clearShelf();
        // Neither channel was read or written on this path, so the audio passes bit for bit.
        advance (frames);
        return true;
    }
    else
    {
        cleanCrossover();
    }

    float* left = channels[0];
    float* right = channels[1];
    for (int i = 0; i < frames; ++i)
    {
        // The dry ramp may reach 1 inside a block; from that sample on the split is skipped and
        // its states are cleared.
        if (! sideUntouched && sideDryRamp.idle() && sideDryRamp.value == 1.0f)
        {
            sideUntouched = true;
            cleanCrossover();
        }
        if (sideUntouched && shelfIdleAtZero())
        {
            clearShelf();
            advance (frames - i);
            return true;
        }

        const float w = lowWidthRamp.advance();
        const float l = cleanSample (left[i]);
        const float r = cleanSample (right[i]);
        const float S = (l - r) * 0.5f;
        const float M = (l + r) * 0.5f;
        float side = S;
        if (! sideUntouched)
        {
            const float g = sideDryRamp.advance();
            const float low = svfTick (crossover.low2, 0, svfTick (crossover.low1, 0, S));
            const float high = svfTick (crossover.high2, 0, svfTick (crossover.high1, 0, S));
            // With w and g at 0 only the high band of the side is left, which makes the bass mono.
            // With high 0.2, low 0.4, w 0.5, g 0.25 and S 0.6 the side is 0.4 * 0.75 + 0.15 =
            // 0.45.
            side = (high + w * low) * (1.0f - g) + g * S;
        }

        bool shelved = false;
        float gainDb;
        bool apply = true;
        if (! shelfGainRamp.idle())
        {
            // The shelf is designed in 0.01 dB steps, so a ramp redesigns it at most once a step.
            gainDb = std::round (shelfGainRamp.advance() * 100.0f) * 0.01f;
        }
        else
        {
            gainDb = shelfGainRamp.target;
            if (gainDb == 0.0f)
            {
                clearShelf();
                apply = false;
            }
        }
        // A gain that rounds to 0 dB during a ramp still runs the filter, so its states stay
        // continuous until the ramp ends.
        if (apply)
        {
            if (gainDb != designedShelfGainDb || shelfInUse != designedShelfHz)
            {
                shelf = matchedHighShelf (shelfInUse, sampleRate, std::pow (10.0, gainDb / 20.0));
                designedShelfGainDb = gainDb;
                designedShelfHz = shelfInUse;
            }
            const double x = side;
            const double y = shelf.b0 * x + shelfStates[0];
            // The second state must be read here before the next line overwrites it.
            shelfStates[0] = static_cast<float> (shelf.b1 * x - shelf.a1 * y + shelfStates[1]);
            shelfStates[1] = static_cast<float> (shelf.b2 * x - shelf.a2 * y);
            side = static_cast<float> (y);
            shelfCleared = 0;
            shelved = true;
        }

        // A shelf still ramping out after it was switched off is measured too.
        if (sideShelfOn != 0 || shelved)
        {
            const double m = meters[0].highSample (0, M);
            const double before = meters[1].highSample (0, S);
            const double after = meters[2].highSample (0, side);
            midEnergy += m * m;
            sideEnergyBefore += before * before;
            sideEnergyAfter += after * after;
            ++measuredSamples;
        }

        left[i] = M + side;
        right[i] = M - side;

        // The counter carries over between calls, so the ticks fall on the same frames however the
        // audio is cut into blocks.
        if (++sampleCounter == gridFrames)
        {
            sampleCounter = 0;
            gridTick();
        }
    }

    // A state that is not finite would feed back into each later sample, so none is carried into
    // the next call.
    zeroNonFinite (crossover);
    for (LinkwitzRileyCrossover& m : meters)
        zeroNonFinite (m);
    if (! std::isfinite (shelfStates[0]) || ! std::isfinite (shelfStates[1]))
        shelfStates = {};
    return true;
}

// Moves the timing on for frames that are not filtered. The ramps take at most as many steps as
// they need to become idle, so a long idle stretch costs little.
void MonoBassStage::advance (std::int64_t frames) noexcept
{
    if (frames <= 0)
        return;
    for (std::int64_t i = 0; i < frames; ++i)
    {
        if (lowWidthRamp.idle() && sideDryRamp.idle() && shelfGainRamp.idle())
            break;
        lowWidthRamp.advance();
        sideDryRamp.advance();
        shelfGainRamp.advance();
    }

    // With a grid of 32 frames, a counter at 20 and 50 frames to skip, 70 / 32 gives 2 ticks and
    // leaves the counter at 6.
    const std::int64_t ticks = (sampleCounter + frames) / gridFrames;
    sampleCounter = static_cast<std::int32_t> ((sampleCounter + frames) % gridFrames);
    if (crossoverSmoother.settled() && shelfSmoother.settled())
        return;
    for (std::int64_t t = 0; t < ticks && ! (crossoverSmoother.settled() && shelfSmoother.settled()); ++t)
    {
        crossoverSmoother.step (gridFrames);
        shelfSmoother.step (gridFrames);
    }
    // No sample is filtered between the skipped ticks, so one design at the final frequency
    // replaces one per tick.
    const auto hz = static_cast<float> (crossoverSmoother.current);
    if (hz != crossoverInUse)
    {
        crossoverInUse = hz;
        crossoverSetFrequency (crossover, crossoverInUse);
    }
    shelfInUse = static_cast<float> (shelfSmoother.current);
}
} // namespace vantrel::session
