#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcpclients
{
/** What one line statement of a TOML text is. */
enum class TomlStatementKind
{
    blank = 0,
    comment = 1,
    table = 2,
    keyValue = 3
};

/** One statement of a TOML text by its byte span, in text order. */
struct TomlStatement
{
    TomlStatementKind kind = TomlStatementKind::blank;
    /** Offset of the first byte of its line, indentation included. */
    std::size_t start = 0;
    /** Offset just after the line break that ends it (after its value's last line), or the end. */
    std::size_t end = 0;
    /** A header's key path, or a key-value's full path (its table's path, then its own keys);
        every element decoded. */
    std::vector<std::string> path;
    /** The header is written with double brackets. */
    bool arrayTable = false;
    /** A key-value's value: offsets of its first byte and just after its last. */
    std::size_t valueAt = 0;
    std::size_t valueEnd = 0;
};

/** A reader of one TOML configuration text as line statements with byte spans, stopping at its
    first fault. It checks the structure an edit relies on (headers, keys, where values end) and
    decodes only the strings it is given a text to fill; it does not refuse everything TOML does
    (repeated keys, bad numbers and dates pass). Every operation returns false after a fault,
    whose text is then in `error`. */
class ConfigTomlReader
{
public:
    /** The deepest a value may sit: a key's value is at depth 0, each array element and inline
        table value one more. */
    static constexpr int maxDepth = 128;

    explicit ConfigTomlReader (std::string_view wholeText) noexcept : text (wholeText) {}

    /** Reads the whole text (after an optional byte-order mark) into `statements`. */
    bool readStatements (std::vector<TomlStatement>& statements);
    /** Reads a dotted key path into `keys`, spaces and tabs around its keys included. */
    bool readKeyPath (std::vector<std::string>& keys);
    /** Reads any value at the position. */
    bool readValue (int depth);
    /** Reads a single-line string at the position, decoding it into `out` when one is given. */
    bool readString (std::string* out);
    /** Passes a multi-line string opened by `delimiter` (three equal quotes), undecoded. */
    bool skipMultilineString (std::string_view delimiter);
    /** Passes spaces, tabs, line breaks and comments. */
    void skipGaps() noexcept;
    /** Records the reason with the line of the position and returns false. */
    bool fail (std::string_view reason);

    /** The first fault's text, empty until one. */
    std::string error;
    /** The whole text. */
    std::string_view text;
    /** The byte offset into the whole text, a byte-order mark included. */
    std::size_t position = 0;

private:
    bool atEnd() const noexcept { return position >= text.size(); }
    bool peek (char c) const noexcept { return ! atEnd() && text[position] == c; }
    void skipSpaces() noexcept;
    bool readLineEnd();
    bool readArray (int depth);
    bool readInlineTable (int depth);
    bool readBareValue();
    bool readEscapedCode (int digits, std::string_view reason, std::string* out);
};
} // namespace tamblet::mcpclients
