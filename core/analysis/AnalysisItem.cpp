/*
 * Looks a reading up by name, passing over invalid or non-finite matches so that a later usable
 * one of the same name is still found.
 */
#include "core/analysis/AnalysisItem.h"

#include <cmath>

namespace vantrel::session
{
const Observation* findFiniteReading (const Observation* readings, std::uint64_t count,
                                      std::string_view name) noexcept
{
    if (readings == nullptr)
        return nullptr;
    for (std::uint64_t i = 0; i < count; ++i)
        if (readings[i].name == name && readings[i].valid != 0 && std::isfinite (readings[i].value))
            return readings + i;
    return nullptr;
}
} // namespace vantrel::session
