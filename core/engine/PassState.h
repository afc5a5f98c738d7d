#pragma once

#include "core/chain/StageSettings.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What every pass of a master's gain search starts from: its tolerances, bounds and counts, in
    the order and with the defaults of the search settings they shadow. */
struct PassParams
{
    static constexpr double inf = std::numeric_limits<double>::infinity();

    double toleranceLu = 0.1;        ///< the built-in landing.toleranceLu
    double truePeakAimDb = 0.05;     ///< the built-in landing.truePeakAimDb
    double upperBound = inf;
    std::int32_t boundCount = 2;
    double quantile = 0.95;
    double secondQuantile = 0.95;
    double lowestGainDb = -inf;
    double highestGainDb = inf;
    double stepDb = 0.1;             ///< the pass totals' step
    std::int32_t probeCount = 4;     ///< the most passes of a search
    std::int32_t maxSteps = 1000;    ///< buckets of each gain-reduction trace
    double floorDb = -60.0;          ///< the input level from which the limiter counts as active
    double leastStatisticChange = 0.5; ///< the smallest change of the probe statistic a slope may use
    double step = 0.25;              ///< the search's gain step (dB)
    double manualClipMaxDb = 6.0;    ///< the most a hand-set clipper may cut
    std::uint8_t enabled = 1;
    std::int32_t kind = 7;
};

/** One pass's trace set: its smoothing and its two limits. */
struct PassTraceSet
{
    double coefficient = 0.01;
    double lowLimit = -1.0;
    double highLimit = -1.0;
};

/** The pass state of a master: the chain parameters a pass renders with, its parameters and its
    trace sets, tied to the engine's sample rate. */
struct PassState
{
    const double* sampleRate = nullptr; ///< the engine's working rate, read where it lives
    StageSettings stages;
    PassParams params;
    std::array<PassTraceSet, 3> traces {};
    std::uint8_t firstFlag = 1;
    std::uint8_t secondFlag = 1;
};

/** Fills a pass state in place with its defaults, bound to the engine's sample-rate field; the
    landing tolerance and true-peak aim are the built-in tuning's. */
void passStateDefaults (PassState& pass, const double& sampleRate) noexcept;
} // namespace vantrel::session
