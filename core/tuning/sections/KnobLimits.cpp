#include "core/tuning/sections/KnobLimits.h"

namespace vantrel::session::config
{
void readKnobLimits (Binder& binder, std::string_view domainKey, std::string_view rangeKey, std::string_view stepKey,
                     std::string_view comfortKey, const NumberBounds& outer, KnobLimits& out)
{
    // A domain that failed to read says nothing about the knob, so the keys that live inside it
    // are held to the knob's outer bounds instead of a stale pair.
    const bool hasDomain = binder.readPair (domainKey, out.domain, outer);
    const NumberBounds inner = hasDomain ? NumberBounds { out.domain[0], true, out.domain[1], true } : outer;
    binder.readPair (rangeKey, out.range, inner);
    binder.readNumber (stepKey, out.step, { 0.0, true, 1000.0, true });
    binder.readComfort (comfortKey, out.comfort, inner);
}
} // namespace vantrel::session::config
