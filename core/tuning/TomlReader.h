#pragma once

#include "core/tuning/ConfigTree.h"
#include "core/tuning/TomlLexer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session::config
{
/** Why and where a TOML text was refused: the fault's code (0 too long, 2 byte-order mark, 3 bad
    UTF-8, ... 31 stray character in an inline table), its 1-based line and its 1-based column
    counted in UTF-8 characters. */
struct TomlError
{
    std::int32_t code = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;

    bool operator== (const TomlError&) const = default;
};

/** The outcome of one read: the root table, or else the one error that refused the text. */
struct TomlResult
{
    std::optional<Tree> tree;  ///< set exactly when the read succeeded
    TomlError error;           ///< meaningful only when `tree` is empty

    /** True when the text was read into a tree. */
    bool ok() const noexcept { return tree.has_value(); }
};

/** True when the text has at most `limit` bytes and is well-formed UTF-8 throughout. */
bool isUtf8Within (std::string_view text, std::size_t limit) noexcept;

/** Reads the strict, bounded TOML subset of the settings documents: UTF-8 only, at most 1 MiB,
    basic strings only, exact decimals instead of floating point, no dates. Every value and key
    of the tree carries its line and column and the caller's document id. */
class TomlReader : private detail::TomlLexer
{
public:
    /** Reads a whole document. Never throws for bad input: a text that breaks a rule or a limit
        gives the first fault found, and nothing of the partial tree. */
    static TomlResult readDocument (std::string_view text, std::int32_t documentId);

private:
    struct KeyPart
    {
        std::string text;
        std::size_t offset = 0;
        Position position;
    };

    TomlReader (std::string_view text, std::int32_t documentId);

    void readHeader();
    void readKeyValue();

    void openTable (const std::vector<KeyPart>& path, bool arrayOfTables, std::size_t headerOffset,
                    Position headerPosition);
    std::vector<KeyPart> readKeyPath (std::size_t depth, bool insideInlineTable);
    Value readValue (std::size_t depth);
    Tree readInlineTable (std::size_t depth);
    Value readArray (std::size_t depth);
    Value readScalar();
    void insertPath (Tree& table, const std::vector<KeyPart>& path, Value value);
    bool insertEntry (Tree& table, const KeyPart& part, Value value);

    Position positionAt (std::size_t offset) noexcept;
    TomlError errorOf (const Fault& fault) noexcept;

    std::int32_t documentId = 0;
    std::size_t entryCount = 0;
    detail::TextPlace cachedPlace;  ///< the last place asked for: most are asked in text order

    Tree root;
    Tree* current = nullptr;
    std::size_t currentDepth = 0;
};
} // namespace vantrel::session::config
