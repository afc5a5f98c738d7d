/*
 * Folds an analyser's internal reason codes 0 to 11 into six broader MeasureReason values.
 */
#include "core/messages/MeasureReason.h"

#include "core/tuning/TuningTrap.h"

namespace vantrel::session
{
MeasureReason measureReasonOf (std::uint8_t reason) noexcept
{
    switch (reason)
    {
        case 0: return MeasureReason::none;
        case 1:
        case 2: return MeasureReason::unsupported;
        // The two numberings differ: internal 3 becomes noSignal, whose own value is 7, so a cast
        // cannot replace this switch.
        case 3:
        case 11: return MeasureReason::noSignal;
        case 4:
        case 9:
        case 10: return MeasureReason::nonFinite;
        case 5:
        case 6:
        case 7: return MeasureReason::tooShort;
        case 8: return MeasureReason::capacity;
        default: tuningTrap();
    }
}
} // namespace vantrel::session
