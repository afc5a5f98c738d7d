#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/RefusalCode.h"
#include "core/tuning/sections/KnobDomain.h"

#include <cstdint>

namespace vantrel::session
{
/** A refused request's answer: the reason, the knob it names and, for a value outside its
    domain or not one of a knob's values, the value and the bounds to show. */
struct Rejection
{
    RefusalCode reason = notRejected; ///< why the request is refused, `notRejected` when it is not; its message is 100 + reason
    std::uint8_t knob = 255;    ///< the knob's index in its stage's list, 255 for none
    OptionalNumber value;       ///< the refused value
    OptionalNumber low;         ///< the lowest accepted value
    OptionalNumber high;        ///< the highest accepted value

    /** The request status: the reason about the knob, so `notRejected` about no knob is accepted. */
    std::uint16_t status() const noexcept { return refusedStatus (reason, knob); }
};

/** True when value lies in the domain: any value for "finite"; strictly between 0 and half
    sampleRate for "sourceNyquist"; within low and high, both included, for a pair. NaN fails
    every kind but "finite". */
bool inDomain (const KnobDomain& domain, double value, std::uint32_t sampleRate) noexcept;

/** True for a power-of-two factor within "limiter.oversamplingDomain"; a missing or ill-typed
    domain stops the program. */
bool oversamplingInDomain (const EngineTuning& tuning, std::int32_t factor) noexcept;

/** True for a slope within "hpf.slopeDomain" that is a whole multiple of "hpf.slopeMultiple";
    a missing or ill-typed key stops the program. */
bool slopeInDomain (const EngineTuning& tuning, std::int32_t slope) noexcept;

/** For a `rejectedOutOfDomain` rejection only: records the value and the domain's bounds (0 and half
    sampleRate for "sourceNyquist"); a "finite" domain records nothing. */
void noteDomainRejection (Rejection& rejection, const KnobDomain& domain, double value, std::uint32_t sampleRate) noexcept;
} // namespace vantrel::session
