#include "core/chain/session/KnobComfort.h"

#include "core/session/FloatEnvironment.h"

namespace vantrel::session
{
ComfortVerdict comfortOf (KnobId knob, double value) noexcept
{
    ComfortVerdict verdict;
    // Flushed subnormals or another rounding mode would grade the same value differently on
    // different threads.
    if (checkFloatEnvironment())
    {
        verdict.status = ComfortStatus::environment;
        return verdict;
    }
    const EngineTuning& tuning = *engineTuning();
    if (! knobDomain (tuning, knob))
    {
        verdict.status = ComfortStatus::unknown;
        return verdict;
    }
    return gradeComfort (comfortRange (tuning, knob), value);
}
} // namespace vantrel::session
