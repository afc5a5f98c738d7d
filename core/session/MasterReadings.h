#pragma once

#include "core/engine/SearchEndResults.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The reading codes of a master's readings rows; code k names the catalogue's reading term 92 + k. */
namespace readingCode
{
inline constexpr std::uint8_t integrated = 0;
inline constexpr std::uint8_t truePeak = 1;
inline constexpr std::uint8_t loudnessRange = 2;
inline constexpr std::uint8_t peakToLoudness = 3;
inline constexpr std::uint8_t target = 26;
inline constexpr std::uint8_t ceiling = 27;
inline constexpr std::uint8_t gain = 28;
inline constexpr std::uint8_t passes = 29;
inline constexpr std::uint8_t checkPasses = 30;
} // namespace readingCode

/** One reading of a finished master: its code and its number as a "value" message (1). */
struct MasterReadingRow
{
    std::uint8_t code = 0;
    EngineMessage message;
};

/** The readings a finished master shows, at most nine, in a fixed order. */
struct MasterReadings
{
    static constexpr std::uint8_t capacity = 9;
    std::array<MasterReadingRow, capacity> rows {};
    std::uint8_t count = 0;
};

/** Appends a row of `code` whose "value" message holds `value` in `unit` (one decimal, none for
    a plain number) with `sign`, when the value is present and finite and fewer than nine rows
    exist. */
void masterReadingRow (MasterReadings& readings, std::uint8_t code, const HeadlineReading& value, MessageUnit unit,
                       SignStyle sign = SignStyle::plain) noexcept;

/** The readings of a finished master, in this order, each only when it has a finite value: the
    integrated loudness, the true peak, the loudness range, the peak-to-loudness ratio, the target
    loudness (not for a curve-4 mode, whose target is a ceiling it may stay under), the ceiling,
    the gain applied (with its sign), the landing passes and the check passes. */
MasterReadings masterReadings (const SearchEndResults& result, std::uint32_t passes, std::uint32_t checkPasses) noexcept;
} // namespace vantrel::session
