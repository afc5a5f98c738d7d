#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The status word of an accepted request: code 0, no particular field. */
constexpr std::uint16_t requestAccepted = 0xFF00;

/** The status word of a settings document whose cost estimate does not fit in 64 bits
    ("rejectedProjectTooLarge"). */
constexpr std::uint16_t requestProjectTooLarge = 0xFF15;

/** A session's answer to "what would this request cost?": a status word (the low byte the
    refusal code, 0 when accepted; the high byte the offending field, 0xFF for none) and the
    figures of its cost. A refused request has all four figures 0 unless its check says
    otherwise. */
struct RequestVerdict
{
    std::uint16_t status = requestAccepted;
    std::uint64_t extraMemory = 0;  ///< bytes the request would add
    double memoryNeeded = 0.0;      ///< the memory total that did not fit, when refused for memory
    std::uint64_t work = 0;         ///< work units the request would cost
    std::uint64_t freedMemory = 0;  ///< bytes the request would release

    bool operator== (const RequestVerdict&) const = default;
};
} // namespace vantrel::session
