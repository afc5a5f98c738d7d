#pragma once

#include "core/tuning/Decimal.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** One node of a frozen document, 64 bytes. Kinds are those of config::ValueKind: 0 string,
    1 integer, 2 exact decimal, 3 boolean, 4 array, 5 table, 6 array of tables. */
struct FrozenNode
{
    std::uint8_t kind;
    std::uint8_t inlineTable;   ///< table written as an inline table (kind 5 only)
    std::uint8_t scale;         ///< decimal digits after the point (kind 2 only)
    std::uint8_t negativeZero;  ///< decimal written as a minus sign and zero digits (kind 2 only)
    std::uint32_t reserved;
    std::int64_t value;         ///< integer, decimal mantissa, or 0/1 for a boolean
    std::uint32_t keyChunk;
    std::uint32_t keyOffset;
    std::uint32_t keyLength;    ///< 0 for the root and array elements
    std::uint32_t stringChunk;
    std::uint32_t stringOffset;
    std::uint32_t stringLength; ///< kind 0 only
    std::uint32_t firstChild;
    std::uint32_t childCount;
    std::uint32_t valueLine;
    std::uint32_t valueColumn;
    std::uint32_t keyLine;
    std::uint32_t keyColumn;
};
static_assert (sizeof (FrozenNode) == 64);

/** A TOML document compiled into the program as constant tables: nodes laid out breadth-first
    (each container's children consecutive, in document order), a sorted-child index for
    lookups by key, and a string pool cut into zero-terminated chunks. Read-only; never parsed
    or allocated at run time. */
struct FrozenDoc
{
    const FrozenNode* nodes;
    const std::uint32_t* sortedChildren; ///< one entry per node
    std::uint64_t nodeCount;
    const char* const* chunks;
    std::uint64_t chunkCount;
};
static_assert (sizeof (FrozenDoc) == 40);

/** A reference to one node of a frozen document, or an invalid reference for a missing key.
    A small value: copied freely, owns nothing. */
struct NodeRef
{
    const FrozenDoc* document = nullptr;
    std::uint32_t index = 0;
    bool valid = false;

    /** The root table of a document; invalid for a null document. */
    static NodeRef root (const FrozenDoc* doc) noexcept;

    /** The table entry with exactly this key; invalid when this reference is invalid, is not a
        table, or has no such entry. Lookups chain: one check at the end of a chain serves. */
    NodeRef child (std::string_view key) const noexcept;

    /** Element or entry i of a container, in document order; invalid when out of range. */
    NodeRef element (std::uint32_t i) const noexcept;

    /** The node; only for a valid reference. */
    const FrozenNode& node() const noexcept { return document->nodes[index]; }

    /** The node's kind, or 0xFF for an invalid reference. */
    std::uint8_t kind() const noexcept;

    /** Entries of a table or elements of an array; 0 for anything else. */
    std::uint32_t childCount() const noexcept;

    /** The node's key (empty for the root, array elements and out-of-range slices). */
    std::string_view key() const noexcept;

    /** A string node's text (empty for other kinds or an out-of-range slice). */
    std::string_view text() const noexcept;

    /** A decimal node's exact value. */
    Decimal decimal() const noexcept;

    /** A required number: an integer as a double, or an exact decimal (NaN when the decimal has
        no exact double). A missing key or a node of another kind stops the program. */
    double number() const noexcept;

    /** An optional number that never stops the program: an integer as a double, an exact decimal
        as its double (-0.0 keeps its sign), and NaN for an invalid reference, a decimal without an
        exact double, or a node of another kind. */
    double numberOrNaN() const noexcept;

    /** Resolves a string-pool slice; empty when the chunk number is out of range. */
    static std::string_view slice (const FrozenDoc& doc, std::uint32_t chunk, std::uint32_t offset, std::uint32_t length) noexcept;
};
} // namespace vantrel::session
