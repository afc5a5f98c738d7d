#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::session
{
/** The stages a master's progress shows, as the byte its progress record carries. */
namespace progressStage
{
constexpr std::uint8_t measuringSource = 1; ///< measuring and analysing the source
constexpr std::uint8_t settingLoudness = 2; ///< the first pass of a loudness-mode take
constexpr std::uint8_t rendering = 3;       ///< the render's passes
constexpr std::uint8_t laterPass = 4;       ///< a later pass of a take with a fixed target
constexpr std::uint8_t delivering = 5;      ///< rendering the delivery
constexpr std::uint8_t measuringImpact = 6; ///< measuring the master after the render
constexpr std::uint8_t gradingDamage = 7;   ///< grading the master's damage
constexpr std::uint8_t writingFile = 8;     ///< writing the master's file
} // namespace progressStage

/** The key of the desktop program's words for a stage ("stageMeasuringSource" .. "writingFile");
    empty for a later pass, which the desktop shows with its number, and for an unknown stage. */
std::string_view stageWordsKey (std::uint8_t stage) noexcept;

/** The command-line tool's English text of a stage: "Measuring the source" .. "Writing the file",
    "Pass " followed by `pass` for a later pass; an unknown stage reads as the first. */
std::string stageText (std::uint8_t stage, std::int32_t pass);
} // namespace vantrel::session
