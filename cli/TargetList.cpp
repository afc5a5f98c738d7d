/*
 * Prints the catalogue rows it is given as a table in fixed columns, in the order they come. Each
 * cell is made into text first, with words such as "auto" and "source" where a target has no fixed
 * number, and then padded to its column.
 */
#include "cli/TargetList.h"

#include "cli/TargetNames.h"
#include "cli/TextLayout.h"
#include "core/jobs/TargetKeys.h"
#include "core/messages/NumberFormat.h"

namespace tamblet::cli
{
namespace
{
using vantrel::session::CatalogueEntry;

// The header and the rows share these widths, which add up to 67 characters a line.
constexpr std::size_t keyWidth = 14;
constexpr std::size_t nameWidth = 18;
// Wide enough for a mode's cell: "up to -10.0" takes 11 characters.
constexpr std::size_t lufsWidth = 12;
constexpr std::size_t tpWidth = 7;
constexpr std::size_t rateWidth = 8;
constexpr std::size_t bitsWidth = 8;

// A mode finds its loudness by its rule, up to the cap the catalogue stores for it.
std::string loudnessCell (const CatalogueEntry& entry)
{
    // A mode with a stored cap shows "up to" and the cap, and one without shows "auto". For other
    // entries, hasMode decides between "auto" and the number.
    if (vantrel::session::isModeKey (entry.key))
    {
        const auto cap = vantrel::session::TargetCatalogue::instance().curve4Value (entry.key);
        return cap ? "up to " + oneDecimalText (*cap) : "auto";
    }
    return entry.hasMode ? "auto" : oneDecimalText (entry.lufs);
}

// Zero or less: the delivered file keeps the source's.
std::string sourceOr (std::int32_t value)
{
    return value > 0 ? std::to_string (value) : "source";
}
} // namespace

void printTargetList (std::ostream& stream, const std::vector<CatalogueEntry>& rows, std::string_view footer)
{
    stream << leftAligned ("KEY", keyWidth) << leftAligned ("NAME", nameWidth) << rightAligned ("LUFS", lufsWidth)
           << rightAligned ("TP", tpWidth) << rightAligned ("RATE", rateWidth) << rightAligned ("BITS", bitsWidth) << '\n';
    for (const CatalogueEntry& entry : rows)
        stream << leftAligned (publicTargetKey (entry.key), keyWidth) << leftAligned (entry.name, nameWidth)
               << rightAligned (loudnessCell (entry), lufsWidth) << rightAligned (oneDecimalText (entry.dbtp), tpWidth)
               << rightAligned (sourceOr (entry.sampleRate), rateWidth) << rightAligned (sourceOr (entry.bitDepth), bitsWidth)
               << '\n';
    stream << '\n' << footer << '\n';
}

std::string oneDecimalText (double value)
{
    return vantrel::session::formatFixed (value, 1);
}
} // namespace tamblet::cli
