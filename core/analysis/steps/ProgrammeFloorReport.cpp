/*
 * Turns the loosely typed arrays and named readings of an analysis item into one flat report. It
 * starts from the defaults, lets the arrays and then the readings overwrite them, and skips
 * whatever is invalid, so a partly filled item still yields a report. The array values are
 * borrowed, not copied, so the report must not outlive the item's storage.
 */
#include "core/analysis/steps/ProgrammeFloorReport.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr double largestCount = 9007199254740992.0; // 2^53: counts at or above it are not exact

bool countInRange (double v) noexcept
{
    // NaN fails both comparisons, and the bounds keep the later cast to an unsigned integer
    // defined.
    return v >= 0.0 && v < largestCount;
}
} // namespace

ProgrammeFloorReport programmeFloorReport (const AnalysisItem& item) noexcept
{
    ProgrammeFloorReport r;
    if (item.kind != AnalysisKind::crest)
        return r;

    // For a crest item these two lose their ordinary defaults: a missing reading must show as
    // unknown and not pass for 100 ms or -70 dB.
    r.configuredHopMs = std::numeric_limits<double>::quiet_NaN();
    r.configuredProgrammeFloorDb = std::numeric_limits<double>::quiet_NaN();
    r.frames = item.frames;

    // The null test sits in the loop condition, so a null array pointer with a non-zero count
    // means no passes.
    for (std::uint64_t a = 0; item.arrays != nullptr && a < item.arrayCount; ++a)
    {
        const ObservationArray& array = item.arrays[a];
        // The name alone is not enough, since readers step through the values in rows of this
        // width.
        if (array.name == "blocks" && array.columns == 10)
        {
            r.blocks = { array.values, array.count };
            r.hopSamples = array.axis[1];
        }
        else if (array.name == "active" && array.columns == 5)
        {
            r.active = { array.values, array.count };
        }
    }

    for (std::uint64_t i = 0; item.readings != nullptr && i < item.readingCount; ++i)
    {
        const Observation& o = item.readings[i];
        const double v = o.value;
        if (o.valid == 0 || ! std::isfinite (v))
            continue;
        const std::string_view name = o.name;
        if (name == "blockHops")
        {
            // The range is tested before the cast drops the fraction: 4.7 becomes 4, while 64.5 is
            // refused and the default 4 stays.
            if (v >= 1.0 && v <= 64.0)
                r.blockHops = static_cast<std::int32_t> (v);
        }
        else if (name == "sampleRate")
        {
            if (v > 0.0)
                r.sampleRate = v;
        }
        else if (name == "droppedHops")
        {
            if (countInRange (v))
                r.droppedHops = static_cast<std::uint64_t> (v);
        }
        else if (name == "nonFiniteSamples")
        {
            if (countInRange (v))
                r.nonFiniteSamples = static_cast<std::uint64_t> (v);
        }
        else if (name == "invalidReason")
        {
            // Without an accepted reading the reason stays noBlocks, so validity has to be
            // reported explicitly.
            if (v >= 0.0 && v <= 2.0)
                r.invalidReason = static_cast<CrestInvalidReason> (static_cast<std::int32_t> (v));
        }
        else if (name == "bandEdgeHz[0]")
            r.bandEdgeHz[0] = v;
        else if (name == "bandEdgeHz[1]")
            r.bandEdgeHz[1] = v;
        else if (name == "bandEdgeHz[2]")
            r.bandEdgeHz[2] = v;
        else if (name == "configuredHopMs")
            r.configuredHopMs = v;
        else if (name == "configuredProgrammeFloorDb")
            r.configuredProgrammeFloorDb = v;
        else if (name == "bandShareFloorDb")
            r.bandShareFloorDb = v;
        else if (name == "programmeMeanSquareDb")
            r.programmeMeanSquareDb = v;
        else if (name == "activityFloorDb")
            r.activityFloorDb = v;
    }
    return r;
}
} // namespace vantrel::session
