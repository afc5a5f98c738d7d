/*
 * Reads arbitrary bytes as a TOML document and traps when the outcome breaks a rule. A refusal is
 * checked for its error code and place alone. An accepted tree is walked to its end by walkTree
 * and walkValue, which call each other for nested tables and add what they read into one sum.
 */
#include "core/tuning/TomlReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace vantrel::session::config;

namespace
{
constexpr std::int32_t documentId = 11;

// Any broken promise of the reader stops the run, so libFuzzer keeps the input that broke it.
void require (bool promise)
{
    if (! promise)
        __builtin_trap();
}

void requirePlaced (const Position& p)
{
    require (p.document == documentId && p.line >= 1 && p.column >= 1);
}

std::uint64_t walkTree (const Tree& tree, int depth);

// The sum carries no meaning: it forces the stored data to be read, and its unsigned arithmetic
// may wrap, also for a negative integer.
std::uint64_t walkValue (const Value& v, int depth)
{
    requirePlaced (v.position);
    std::uint64_t touched = static_cast<std::uint64_t> (v.kind);
    switch (v.kind)
    {
        case ValueKind::String:
            require (isUtf8Within (v.text, 65536));
            for (const char c : v.text)
                touched += static_cast<unsigned char> (c);
            break;
        case ValueKind::Integer:
            touched += static_cast<std::uint64_t> (v.integer);
            break;
        case ValueKind::Decimal:
            require (v.decimal.isExact());
            touched += v.decimal.toDouble() < 0.0 ? 1u : 0u;
            break;
        case ValueKind::Boolean:
            touched += v.boolean ? 1u : 0u;
            break;
        case ValueKind::Array:
            require (v.array.size() <= 65536);
            for (const Value& element : v.array)
            {
                // An empty array passes, as front() is reached only from inside the loop. Inline
                // tables in an array must arrive as a TableArray.
                require (element.kind == v.array.front().kind && element.kind != ValueKind::Table
                         && element.kind != ValueKind::Array && element.kind != ValueKind::TableArray);
                touched += walkValue (element, depth + 1);
            }
            break;
        case ValueKind::Table:
            require (v.table != nullptr && v.table->position == v.position);
            touched += walkTree (*v.table, depth + 1);
            break;
        case ValueKind::TableArray:
            require (! v.tables.empty());
            for (const Tree& t : v.tables)
                touched += walkTree (t, depth + 1);
            break;
    }
    return touched;
}

std::uint64_t walkTree (const Tree& tree, int depth)
{
    // Every table level is a key part, and a key path has at most 16 of them.
    require (depth <= 16);
    require (tree.definitionState >= TableDefinition::implicit && tree.definitionState <= TableDefinition::inlineTable);
    require (tree.inlineTable == (tree.definitionState == TableDefinition::inlineTable));
    requirePlaced (tree.position);
    std::uint64_t touched = tree.entries.size();
    for (std::size_t i = 0; i < tree.entries.size(); ++i)
    {
        const Entry& e = tree.entries[i];
        // find answers with the index plus one. Entries a, b, a would fail, since one lookup
        // cannot give both 1 and 3.
        require (tree.find (e.key) == i + 1);
        require (isUtf8Within (e.key, 256));
        requirePlaced (e.keyPosition);
        // The depth stays the same here; walkValue adds one when it enters a table.
        touched += e.key.size() + walkValue (e.value, depth);
    }
    return touched;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    const TomlResult result = TomlReader::readDocument (text, documentId);
    if (! result.ok())
    {
        const TomlError& e = result.error;
        // Code 1 is parseSettingsTree's answer to a tree over its size limits, so a plain read
        // must not give it.
        require (e.code >= 0 && e.code <= 31 && e.code != 1 && e.line >= 1 && e.column >= 1);
        return 0;
    }
    require (result.tree->definitionState == TableDefinition::implicit && ! result.tree->inlineTable);
    // The volatile store keeps the optimizer from dropping the walk's reads.
    volatile std::uint64_t sink = walkTree (*result.tree, 0);
    (void) sink;
    return 0;
}
