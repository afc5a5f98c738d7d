#pragma once

#include "core/messages/EngineMessage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::session
{
// The few text functions through which the job layer, a master's texts and the reports ask for
// words: a message in the current message language (MessageLanguage.h) or in English, one number
// written as a message argument, a duration, a damage grade's words and an analysis reason's text.
// Each reads the language once, at its start, and may be called from any thread.

/** The message rendered in the current message language. */
std::string translateMessage (const EngineMessage& message);

/** The message rendered in English, as the log lines are. */
std::string translateEnglish (const EngineMessage& message);

/** The text of the message with this id and no arguments, in the current message language. */
std::string messageText (std::uint16_t id);

/** One number as a message argument shows it in the current message language: the language's
    minus (U+2212) and plus, digit grouping and unit pattern, `decimals` digits after its decimal
    symbol. "—" (U+2014) for an absent, NaN or infinite value. */
std::string formatNumber (std::optional<double> value, MessageUnit unit, std::uint8_t decimals,
                          SignStyle signStyle = SignStyle::plain);

/** `formatNumber` in English, for log lines. */
std::string formatNumberEnglish (std::optional<double> value, MessageUnit unit, std::uint8_t decimals,
                                 SignStyle signStyle = SignStyle::plain);

/** Minutes and two-digit seconds of the value rounded to a whole second, halves away from zero:
    125.4 gives "2:05", 59.5 "1:00", 3600 "60:00" (minutes are not limited to 59). Negative values
    and NaN count as 0; +infinity and durations beyond 2^53 s, which have no whole-second count,
    give "—". Written in the C locale whatever the process locale. */
std::string formatMinutesSeconds (double seconds);

/** The English words of a damage grade: 1 "very annoying" .. 5 "imperceptible"; empty for any
    other grade. */
std::string_view gradeWords (unsigned grade) noexcept;

/** An analysis reason's text in the current message language: codes 0..10 give their message's
    text (0 "ready" .. 9 "needles skipped", 10 the memory message); any other code "reason "
    and the code in decimal. */
std::string reasonText (std::uint8_t reason);
} // namespace vantrel::session
