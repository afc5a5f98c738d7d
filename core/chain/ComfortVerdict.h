#pragma once

#include "core/chain/ComfortRange.h"

#include <cstdint>

namespace vantrel::session
{
/** Whether a comfort verdict could be given. */
enum class ComfortStatus : std::uint8_t
{
    graded = 0,
    unknown = 1,    ///< an unknown knob, or a value that is not finite
    environment = 3 ///< the floating-point environment is unusable
};

/** On which side of its comfort range a value lies. */
enum class ComfortSide : std::uint8_t
{
    below = 255,
    within = 0,
    above = 1
};

/** Where a knob's value lies against its comfort range. */
struct ComfortVerdict
{
    ComfortStatus status = ComfortStatus::graded;
    bool defined = false;      ///< the knob has a comfort range
    double severity = 0.0;     ///< 0 within the range, up to 1 at the edge of the warning band and beyond
    ComfortSide side = ComfortSide::within;
};

/** Grades a value against a range: within from low to high inclusive; outside, the share of the
    way to the warning edge, 1 from that edge on or when the band has no width. Status 1 for a
    value that is not finite; not defined, status 0, without a range. */
ComfortVerdict gradeComfort (const ComfortRange& range, double value) noexcept;
} // namespace vantrel::session
