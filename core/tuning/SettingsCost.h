#pragma once

#include "core/tuning/RequestVerdict.h"
#include "core/tuning/TomlScanner.h"

#include <string_view>

namespace vantrel::session
{
/** What reading and binding a per-track settings document would cost in memory, from one scan
    of its text that builds no tree. Never refuses a document for its syntax (applying it reports
    that): accepted with the estimate as both extra memory and work, or refused with
    `requestProjectTooLarge` and no cost when the estimate does not fit in 64 bits. */
RequestVerdict estimateSettingsCost (std::string_view text) noexcept;

/** The verdict for the partial sums of an estimate: accepted with their sum, or refused when
    either sum is saturated or their sum passes 2^64 - 1. */
RequestVerdict settingsCostVerdict (const config::SettingsCostEstimate& estimate) noexcept;
} // namespace vantrel::session
