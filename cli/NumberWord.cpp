/*
 * Turns the text of an option's value into a double without regard to the locale, and accepts it
 * only when the number runs to the very end of the text.
 */
#include "cli/NumberWord.h"

#include <charconv>
#include <system_error>

namespace tamblet::cli
{
std::optional<double> readNumber (std::string_view text)
{
    const auto start = text.find_first_not_of (" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix (start);
    // from_chars takes no plus sign; one is allowed, but not before another sign.
    if (text.starts_with ('+'))
    {
        text.remove_prefix (1);
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The parse must have used the whole text: "1.5dB" and "3 " stop early and give nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
} // namespace tamblet::cli
