#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The stages a master's progress shows; the desktop program and the command-line tool word each
    one, and a progress record carries it as one byte. */
enum class MasterStage : std::uint8_t
{
    none = 0,
    measuringSource = 1, ///< measuring and analysing the source
    settingLoudness = 2, ///< the first pass of a loudness-mode take
    rendering = 3,       ///< the render's passes
    laterPass = 4,       ///< a later pass of a take with a fixed target, its number in the record's pass
    delivering = 5,      ///< rendering the delivery
    measuringImpact = 6, ///< measuring the master after the render
    gradingDamage = 7,   ///< grading the master's damage
    writingFile = 8,     ///< writing the master's file: set by the desktop program, never by a job
};
} // namespace vantrel::session
