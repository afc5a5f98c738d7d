/*
 * Turns a fit's outcome code into fixed text; a code outside the named ones reads as any other
 * end, so the result is never null.
 */
#include "core/jobs/FitResult.h"

namespace tamblet::brimvale
{
const char* fitOutcomeSentence (std::uint8_t outcome) noexcept
{
    switch (outcome)
    {
        case FitResult::steppedBack: return "Stepped back to a more careful master, before the steep break in damage per LU";
        case FitResult::keptStart: return "This master is already as gentle as it needs to be";
        default: return "No more careful master was found";
    }
}
} // namespace tamblet::brimvale
