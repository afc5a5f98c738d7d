#pragma once

#include "core/engine/PassTotals.h"
#include "core/engine/SearchTracePoint.h"

#include <array>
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
    std::uint8_t kind = 0;              ///< the view it traces: 0 glue, 1 limiter gain, 2 peak cut, 3 saturation
    std::uint64_t totalEnd = 0;         ///< meaningful only with `means`
    std::uint64_t totalStart = 0;
};

/** The four view traces of a landed pass, in the order of the probe pass's point stores. */
using SearchTraces = std::array<SearchTrace, 4>;

/** Empties every trace, keeping its room, so that a search that does not land leaves none. */
void clearSearchTraces (SearchTraces& traces) noexcept;

/** Gives each trace room for as many points as the matching view section list of `totals` was
    made for, so that taking the traces of a landed pass allocates nothing. Empties them. False
    when memory runs out. */
bool reserveSearchTraces (SearchTraces& traces, const PassTotals& totals) noexcept;

/** Takes the four view traces of the pass whose totals are `totals` and which put out `frames`
    frames, one point per section of its view section lists: the section's largest and smallest
    finite reduction, the mean of its finite reductions (0 without one), every value it counted
    as the end count and the non-finite ones as the start count, so that a point's samples are its
    finite values. The traces hold means, with the totals of both counts. A list with more
    sections than its trace has room for leaves that trace empty rather than grow it. */
void takeSearchTraces (SearchTraces& traces, const PassTotals& totals, std::int64_t frames) noexcept;
} // namespace vantrel::session
