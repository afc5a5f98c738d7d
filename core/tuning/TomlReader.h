#pragma once

#include "ConfigTree.h"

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

/** The offset of the first byte at or after `offset` that is not a space, a tab, a line break
    (LF, or CR LF) or part of a comment; the text's length when only those follow. */
std::size_t skipBlankLines (std::size_t offset, std::string_view text) noexcept;

/** Length (1 to 4) of the well-formed UTF-8 sequence at `offset`, or 0 for a bad lead byte, a
    sequence cut by the end of the text, a bad continuation byte, an overlong form, a surrogate or
    a value above 0x10FFFF (also 0 when `offset` is at or past the end). */
int utf8SequenceLength (std::string_view text, std::size_t offset) noexcept;

/** True when the text has at most `limit` bytes and is well-formed UTF-8 throughout. */
bool isUtf8Within (std::string_view text, std::size_t limit) noexcept;

/** Reads the strict, bounded TOML subset of the settings documents: UTF-8 only, at most 1 MiB,
    basic strings only, exact decimals instead of floating point, no dates. Every value and key
    of the tree carries its line and column and the caller's document id. */
class TomlReader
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

    struct Fault
    {
        std::int32_t code = 0;
        std::size_t offset = 0;
        bool set = false;
    };

    TomlReader (std::string_view text, std::int32_t documentId);

    void checkEncoding();
    void readStatements();
    void readHeader();
    void readKeyValue();
    void finishStatement();

    void openTable (const std::vector<KeyPart>& path, bool arrayOfTables, std::size_t headerOffset,
                    Position headerPosition);
    std::vector<KeyPart> readKeyPath (std::size_t depth, bool insideInlineTable);
    Value readValue (std::size_t depth);
    Tree readInlineTable (std::size_t depth);
    Value readArray (std::size_t depth);
    Value readScalar();
    Value readNumber (std::string_view token, std::size_t start, Position position);
    std::string readString (bool keyMode);
    bool readEscape (std::string& out, bool multiLine, std::size_t limit, std::int32_t limitCode);
    void insertPath (Tree& table, const std::vector<KeyPart>& path, Value value);
    bool insertEntry (Tree& table, const KeyPart& part, Value value);

    void fail (std::int32_t code, std::size_t offset) noexcept;
    bool failed() const noexcept { return error.set; }
    void skipSpaces() noexcept;
    bool atInlineBreak() const noexcept;
    Position positionAt (std::size_t offset) noexcept;
    TomlError errorOf (const Fault& fault) noexcept;

    std::string_view text;
    std::int32_t documentId = 0;
    std::size_t pos = 0;
    std::size_t end = 0;
    Fault error;
    Fault encodingError;
    std::size_t entryCount = 0;

    std::size_t cachedOffset = 0;
    std::int32_t cachedLine = 1;
    std::int32_t cachedColumn = 1;

    Tree root;
    Tree* current = nullptr;
    std::size_t currentDepth = 0;
};
} // namespace vantrel::session::config
