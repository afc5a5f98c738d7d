/*
 * Turns messages, numbers, durations and reason codes into text. The message functions differ only
 * in the language index they pass to `renderMessage`: the current one, or 0 for English. Numbers
 * take the same path, wrapped as the argument of the `value` message, so they follow the
 * catalogue's number rules.
 */
#include "core/messages/MessageTexts.h"

#include "core/messages/MeasureReasonMessage.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageLanguage.h"
#include "core/messages/MessageWriter.h"
#include "core/messages/NumberFormat.h"

#include <array>
#include <cmath>

namespace vantrel::session
{
namespace
{
// The catalogue's "absent" text, written without asking the catalogue.
constexpr std::string_view absent = "\xE2\x80\x94";

std::string numberIn (std::optional<double> value, MessageUnit unit, std::uint8_t decimals, SignStyle signStyle,
                      std::uint8_t language)
{
    // The presence test must come first, since an empty optional cannot be dereferenced.
    if (! value.has_value() || ! std::isfinite (*value))
        return std::string (absent);
    return renderMessage (makeMessage1 (messageId::value, numberArg (*value, unit, decimals, signStyle)), language);
}
} // namespace

std::string translateMessage (const EngineMessage& message)
{
    return renderMessage (message, messageLanguageIndex());
}

std::string translateEnglish (const EngineMessage& message)
{
    return renderMessage (message, 0);
}

std::string messageText (std::uint16_t id)
{
    return translateMessage (makeMessage (id));
}

std::string formatNumber (std::optional<double> value, MessageUnit unit, std::uint8_t decimals, SignStyle signStyle)
{
    return numberIn (value, unit, decimals, signStyle, messageLanguageIndex());
}

std::string formatNumberEnglish (std::optional<double> value, MessageUnit unit, std::uint8_t decimals, SignStyle signStyle)
{
    return numberIn (value, unit, decimals, signStyle, 0);
}

std::string formatMinutesSeconds (double seconds)
{
    // NaN fails the comparison and counts as 0, like a negative value.
    const double clamped = seconds > 0.0 ? seconds : 0.0;
    // Rounding before the split carries into the minutes: 59.5 becomes 60 and gives "1:00", not
    // "0:60".
    const double whole = std::round (clamped);
    // Infinity must be turned away before the cast, which is undefined for values outside the
    // integer's range.
    if (! (whole <= 9007199254740992.0))
        return std::string (absent);
    const auto total = static_cast<std::uint64_t> (whole);
    const std::uint64_t minutes = total / 60;
    const std::uint64_t rest = total % 60;
    // Below 2^53 every count is an exact double, so the C-locale formatter writes its digits.
    return formatFixed (static_cast<double> (minutes), 0) + (rest < 10 ? ":0" : ":")
           + formatFixed (static_cast<double> (rest), 0);
}

std::string_view gradeWords (unsigned grade) noexcept
{
    // The empty entry at index 0 lets the grade index the array directly.
    static constexpr std::array<std::string_view, 6> words {
        "", "very annoying", "annoying", "slightly annoying", "perceptible but not annoying", "imperceptible",
    };
    return grade < words.size() ? words[grade] : std::string_view {};
}

std::string reasonText (std::uint8_t reason)
{
    if (reason <= 10)
        return messageText (measureReasonMessageId (reason));
    // This fallback is English in every message language: code 11 gives "reason 11".
    return "reason " + formatFixed (static_cast<double> (reason), 0);
}
} // namespace vantrel::session
