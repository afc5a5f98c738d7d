#include "core/engine/BandNormalise.h"

#include "core/engine/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
double clampOr (double v, double lo, double hi, double fallback) noexcept
{
    return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
}
} // namespace

BandSettings normaliseBandSettings (const BandSettings& band, double sampleRate) noexcept
{
    BandSettings out = band;
    for (BandSlot& slot : out.slots)
    {
        slot.hz = clampBandFrequency (sampleRate, slot.hz);
        slot.q = clampBandQ (slot.q);
        slot.gainDb = clampOr (slot.gainDb, -30.0, 30.0, 0.0);
    }
    out.depthDb = clampOr (band.depthDb, -30.0, 30.0, 0.0);
    out.thresholdDb = clampOr (band.thresholdDb, -120.0, 24.0, -24.0);
    out.attack = clampOr (band.attack, 0.0, 1.0, 0.5);
    out.release = clampOr (band.release, 0.0, 1.0, 0.5);
    return out;
}

bool bandSlotEqual (const BandSlot& a, const BandSlot& b) noexcept
{
    return a.on == b.on && a.hz == b.hz && a.q == b.q && a.gainDb == b.gainDb && a.slope == b.slope && a.off == b.off;
}

bool bandSettingsEqual (const BandSettings& a, const BandSettings& b) noexcept
{
    if (! (a.on == b.on && a.type == b.type && a.svfOnly == b.svfOnly && a.suspended == b.suspended && a.dynamic == b.dynamic
           && a.depthDb == b.depthDb && a.thresholdDb == b.thresholdDb && a.autoThreshold == b.autoThreshold && a.attack == b.attack
           && a.release == b.release))
        return false;
    for (int s = 0; s < bandSlotCount; ++s)
        if (! bandSlotEqual (a.slots[static_cast<size_t> (s)], b.slots[static_cast<size_t> (s)]))
            return false;
    return true;
}

bool bandSlotRuns (const BandSettings& band, int slot) noexcept
{
    if (slot < 0 || slot >= bandSlotCount || band.on == 0 || band.suspended != 0)
        return false;
    const BandSlot& s = band.slots[static_cast<size_t> (slot)];
    return s.on != 0 && s.off == 0;
}

bool bandRunsSingleFilter (const BandSettings& band) noexcept
{
    if (band.svfOnly == 0 || band.type == bandType::tilt)
        return false;
    for (int s = 1; s < bandSlotCount; ++s)
        if (band.slots[static_cast<size_t> (s)].on != 0)
            return false;
    return true;
}
} // namespace vantrel::session
