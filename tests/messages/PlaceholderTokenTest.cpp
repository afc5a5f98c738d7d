/*
 * Checks how a message text is cut into literal runs, placeholders and a malformed rest. The
 * helper walks a text as a caller would, asking for the token at a position and moving on by its
 * length, and the tests compare the whole sequence. Once a brace is malformed, everything from it
 * to the end comes back as one token.
 */
#include "core/messages/PlaceholderToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
using Kind = PlaceholderToken::Kind;

// The text cut into tokens as the rendering walks it, each written as kind:bytes.
std::vector<std::string> tokensOf (std::string_view text)
{
    std::vector<std::string> out;
    // The walk ends because each token must be longer than nothing, which is checked before the
    // position moves.
    for (std::size_t position = 0; position < text.size();)
    {
        const PlaceholderToken t = nextPlaceholderToken (text, position);
        EXPECT_EQ (t.start, position);
        EXPECT_GT (t.length(), 0u);
        // For a placeholder the bytes are the name alone, while the length also counts the braces:
        // "{ab}" has two bytes and a length of 4.
        out.push_back (std::to_string (static_cast<int> (t.kind)) + ":" + std::string (t.bytes));
        position += t.length();
    }
    return out;
}
} // namespace

TEST (PlaceholderToken, CutsATextIntoLiteralsAndPlaceholders)
{
    EXPECT_EQ (tokensOf ("HPF {cutoff}: from {note} ({hz})."),
               (std::vector<std::string> { "0:HPF ", "1:cutoff", "0:: from ", "1:note", "0: (", "1:hz", "0:)." }));
    EXPECT_EQ (tokensOf ("{value}"), (std::vector<std::string> { "1:value" }));
    EXPECT_EQ (tokensOf ("{a1}{B2c}"), (std::vector<std::string> { "1:a1", "1:B2c" }));
    EXPECT_EQ (tokensOf ("no braces at all"), (std::vector<std::string> { "0:no braces at all" }));
}

TEST (PlaceholderToken, AMalformedBraceKeepsTheRestAsItStands)
{
    // Kind 2 takes the whole rest, including a later "{x}" that would be valid by itself. Literal
    // text before the bad brace is still split off first.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        { "up to {limit", { "0:up to ", "2:{limit" } },       // never closed
        { "a {1st} b {x}", { "0:a ", "2:{1st} b {x}" } },     // a digit first
        { "a {} b", { "0:a ", "2:{} b" } },
        { "a {x-y} b", { "0:a ", "2:{x-y} b" } },
        { "a {x y}", { "0:a ", "2:{x y}" } },
        { "a } b {x}", { "0:a ", "2:} b {x}" } },
        { "{", { "2:{" } },
        { "x {é}", { "0:x ", "2:{é}" } },
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ (tokensOf (text), tokens) << text;
}

TEST (PlaceholderToken, AtTheEndIsAnEmptyLiteral)
{
    // 3 is the size of the text, the other two lie past it; each gives an empty token of length 0,
    // which a walk must not try to step over.
    for (std::size_t position : { std::size_t { 3 }, std::size_t { 4 }, std::size_t { 1000 } })
    {
        const PlaceholderToken t = nextPlaceholderToken ("abc", position);
        EXPECT_EQ (t.kind, Kind::literal);
        EXPECT_TRUE (t.bytes.empty());
        EXPECT_EQ (t.length(), 0u);
    }
    const PlaceholderToken placeholder = nextPlaceholderToken ("x{ab}", 1);
    EXPECT_EQ (placeholder.kind, Kind::placeholder);
    EXPECT_EQ (placeholder.bytes, "ab");
    EXPECT_EQ (placeholder.length(), 4u);
}
