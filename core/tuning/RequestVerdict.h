#pragma once

#include "core/tuning/RefusalCode.h"

#include <cstdint>

namespace vantrel::session
{
/** The status word of an accepted request: code 0, no particular field. */
constexpr std::uint16_t requestAccepted = refusedStatus (notRejected);

/** The status word of a settings document whose cost estimate does not fit in 64 bits. */
constexpr std::uint16_t requestProjectTooLarge = refusedStatus (rejectedProjectTooLarge);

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

/** A refused request's verdict: the status word of `code` about `field`, every figure 0. */
constexpr RequestVerdict refusedVerdict (RefusalCode code, std::uint8_t field = noField) noexcept
{
    return RequestVerdict { refusedStatus (code, field), 0, 0.0, 0, 0 };
}
} // namespace vantrel::session
