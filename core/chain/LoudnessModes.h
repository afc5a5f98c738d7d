#pragma once

#include "core/tuning/sections/TargetRecord.h"

#include <cstdint>

namespace vantrel::session
{
/*  The loudness modes, by family (each family has four steps, clean, dense, extreme and nuke, that
    allow the chain more and more reduction):

    - manual: the target row's own loudness and ceiling; one gain search lands on them.
    - max modes (maxClean .. maxNuke): as loud as the mode's limiter budget allows, aiming at the
      tuning's loud ceiling (-5 LUFS as built in) and never left below its floor (-14 LUFS): a
      master whose first landing stops under the floor is landed a second time at the floor.
    - curve modes (curveClean .. curveNuke): the target's loudness, reached by a render search: each
      render lands a gain search through the whole chain, and the search renders again with another
      saturation knob until the limiter's take meets the share the mode's knee curve gives it of
      the budget (the glue takes its own share).
    - curve-3 modes (curve3Clean .. curve3Nuke): the render search of the curve modes, but the level
      driven into the limiter follows a law of the source's peak-to-loudness ratio (the "need"),
      the glue works only when switched on by hand, and the peak cut is watched as columns of cut
      events. The session's master options may give them landing rules.
    - curve-4 modes (curve4Clean .. curve4Nuke): no fixed aim. Their landing rules, the tuning's
      "landing.rule4" ("rule-4" in names), first decide whether a source already about as loud as
      the mode is delivered as is (the as-is landing) and whether a target quieter than every
      rule ceiling is a ceiling reached by gain alone (the quiet landing); otherwise the approach
      raises the gain pass after pass while each added dB still buys enough loudness (the rule's
      lambda), stops under the rule's loudness ceiling, and then tries the rule's limiter push on
      top within the room and the pumping the pump model allows. The loudest, curve4Nuke, has no
      rule set. */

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
