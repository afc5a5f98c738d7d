#pragma once

#include "core/chain/SessionSettings.h"
#include "core/tuning/RefusalCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel::session
{
/** A knob whose saved machine value differs from what the machine decides today. Switches,
    needles modes and curves are given as their numbers. */
struct MachineDifference
{
    std::uint8_t stage = 0;     ///< a StageKind
    std::uint8_t knob = 0;      ///< the knob's index in its stage's list
    double documentValue = 0.0; ///< the machine value the document was saved with
    double todayValue = 0.0;    ///< the machine value the engine decides now
};

/** One difference row per stage knob at most. */
inline constexpr std::size_t machineDifferenceCapacity = 37;

/** What reading a per-track settings document gives: its status with the place of the problem,
    the settings the document yields and the knobs where the machine decides differently today.
    A fresh result is the document record before anything is read: `notRejected`, no position, no
    location, settings cleared (no hand value set) and every difference slot empty. */
struct SettingsDocumentResult
{
    RefusalCode status = RefusalCode::notRejected; ///< why the document is refused, `notRejected` when it is not
    std::uint32_t line = 0;      ///< the problem's line, 0 when none
    std::uint32_t column = 0;    ///< the problem's column in characters, 0 when none
    std::uint8_t stage = 0;      ///< the StageKind of the located knob
    bool stageLocated = false;   ///< true when `stage` names the knob's stage (false for the target's knobs)
    std::uint8_t knob = 255;     ///< the located knob's index, 255 when not located

    /** The settings to adopt when the document is accepted; on a refusal, the settings the
        reader was given, so that adopting them changes nothing. */
    SessionSettings settings;

    std::array<MachineDifference, machineDifferenceCapacity> differences {};
    std::uint64_t differenceCount = 0;

    /** True when the document was accepted. */
    bool accepted() const noexcept { return status == RefusalCode::notRejected; }

    /** The filled difference rows, in knob order. */
    std::span<const MachineDifference> machineDifferences() const noexcept
    {
        return { differences.data(), static_cast<std::size_t> (differenceCount < machineDifferenceCapacity ? differenceCount : machineDifferenceCapacity) };
    }
};
} // namespace vantrel::session
