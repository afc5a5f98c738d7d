#pragma once

#include "core/chain/ComfortVerdict.h"

namespace vantrel::session
{
/** Where a value of a knob lies against its comfort range in the built-in tuning. Status 3 when
    the calling thread's floating-point environment is unusable, 1 for an id without a domain or
    a value that is not finite; a known knob without a comfort range is graded but not defined. */
ComfortVerdict comfortOf (KnobId knob, double value) noexcept;
} // namespace vantrel::session
