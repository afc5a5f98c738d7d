#pragma once

#include "core/tuning/ConfigTree.h"
#include "core/tuning/TomlReader.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session::config
{
/** The running measure of a tree's canonical TOML form: its length in bytes and its count of
    entries and table-array elements. The first bound that fails sets `failed`, and every later
    step then returns at once. */
struct TomlMeasure
{
    std::uint64_t length = 0;
    std::uint64_t count = 0;
    bool failed = false;
};

/** Reads a per-track settings text with `TomlReader::readDocument` and then proves that the tree
    stays within the reader's bounds when written back in canonical TOML form: at most 1,048,576
    bytes, 65,536 entries and table-array elements, 16 key levels, keys of 256 and strings of
    65,536 bytes of well-formed UTF-8, arrays of one kind and exact decimals. The reader's error,
    or code 1 just past the last byte of the text when the tree fails the check. */
TomlResult parseSettingsTree (std::string_view text, std::int32_t documentId = 0);

/** Adds a table's canonical form at key depth `depth`, whose dotted path is `pathLength` bytes
    long: its own key/value lines first, then each sub-table and each table-array element under
    a header line of its own. */
void measureTable (TomlMeasure& measure, const Tree& table, std::uint64_t pathLength, int depth);

/** Adds one value as it stands after "key = "; at top level a table array takes one element per
    line and a string holding a line feed the multi-line form. */
void measureValue (TomlMeasure& measure, const Value& value, int depth, bool topLevel);

/** Adds a table written inline, on one line: "{ key = value, ... }" or "{}". */
void measureInlineTable (TomlMeasure& measure, const Tree& table, int depth);

/** Adds a string, integer, exact decimal or boolean; any other kind fails. */
void measureScalar (TomlMeasure& measure, const Value& value, bool topLevel);
} // namespace vantrel::session::config
