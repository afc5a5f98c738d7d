#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::session::config
{
/** How a rule-4 landing approaches the loudness ceiling. */
enum class CeilingApproach : std::uint8_t { whole = 0, bisect = 1, secant = 2, aimed = 3, hybrid = 4, fill = 5 };

/** The approach whose word ("whole", "bisect", "secant", "aimed", "hybrid", "fill") equals the
    whole text byte for byte; nothing for any other text, the empty one included. */
std::optional<CeilingApproach> parseCeilingApproach (std::string_view text) noexcept;

/** The most probes an approach may use: whole 0, bisect 5, secant 2, aimed 1, hybrid 5, fill 0
    (0 for a code outside the enumeration). A rule uses the smaller of this and its probe count. */
std::int32_t ceilingApproachProbeLimit (CeilingApproach approach) noexcept;
} // namespace vantrel::session::config
