#pragma once

#include "core/chain/ModeProfile.h"
#include "core/engine/RunWorkStore.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** How deep the limiter's peak cut of a render may go: the cut level at which the cut events
    first become too frequent or too long, and for every cut depth step under the peak the
    event rate and the longest run the cut would make. */
struct ReductionAnalysis
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr int mostEntries = 161;

    double peakDb = nan;
    double cutLevelDb = nan;
    double cutDepthDb = 0.0;            ///< peak - cut level, not below 0
    double eventRate = nan;             ///< events per second at the allowed cut
    double longestRunMs = nan;          ///< at the allowed cut
    std::array<float, mostEntries> eventRates {};  ///< entry i: the cut i x curveStepDb under the peak
    std::array<float, mostEntries> longestRuns {}; ///< ms
    std::uint64_t length = 0;           ///< entries of both tables
};

/** The cut analysis of `count` trace columns (linear magnitudes) at `columnSeconds` each, with
    the mode profile's cut laws and the events per second the cut may make. Unusable input
    leaves the NaN result with no table; a work store smaller than the trace skips it. Allocates
    nothing. */
ReductionAnalysis analyseReductionTrace (const ModeProfile& profile, const float* values, std::uint64_t count,
                                         double columnSeconds, double cutEventsPerSecond, RunWorkStore& store) noexcept;
} // namespace vantrel::session
