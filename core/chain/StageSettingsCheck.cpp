/*
 * Accepts stage settings only when each tested number is finite and each tested code is in range,
 * stopping at the first failure. The bands go first, one by one with their slots, then the fixed
 * blocks in one chained expression. It reads its argument and changes nothing.
 */
#include "core/chain/StageSettingsCheck.h"

#include <cmath>
#include <initializer_list>

namespace vantrel::session
{
namespace
{
bool finite (std::initializer_list<double> values) noexcept
{
    for (const double v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}

// The cast turns a negative code into a huge number, so one comparison covers both ends: -1
// becomes 4294967295 and fails against 8.
bool atMost (std::int32_t code, std::uint32_t largest) noexcept
{
    return static_cast<std::uint32_t> (code) <= largest;
}

bool bandUsable (const BandSettings& band) noexcept
{
    if (! atMost (band.type, 8) || ! finite ({ band.depthDb, band.thresholdDb, band.attack, band.release }))
        return false;

    // Every slot counts, whatever the band's type: a single NaN q rejects the whole settings.
    for (const BandSlot& slot : band.slots)
        if (! finite ({ slot.hz, slot.q, slot.gainDb }))
            return false;

    return true;
}
} // namespace

bool checkStageSettings (const StageSettings& s) noexcept
{
    for (const BandSettings& band : s.bands)
        if (! bandUsable (band))
            return false;

    const MonoBassBlock& m = s.monoBass;
    const CompressorBlock& g = s.glue;
    const SaturationBlock& t = s.saturation;
    const LimiterSettings& l = s.limiter;

    return finite ({ s.inputGainDb, s.secondGainDb, m.hz, m.width, m.shelfHz, m.shelfGainDb })
           && finite ({ g.rmsWindowMs, g.thresholdDb, g.ratio, g.kneeDb, g.rangeDb, g.attackMs, g.releaseMs, g.makeupDb })
           && finite ({ t.liftDb, t.bias, t.mix, t.outputGainDb, t.autoComp, t.dcBlockHz })
           && finite ({ l.ceilingDb, l.releaseMs, l.slowReleaseMs, l.cutHeadroomDb, l.kneeDb, s.glueRouting.glueMix })
           && atMost (g.detectorRms, 1) && atMost (g.unlinked, 1) && atMost (g.mode, 2) && atMost (t.curve, 7)
           && atMost (s.dither.shaping, 2);
}
} // namespace vantrel::session
