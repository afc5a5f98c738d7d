#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel::session
{
/** One term of the catalogue: a field, device, reason or reading name that messages take as an
    argument and write in the message's language. Constant data; the table is sorted by id. */
struct TermRow
{
    std::uint16_t id = 0;
    /** The term group, which a term argument's descriptor names ("field", "device", ...). */
    std::string_view group;
    /** The term's key in its group, and the key of its text in a select message. */
    std::string_view key;
    /** Empty for most terms; otherwise the band whose name in the band-words documents is the
        term's word, so a band is named the same wherever it appears. */
    std::string_view alias;
};

/** Every term row, sorted by id ascending (ids 1 to 166; 12 is not used). */
std::span<const TermRow> termRows() noexcept;

/** The row of a term id (a binary search over the sorted table), or null when no row has it. */
const TermRow* findTerm (std::uint16_t id) noexcept;
} // namespace vantrel::session
