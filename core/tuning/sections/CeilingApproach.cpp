/*
 * Maps approach words to codes and codes to probe limits through two parallel tables. Both must
 * keep the enumeration's order, since a position in words is cast directly to the enumeration:
 * "aimed" sits at 3, which gives limit 1.
 */
#include "core/tuning/sections/CeilingApproach.h"

#include <array>

namespace vantrel::session::config
{
namespace
{
// Indexed by the enumeration's code.
constexpr std::array<std::string_view, 6> words { "whole", "bisect", "secant", "aimed", "hybrid", "fill" };
constexpr std::array<std::int32_t, 6> probeLimits { 0, 5, 2, 1, 5, 0 };
} // namespace

std::optional<CeilingApproach> parseCeilingApproach (std::string_view text) noexcept
{
    for (std::size_t code = 0; code < words.size(); ++code)
        if (words[code] == text)
            return static_cast<CeilingApproach> (code);
    return std::nullopt;
}

std::int32_t ceilingApproachProbeLimit (CeilingApproach approach) noexcept
{
    const auto code = static_cast<std::size_t> (approach);
    return code < probeLimits.size() ? probeLimits[code] : 0;
}
} // namespace vantrel::session::config
