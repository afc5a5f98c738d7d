#pragma once

#include "core/tuning/Decimal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session
{
struct NodeRef;
}

namespace vantrel::session::config
{
/** Where a key or value stands in its document: 1-based line and column (columns count UTF-8
    characters); line and column 0 when a value has no source position. */
struct Position
{
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::int32_t document = 0;

    bool operator== (const Position&) const = default;
};

/** The kinds of value; the same codes as the frozen node kinds. */
enum class ValueKind : std::uint8_t { String = 0, Integer = 1, Decimal = 2, Boolean = 3, Array = 4, Table = 5, TableArray = 6 };

struct Tree;

/** One value of a document tree. Moved, never shared. */
struct Value
{
    ValueKind kind = ValueKind::String;
    std::string text;             ///< String
    std::int64_t integer = 0;     ///< Integer
    Decimal decimal;              ///< Decimal
    bool boolean = false;         ///< Boolean
    std::vector<Value> array;     ///< Array, in document order
    std::unique_ptr<Tree> table;  ///< Table
    std::vector<Tree> tables;     ///< TableArray, in document order
    Position position;

    static Value ofString (std::string s, Position p);
    static Value ofInteger (std::int64_t v, Position p);
    static Value ofDecimal (Decimal d, Position p);
    static Value ofBoolean (bool b, Position p);
    static Value ofArray (std::vector<Value> values, Position p);
    static Value ofTable (Tree tree);
    static Value ofTables (std::vector<Tree> trees, Position p);
};

/** One key of a table. */
struct Entry
{
    std::string key;
    Value value;
    Position keyPosition;
};

/** How the TOML reader came to make a table; it decides what a later header or dotted key may do
    with it. */
enum class TableDefinition : std::int32_t
{
    implicit = 0,   ///< made on the way to a deeper table, or copied from a built-in document
    dottedKey = 1,  ///< made by a dotted key
    header = 2,     ///< opened by a [header]
    inlineTable = 3 ///< written as an inline table
};

/** One table: its entries in the order their keys first appeared, and a balanced search index
    over them. Keys are unique within a table. */
struct Tree
{
    bool inlineTable = false;
    Position position;
    std::vector<Entry> entries;

    /** How the TOML reader came to make this table; `implicit` for tables copied from the built-in
        documents. */
    TableDefinition definitionState = TableDefinition::implicit;

    /** 1-based entry number of the key, 0 when absent. */
    std::size_t find (std::string_view key) const noexcept;

    /** The entry of a key, or null. */
    const Entry* entry (std::string_view key) const noexcept;
    Entry* entry (std::string_view key) noexcept;

    /** Appends an entry and indexes it; false (nothing added) when the key is already there. */
    bool insert (Entry entry);

    /** A run-time copy of a frozen table, every position stamped with the document id. Tables
        nested 16 levels deep or more come out without entries. */
    static Tree fromFrozen (const NodeRef& node, std::int32_t documentId, int depth);

    /** Key order of the index: unsigned bytes of the common prefix, then the shorter first. */
    static int compareKeys (std::string_view a, std::string_view b) noexcept;

private:
    struct IndexNode
    {
        std::uint32_t left = 0;   ///< 1-based entry number, 0 for none
        std::uint32_t right = 0;
        std::int32_t height = 1;
    };
    std::vector<IndexNode> index;
    std::uint32_t root = 0;

    std::int32_t heightOf (std::uint32_t node) const noexcept;
    void update (std::uint32_t node) noexcept;
    std::uint32_t rotateLeft (std::uint32_t node) noexcept;
    std::uint32_t rotateRight (std::uint32_t node) noexcept;
    std::uint32_t balance (std::uint32_t node) noexcept;
    std::uint32_t insertAt (std::uint32_t node, std::uint32_t added) noexcept;
};
} // namespace vantrel::session::config
