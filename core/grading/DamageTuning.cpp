/*
 * Reads the damage grading's settings from a tuning document into a plain struct, one field at a
 * time, so that an unusable entry spoils its own field and leaves the others as read.
 */
#include "core/grading/DamageTuning.h"

#include "core/tuning/sections/EngineTuning.h"

#include <limits>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t integerKind = 1;
} // namespace

DamageTuning damageTuning (NodeRef tuning) noexcept
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const NodeRef damage = tuning.child ("cost").child ("damage");

    DamageTuning out;
    out.windowSeconds = damage.child ("windowSeconds").numberOrNaN();
    out.hopSeconds = damage.child ("hopSeconds").numberOrNaN();
    out.referenceBelowDb = damage.child ("referenceBelowDb").numberOrNaN();

    // element() is invalid past the end, so a short array leaves its missing floors NaN.
    const NodeRef floors = damage.child ("gradeFloorsOdg");
    const bool isArray = floors.kind() == 4;

    for (std::uint32_t i = 0; i < out.gradeFloorsOdg.size(); ++i)
        out.gradeFloorsOdg[i] = isArray ? floors.element (i).numberOrNaN() : nan;

    const NodeRef taps = damage.child ("resamplerTaps");

    // Only an integer node is taken; another kind leaves the taps at 0.
    if (taps.kind() == integerKind)
    {
        const std::int64_t value = taps.node().value;

        // Checked before the cast, so a 64-bit value outside the 32-bit range leaves 0 too instead
        // of being narrowed.
        if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
            out.resamplerTaps = static_cast<std::int32_t> (value);
    }

    return out;
}

DamageTuning damageTuning() noexcept
{
    // Without an engine tuning the read runs on a default `NodeRef`.
    const EngineTuning* engine = engineTuning();
    return damageTuning (engine != nullptr ? engine->tuning : NodeRef {});
}
} // namespace vantrel::session
