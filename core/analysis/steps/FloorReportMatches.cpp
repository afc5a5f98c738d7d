/*
 * Decides whether floor rows may be joined to statistics rows by a run of early exits: the state
 * of both sides first, then rate and length, then settings, and the array sizes last. Nothing is
 * modified and no array element is read.
 */
#include "core/analysis/steps/FloorReportMatches.h"

#include <cstdint>

namespace vantrel::session
{
namespace
{
constexpr std::uint64_t statisticsColumns = 10;
constexpr std::uint64_t floorColumns = 5;

/** Numbers that hold `rows` rows of `columns` each, present when there are any. */
bool holdsRows (const ProgrammeFloorReport::Values& v, std::uint64_t rows, std::uint64_t columns) noexcept
{
    // Zero rows pass with a null pointer, but only when the count is zero too.
    return v.count == rows * columns && (v.count == 0 || v.values != nullptr);
}

bool madeWith (const ProgrammeFloorReport& r, const CrestSettings& t) noexcept
{
    // A hop or floor that the report never received is NaN, so it fails here.
    return r.bandEdgeHz[0] == t.bandEdgesHz[0] && r.bandEdgeHz[1] == t.bandEdgesHz[1] && r.bandEdgeHz[2] == t.bandEdgesHz[2]
           && r.configuredHopMs == t.hopMs && r.blockHops == t.blockHops && r.configuredProgrammeFloorDb == t.floorDb
           && r.bandShareFloorDb == t.bandShareFloorDb;
}
} // namespace

bool floorReportMatches (const DeliveryStats& s, const ProgrammeFloorReport& r, const CrestSettings& t) noexcept
{
    if (s.status == DeliveryStatus::failed || s.noFrameLeftOut == 0)
        return false;
    if (r.droppedHops != 0 || r.nonFiniteSamples != 0 || r.invalidReason != CrestInvalidReason::none)
        return false;
    // The negated comparison also rejects a NaN rate. Negative frames must be refused before the
    // cast, which would wrap them to a huge count.
    if (! (r.sampleRate > 0.0) || r.sampleRate != static_cast<double> (s.sourceRate) || s.sourceFrames < 0
        || r.frames != static_cast<std::uint64_t> (s.sourceFrames))
        return false;
    if (! madeWith (r, t) || s.setup != deliverySetupOf (t) || t.blockHops < 1)
        return false;

    // One statistics row per window of blockHops sections, as the delivery render makes them.
    const auto window = static_cast<std::uint64_t> (t.blockHops);
    // The test keeps the unsigned subtraction from wrapping. Ten sections with a window of 4 give
    // 7 rows, hence 70 statistics numbers and 35 marks.
    const std::uint64_t rows = s.sectionCount >= window ? s.sectionCount - window + 1 : 0;
    return holdsRows (r.blocks, rows, statisticsColumns) && holdsRows (r.active, rows, floorColumns);
}
} // namespace vantrel::session
