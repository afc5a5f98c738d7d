/*
 * Packs the tuning's named zones that hold a crossover into a bit set. The tuning is read again on
 * each call, and both bits are set where the zones overlap.
 */
#include "core/chain/MonoBassZones.h"

#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/sections/MonoBassTuning.h"

#include <string_view>

namespace vantrel::session
{
namespace
{
config::MonoBassZone zoneNamed (std::string_view name) noexcept
{
    const NodeRef zone = engineTuning()->tuning.child ("monoBass").child ("zones").child (name);
    return { zone.child ("fromHz").number(), zone.child ("toHz").number() };
}

bool holds (const config::MonoBassZone& zone, double hz) noexcept
{
    // A NaN crossover or bound makes a comparison false, so it sets no bit.
    return zone.fromHz <= hz && hz <= zone.toHz;
}
} // namespace

std::uint8_t monoBassZones (double crossoverHz) noexcept
{
    std::uint8_t bits = 0;
    if (holds (zoneNamed ("club"), crossoverHz))
        bits |= monoBassZone::club;
    if (holds (zoneNamed ("vinyl"), crossoverHz))
        bits |= monoBassZone::vinyl;
    return bits;
}
} // namespace vantrel::session
