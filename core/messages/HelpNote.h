#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::session
{
/** One explained reading of a made master: its label, its value as text, a few lines on where it
    comes from, and the reading index it explains (3 is "Devices"). */
struct HelpNote
{
    std::string label;      ///< the reading's label, such as "Devices"
    std::string value;      ///< the reading's value as text
    std::string detail;     ///< the note's lines joined by `joinLines`
    std::int32_t kind = 0;  ///< the reading index the note explains
};

/** A note of reading `kind`: its label (`readingLabel`), the value, and the lines joined. */
HelpNote makeHelpNote (std::int32_t kind, std::string value, const std::vector<std::string>& lines);

/** The lines joined by "\n", each line feed put before a line once the text so far is not empty,
    so a first empty line leaves no trace and a later one gives two line feeds in a row. */
std::string joinLines (std::span<const std::string> lines);
} // namespace vantrel::session
