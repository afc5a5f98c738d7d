#include "core/engine/GainSearch.h"

#include <cstring>
#include <type_traits>

namespace vantrel::session
{
namespace
{
// The settings are compared as bytes, so that no field can be forgotten by a comparison written
// out by hand. Equal bytes are always equal settings; the rare copy whose padding differs only
// costs a render instead of a replay.
static_assert (std::is_trivially_copyable_v<StageSettings>);

std::array<double, 10> traceValues (const TraceSummary& t) noexcept
{
    return { t.mean, t.p95, t.maximum, t.overShare, static_cast<double> (t.values), static_cast<double> (t.nonFinite),
             static_cast<double> (t.overflow), static_cast<double> (t.valid), t.quantileAtLevel, t.level };
}

void restoreTrace (const std::array<double, 10>& v, TraceSummary& t) noexcept
{
    t.mean = v[0];
    t.p95 = v[1];
    t.maximum = v[2];
    t.overShare = v[3];
    t.values = static_cast<std::uint64_t> (v[4]);
    t.nonFinite = static_cast<std::uint64_t> (v[5]);
    t.overflow = static_cast<std::uint64_t> (v[6]);
    t.valid = static_cast<std::uint8_t> (v[7]);
    t.quantileAtLevel = v[8];
    t.level = v[9];
}

} // namespace

StageSettings PreLimiterSnapshot::preLimiterPart (const StageSettings& settings) noexcept
{
    StageSettings s = settings;
    s.secondGainDb = 0.0;
    s.limiter = LimiterSettings {};
    s.limiterBypassed = 0;
    s.peakClipper.cutDb = 0.0;
    s.peakClipper.referenceDb = 0.0;
    s.dither = DitherSettings {};
    s.ditherBypassed = 0;
    return s;
}

bool PreLimiterSnapshot::matches (const MasterEngine& engine, const StageSettings& candidate) const noexcept
{
    if (held == 0 || owner != &engine)
        return false;
    const StageSettings image = preLimiterPart (candidate);
    return std::memcmp (static_cast<const void*> (&image), static_cast<const void*> (&settings), sizeof image) == 0;
}

void PreLimiterSnapshot::store (const MasterEngine& engine, const StageSettings& stages, const PassMeasurement& measurement,
                                const PassTotals& totals) noexcept
{
    owner = &engine;
    settings = preLimiterPart (stages);
    firstTrace = traceValues (measurement.firstTrace);
    histogram = totals.histograms[0];
    // The two stages before the cache point that trace into the views: the glue and the
    // saturation. Element by element, so that lists sized at set-up are copied into without
    // allocating.
    sections[0] = totals.sectionLists[ProbePass::glueView];
    sections[1] = totals.sectionLists[ProbePass::saturationView];
    bandRows = totals.bandRows;
    held = 1;
}

void PreLimiterSnapshot::replayInto (PassMeasurement& measurement, PassTotals& totals) const noexcept
{
    if (held == 0)
        return;
    restoreTrace (firstTrace, measurement.firstTrace);
    totals.histograms[0] = histogram;
    totals.sectionLists[ProbePass::glueView] = sections[0];
    totals.sectionLists[ProbePass::saturationView] = sections[1];
    totals.bandRows = bandRows;
}
} // namespace vantrel::session
