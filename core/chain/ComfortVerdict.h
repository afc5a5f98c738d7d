#pragma once

#include "core/chain/ComfortRange.h"

#include <cstdint>

namespace vantrel::session
{
/** Where a knob's value lies against its comfort range. */
struct ComfortVerdict
{
    std::uint8_t status = 0;   ///< 0 graded, 1 unknown knob or value not finite, 3 unusable floating-point environment
    bool defined = false;      ///< the knob has a comfort range
    double severity = 0.0;     ///< 0 within the range, up to 1 at the edge of the warning band and beyond
    std::uint8_t side = 0;     ///< 255 below the range, 0 within, 1 above
};

/** The codes of ComfortVerdict::status. */
namespace comfortStatus
{
inline constexpr std::uint8_t graded = 0;
inline constexpr std::uint8_t unknown = 1;
inline constexpr std::uint8_t environment = 3;
} // namespace comfortStatus

/** The codes of ComfortVerdict::side. */
namespace comfortSide
{
inline constexpr std::uint8_t below = 255;
inline constexpr std::uint8_t within = 0;
inline constexpr std::uint8_t above = 1;
} // namespace comfortSide

/** Grades a value against a range: within from low to high inclusive; outside, the share of the
    way to the warning edge, 1 from that edge on or when the band has no width. Status 1 for a
    value that is not finite; not defined, status 0, without a range. */
ComfortVerdict gradeComfort (const ComfortRange& range, double value) noexcept;
} // namespace vantrel::session
