#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::mcpclients
{
/** One member of an object read with recording, by its byte offsets in the whole text. */
struct JsonMember
{
    /** The key, decoded to UTF-8. */
    std::string key;
    /** Offset of the key's opening quote. */
    std::size_t keyAt = 0;
    /** Offset of the value's first byte. */
    std::size_t valueAt = 0;
    /** Offset just after the value's last byte. */
    std::size_t valueEnd = 0;
};

/** An object read with recording: its braces and every member in text order, duplicate keys
    included. */
struct JsonObjectSpan
{
    std::size_t openAt = 0;
    std::size_t closeAt = 0;
    std::vector<JsonMember> members;
};

/** A reader of one JSON configuration text (a single object, RFC 8259 syntax), stopping at its
    first fault. It builds no tree: only the objects it is asked to record keep their members'
    offsets, and only the strings it is given a text to fill are decoded. Every operation returns
    false after a fault, whose text is then in `error`. */
class ConfigJsonReader
{
public:
    /** The deepest a container may sit: the outermost object is at depth 0, so 257 nest. */
    static constexpr int maxDepth = 256;

    explicit ConfigJsonReader (std::string_view wholeText) noexcept : text (wholeText) {}

    /** Reads the whole text as one object (after an optional byte-order mark), recording it. */
    bool readDocument (JsonObjectSpan& span);
    /** Reads the object at the position, recording it into `span` when one is given. */
    bool readObject (JsonObjectSpan* span, int depth);
    /** Reads the array at the position. */
    bool readArray (int depth);
    /** Reads any value at the position. */
    bool readValue (int depth);
    /** Reads the string at the position, decoding it into `out` when one is given. */
    bool readString (std::string* out);
    /** Reads a number, checking its form only. */
    bool readNumber();
    /** Reads `word` (true, false or null), which must be there byte for byte. */
    bool readWord (std::string_view word);
    /** Passes space, tab, LF and CR. */
    void skipBlanks() noexcept;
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
    bool readHexDigits (std::uint32_t& value);
};

/** Reads the object that starts at `at` again, recording its members; empty members and false when
    no object starts there. The text is one that readDocument accepted. */
bool readObjectAt (std::string_view text, std::size_t at, int depth, JsonObjectSpan& span);
} // namespace tamblet::mcpclients
