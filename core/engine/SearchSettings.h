#pragma once

#include "core/engine/CappedStatistic.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The landing values of a master's gain search, with the defaults a plan starts from. NaN is
    not set. The momentary-loudness series is borrowed from the session's analysis: settings
    that point at it must not outlive that analysis. */
struct SearchSettings
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();

    double aim = nan;                       ///< the loudness the master lands on (LUFS)
    double tolerance = 0.1;                 ///< the largest accepted distance from the aim (LU)
    double ceiling = nan;                   ///< the true-peak ceiling (dBTP)
    double peakMargin = 0.05;               ///< how far under the ceiling the true peak is placed
    double startGain = 0.0;                 ///< added once to the input gain when the search starts
    std::uint8_t rebalanceAllowed = 0;
    double ceilingMarginDb = nan;
    std::uint32_t outputBits = 0;
    double statisticCap = inf;              ///< a cap on one statistic of the limiter's reduction; +inf is none
    CappedStatistic cappedStatistic = CappedStatistic::maximum; ///< the quantile one is at `cappedQuantile`
    double cappedQuantile = 0.95;
    double secondCap = inf;
    CappedStatistic secondCappedStatistic = CappedStatistic::maximum;
    double secondQuantile = 0.95;
    double lowerBound = -inf;
    double upperBound = inf;
    double totalsStep = 0.1;                ///< handed to the pass totals
    std::int32_t maxPasses = 4;
    double aimOverReferenceDb = nan;        ///< the aim less the reference loudness; the first gain
    std::int32_t grTraceBuckets = 1000;     ///< the points of each view's reduction trace
    std::int32_t pumpingPoints = 0;         ///< the points of the limiter gain's own trace for the pumping measure; 0 is none
    double reductionThresholdDb = 0.5;      ///< a reduction above it counts as the stage working
    double glueQuantile = 0.95;             ///< of the glue's reduction in a probe's result
    double limiterActiveInputDb = -60.0;
    std::uint8_t momentaryPresent = 0;
    const double* momentaryValues = nullptr; ///< borrowed from the loudness item's "momentary" series
    std::uint64_t momentaryCount = 0;
    std::uint64_t momentaryStep = 0;
    std::uint8_t capExtrapolation = 0;      ///< the cap is approached by extrapolation (the max modes)
    double efficiencyFloor = 0.0;           ///< least loudness per dB of the capped statistic worth pushing
    double leastStatisticChange = 0.5;
    double step = 0.25;                     ///< the search's gain step (dB)
    double saturationLoudShare = nan;
    double glueShareHand = nan;
    double saturationShareHand = nan;
    double cutShareHand = nan;
    double manualClipMaxDb = 6.0;
    double steeredDriveDb = nan;
    double firstStepOvershoot = nan;        ///< extra dB added once in the first step's direction
    double priorSlope = nan;                ///< loudness per dB of gain assumed before two probes
    std::uint8_t steered = 0;               ///< 1 in the search of a curve master's steered stage

    /** True unless none of the three hand-set shares is a finite number. */
    bool check() const noexcept;

    /** True unless all three stage shares are unset (NaN). */
    bool hasShares() const noexcept
    {
        return ! (std::isnan (glueShareHand) && std::isnan (saturationShareHand) && std::isnan (cutShareHand));
    }
};
inline bool SearchSettings::check() const noexcept
{
    return std::isfinite (glueShareHand) || std::isfinite (saturationShareHand) || std::isfinite (cutShareHand);
}
} // namespace vantrel::session
