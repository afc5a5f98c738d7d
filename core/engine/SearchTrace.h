#pragma once

#include "core/engine/SearchTracePoint.h"

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** One reduction trace of the landed pass as the gain search keeps it for the views: its points
    over `frameCount` frames, whether their sums already hold means, what it traces, and, for a
    trace of means, the end and start counts of all its points. */
struct SearchTrace
{
    std::vector<SearchTracePoint> points;
    std::uint64_t frameCount = 0;
    std::uint8_t means = 0;             ///< each point's sum is already its mean
    std::uint8_t kind = 0;
    std::uint64_t totalEnd = 0;         ///< meaningful only with `means`
    std::uint64_t totalStart = 0;
};
} // namespace vantrel::session
