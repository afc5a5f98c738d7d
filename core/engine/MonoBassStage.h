#pragma once

#include "core/analysis/LinkwitzRileyCrossover.h"
#include "core/chain/StageSettings.h"
#include "core/engine/BiquadSection.h"
#include "core/engine/FloatRamp.h"
#include "core/engine/Smoother.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The chain's stereo stage. It works on the mid/side form of a stereo block: the side is split
    by a fourth-order Linkwitz-Riley crossover and its low band scaled by the low width (0 makes
    the bass mono), and a high shelf may lift or cut the side above a shelf frequency. It keeps
    three energy sums above the shelf frequency (mid, side before and side after) for the reports.
    New settings are reached through 20 ms ramps and 30 ms smoothers read every 64 samples; a
    stretch that needs no audio work is skipped with `advance`. Prepared once; processing never
    allocates. */
struct MonoBassStage
{
    static constexpr int gridFrames = 64;

    double sampleRate = 48000.0;
    std::uint8_t prepared = 0;
    std::uint8_t setAtOnce = 0;                 ///< new settings take effect at once, not as ramps
    std::uint8_t bypass = 0;
    float crossoverHz = 120.0f;                 ///< the setting
    float lowWidth = 0.0f;                      ///< the side's gain below the crossover, 0..1
    float crossoverInUse = -1.0f;               ///< -1 before the first design
    std::uint8_t on = 0;
    std::uint8_t crossoverClean = 0;            ///< states cleared and the crossover not in use
    Smoother crossoverSmoother;
    Smoother shelfSmoother;
    float shelfInUse = 6000.0f;
    LinkwitzRileyCrossover crossover;           ///< channel 0 only
    std::int32_t sampleCounter = 0;             ///< 0..63 on the 64-sample grid
    FloatRamp lowWidthRamp;
    FloatRamp sideDryRamp;                      ///< 1 passes the side unchanged
    std::uint8_t sideShelfOn = 0;
    std::uint8_t shelfCleared = 1;
    float shelfHz = 6000.0f;                    ///< the setting
    float shelfGainDb = 0.0f;                   ///< the setting
    float designedShelfGainDb = -1.0f;          ///< -1 before the first design
    float designedShelfHz = -1.0f;
    BiquadSection shelf;
    std::array<float, 2> shelfStates {};
    FloatRamp shelfGainRamp;                    ///< dB
    std::array<LinkwitzRileyCrossover, 3> meters; ///< mid, side before, side after
    double midEnergy = 0.0;
    double sideEnergyBefore = 0.0;
    double sideEnergyAfter = 0.0;
    std::int64_t measuredSamples = 0;

    /** Prepares the stage for 1 or 2 channels at a rate (48000 Hz when it is not a finite value
        above 0): ramps of 20 ms, smoothers of 30 ms, settings limited to the rate and applied at
        once. False, with the stage unprepared, for another channel count. */
    bool prepare (double rate, int channels) noexcept;

    /** Takes the chain's mono-bass block: the bass fold's values when `bassSwitch` is on (else
        off at 120 Hz, width 0), the side shelf's when `shelfSwitch` is on (else off at 6000 Hz,
        0 dB), and the bypass flag; they become ramp and smoother targets, or take effect at once
        right after a preparation. */
    void update (const MonoBassBlock& block, bool bassSwitch, bool shelfSwitch, bool bypassed) noexcept;

    /** Limits the crossover setting to 20 Hz .. max (20, 0.45 rate) and makes it the crossover
        smoother's target. */
    void setFrequency() noexcept;

    /** Applies the settings at once: ramps and smoothers at their values, crossover designed and
        cleared, shelf cleared for a new design, energy sums cleared. */
    void applySettings() noexcept;

    /** Designs the three metering crossovers at a frequency, clears them and the energy sums. */
    void resetEnergyFilters (float hz) noexcept;

    /** Processes a block of one or two planar channels in place (one channel is left as it is).
        False, changing nothing, for negative counts, an unprepared stage or more than two
        channels. */
    bool process (float* const* channels, int channelCount, int frames) noexcept;

    /** Moves the ramps, the 64-sample grid and the smoothers as that many silent samples would,
        retuning the crossover when its smoothed frequency moved. */
    void advance (std::int64_t frames) noexcept;

    /** The side-dry target: 1 when bypassed, off or at a low width of 1 or more, else 0. */
    float sideDryTarget() const noexcept;

    /** The shelf-gain target in dB: the shelf gain when the side shelf is on and the stage is not
        bypassed, else 0. */
    float shelfGainTarget() const noexcept;

private:
    void setRamp (FloatRamp& ramp, float value) noexcept;
    void clearShelf() noexcept;
    void cleanCrossover() noexcept;
    bool shelfIdleAtZero() const noexcept;
    void gridTick() noexcept;
};
} // namespace vantrel::session
