/*
 * Reads the crest analysis settings and, as a separate step, asks the band meter's planner whether
 * they would work. bindCrest reports problems key by key and returns whether enough was read for
 * crestPlanFits to be worth calling. The planning check reads only the filled struct and reports
 * nothing to the Binder itself.
 */
#include "core/tuning/sections/CrestTuning.h"

#include "core/tuning/FootprintPlanners.h"

#include <cstdint>
#include <optional>

namespace vantrel::session::config
{
namespace
{
// Only a coarse limit on size; for the edges and the hop, whether the values are usable is settled
// by the planner.
constexpr NumberBounds wide { -1000000000.0, true, 1000000000.0, true };

// The analyser counts its hop in 10 ms units; the step is tested on the written decimal, so that
// 100.0 is on it and 100.0000001 is not.
bool onTenMsStep (const Binder& section)
{
    // Goes back to the table's entry because the number already read is a double and no longer
    // shows the digits as written. With origin 0 and step 10, 20 is accepted and 25 is not.
    const Entry* entry = section.table().entry ("hopMs");
    if (entry == nullptr)
        return false;
    const std::optional<Decimal> written = optionalDecimalOf (entry->value);
    return written && Decimal::isOnStep (*written, Decimal { 0, 0, false }, Decimal { 10, 0, false });
}
} // namespace

bool bindCrest (Binder& section, CrestTuning& out)
{
    // The edges are read into a local so that a list of the wrong length does not reach out, which
    // then keeps its earlier edges.
    std::vector<double> edges;
    bool edgesBound = section.readNumberArray ("bandEdgesHz", edges, wide);
    if (edgesBound && edges.size() != 3)
    {
        section.refuse ("bandEdgesHz", RefusalReason::NotOneOf);
        edgesBound = false;
    }
    if (edgesBound)
        out.bandEdgesHz = std::move (edges);

    // A hop off its step is refused but kept: the planner can still say whether it would serve.
    const bool hopBound = section.readNumber ("hopMs", out.hopMs, wide);
    if (hopBound && ! onTenMsStep (section))
        section.refuse ("hopMs", RefusalReason::NotOnStep);

    const bool blockBound = section.readInt ("blockHops", out.blockHops);
    const bool shareBound = section.readNumber ("bandShareFloorDb", out.bandShareFloorDb, wide);
    const bool floorBound = section.readNumber ("floorDb", out.floorDb, wide);
    section.readNumber ("belowMeanSquareDb", out.belowMeanSquareDb, { 0.0, true, 200.0, true });
    section.readNumber ("noProgrammeDb", out.noProgrammeDb, { -1000.0, true, 0.0, true });
    // The last two numbers read do not count towards the result, and neither does a hop refused
    // only for its step.
    return edgesBound && hopBound && blockBound && shareBound && floorBound;
}

bool crestPlanFits (const CrestTuning& crest) noexcept
{
    // A struct that was not filled has no edges, and the three elements are indexed below.
    if (crest.bandEdgesHz.size() != 3)
        return false;
    CrestSettings settings;
    settings.bandEdgesHz = { crest.bandEdgesHz[0], crest.bandEdgesHz[1], crest.bandEdgesHz[2] };
    settings.hopMs = crest.hopMs;
    settings.blockHops = crest.blockHops;
    constexpr double rates[] { 8000.0, 44100.0, 48000.0, 96000.0 };
    for (const double rate : rates)
    {
        // One minute in frames, for example 2646000 at 44100 Hz. The first rate that fails to plan
        // decides the answer.
        const auto minute = static_cast<std::int64_t> (60.0 * rate);
        if (! planBandMeterFootprint (rate, 1, minute, settings).ok)
            return false;
    }
    return true;
}
} // namespace vantrel::session::config
