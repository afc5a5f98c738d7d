#pragma once

#include "core/tuning/sections/TargetRecord.h"

#include <cstdint>

namespace vantrel::session
{
// Each test subtracts the family's first code and compares unsigned against its width, so a code
// outside the table belongs to no family.

/** True for maxClean .. maxNuke. */
constexpr bool isMaxMode (config::LoudnessMode mode) noexcept
{
    return static_cast<std::uint8_t> (static_cast<std::uint8_t> (mode) - 1u) < 4u;
}

/** True for every curve mode: curveClean .. curve4Nuke. */
constexpr bool isCurveMode (config::LoudnessMode mode) noexcept
{
    return static_cast<std::uint8_t> (static_cast<std::uint8_t> (mode) - 5u) < 12u;
}

/** True for curve3Clean .. curve3Nuke. */
constexpr bool isCurve3Mode (config::LoudnessMode mode) noexcept
{
    return static_cast<std::uint8_t> (static_cast<std::uint8_t> (mode) - 9u) < 4u;
}

/** True for curve4Clean .. curve4Nuke. */
constexpr bool isCurve4Mode (config::LoudnessMode mode) noexcept
{
    return static_cast<std::uint8_t> (static_cast<std::uint8_t> (mode) - 13u) < 4u;
}

/** The mode a "loudnessMode" text names exactly (bytes and length); manual for any other text. */
config::LoudnessMode loudnessModeOf (std::string_view text) noexcept;
} // namespace vantrel::session
