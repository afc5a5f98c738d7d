/*
 * Checks knob values against their domains and fills in what a refusal shows. General domains are
 * compared directly, while the oversampling and slope checks read integer bounds from the tuning
 * on each call and stop the program when a key has the wrong form.
 */
#include "core/chain/KnobDomains.h"

#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
namespace
{
struct IntPair
{
    std::int64_t low = 0;
    std::int64_t high = 0;
};

std::int64_t requiredInteger (NodeRef node) noexcept
{
    if (node.kind() != 1)
        tuningTrap();
    return node.node().value;
}

// Elements after the second are ignored, and the order of the two is not checked.
IntPair requiredIntPair (NodeRef node) noexcept
{
    if (node.kind() < 4 || node.childCount() < 2)
        tuningTrap();
    return { requiredInteger (node.element (0)), requiredInteger (node.element (1)) };
}
} // namespace

// At a sample rate of 48000 the Nyquist kind accepts 23999 but not 24000.
bool inDomain (const KnobDomain& domain, double value, std::uint32_t sampleRate) noexcept
{
    switch (domain.kind)
    {
        case KnobDomainKind::finite:
            return true;
        case KnobDomainKind::sourceNyquist:
            return value > 0.0 && value < static_cast<double> (sampleRate) * 0.5;
        case KnobDomainKind::pair:
        default:
            return value >= domain.low.toDouble() && value <= domain.high.toDouble();
    }
}

bool oversamplingInDomain (const EngineTuning& tuning, std::int32_t factor) noexcept
{
    const auto d = requiredIntPair (tuning.tuning.child ("limiter").child ("oversamplingDomain"));
    // The test above 0 comes first because 0 would pass the bit test. A power of two has a single
    // bit set: 8 & 7 is 0, while 6 & 5 is 4.
    return factor > 0 && (factor & (factor - 1)) == 0 && d.low <= factor && factor <= d.high;
}

bool slopeInDomain (const EngineTuning& tuning, std::int32_t slope) noexcept
{
    const NodeRef hpf = tuning.tuning.child ("hpf");
    const auto d = requiredIntPair (hpf.child ("slopeDomain"));
    const auto multiple = requiredInteger (hpf.child ("slopeMultiple"));
    // Both bounds are included. With a multiple of 6, a slope of 12 passes and 15 leaves 3 and
    // fails.
    if (slope < d.low || slope > d.high)
        return false;
    // A zero multiple would divide by zero; it admits no slope.
    return multiple != 0 && slope % multiple == 0;
}

void noteDomainRejection (Rejection& rejection, const KnobDomain& domain, double value, std::uint32_t sampleRate) noexcept
{
    // The reason must be set before this call, or nothing is recorded.
    if (rejection.reason != rejectedOutOfDomain || domain.kind == KnobDomainKind::finite)
        return;
    if (domain.kind == KnobDomainKind::sourceNyquist)
    {
        rejection.low = { 0.0, true };
        rejection.high = { static_cast<double> (sampleRate) * 0.5, true };
    }
    else
    {
        rejection.low = { domain.low.toDouble(), true };
        rejection.high = { domain.high.toDouble(), true };
    }
    rejection.value = { value, true };
}
} // namespace vantrel::session
