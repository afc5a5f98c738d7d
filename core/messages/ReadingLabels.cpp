/*
 * Maps reading labels to their numbers and back through one array, and splits the text of a
 * pumping reading in two. Both returned parts are views, so the reading's text must outlive them.
 */
#include "core/messages/ReadingLabels.h"

#include <array>

namespace vantrel::session
{
namespace
{
// The empty entry at 0 makes a label's position its number, so "Target" is 1.
constexpr std::array<std::string_view, 22> labels {
    "",
    "Target", "Ceiling", "Devices", "Format", "Integrated", "True peak", "LRA", "PLR", "Gain applied", "Shape",
    "Limiter", "Impact", "Damage", "Short-term max", "Momentary max", "Limiter plan", "Peak cut plan", "Glue plan",
    "Saturation plan", "Steering", "Pumping",
};

constexpr int pumping = 21;

// A space, U+00B7 MIDDLE DOT, a space.
constexpr std::string_view separator = " \xC2\xB7 ";
} // namespace

std::string_view readingLabel (int index) noexcept
{
    return index >= 1 && index < static_cast<int> (labels.size()) ? labels[static_cast<std::size_t> (index)] : std::string_view {};
}

int readingIndex (std::string_view label) noexcept
{
    for (std::size_t i = 1; i < labels.size(); ++i)
        if (labels[i] == label)
            return static_cast<int> (i);
    return 0;
}

ReadingParts splitReading (const ReadingText& reading) noexcept
{
    // The separator is 4 bytes long: in "a · b" it starts at byte 1 and the second part at byte 5.
    if (reading.index == pumping)
        if (const std::size_t at = reading.text.find (separator); at != std::string_view::npos)
            return { reading.text.substr (0, at), reading.text.substr (at + separator.size()) };
    return { reading.text, {} };
}
} // namespace vantrel::session
