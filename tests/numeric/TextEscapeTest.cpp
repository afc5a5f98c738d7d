/*
 * Runs sixteen tricky texts through the shared escaper under thirteen rule sets and compares the
 * bytes with literal expected texts. The rule sets come from four writers: the command line's
 * lines, TOML, JSON strings and client config text, the last three in each combination of their
 * two options. One table feeds both tests: the first checks whole texts through appendQuoted or
 * escapedText, the second checks for each ASCII byte that escapedLength agrees with what
 * appendEscapedByte writes. An input and its expected text are tied only by their index.
 */
#include "cli/LineEscape.h"
#include "core/numeric/TextEscape.h"
#include "core/tuning/TomlEscape.h"
#include "dorvel/app/JsonString.h"
#include "mcpclients/ConfigText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// Each writer's rules over the same tricky texts. The expected texts are what each writer's own
// escaping function wrote before they all came to share this one escaper, kept literally, so a
// change to a rule shows here as the bytes a reader would now be given.

using namespace vantrel::session;
using namespace std::string_literals;

namespace
{
// Sizes both the inputs and each case's expected texts, so a new input needs this raised and one
// more text in all thirteen cases. Too many entries do not compile, but too few leave empty
// strings at the end. The texts use the s suffix because it keeps the zero byte that starts the
// control-byte input; a plain C string would end there. Some literals are split, as in "a\x09"
// "b", because a hex escape takes in every hex digit that follows it, and b is one.
constexpr std::size_t inputCount = 16;

// The texts, their bytes spelled out so that none hides in the source's own encoding.
const std::array<std::string, inputCount> inputs {
    ""s, // empty
    "plain text / 123"s, // plain ASCII and a slash
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"s, // every control byte
    "say \"hi\" to C:\\Music\\"s, // quotes and backslashes
    "\x7F"s, // DEL
    "a\x09" "b\x0A" "c\x0D\x0A" "d\x08" "e\x0C" "f"s, // the lettered controls
    "\x80"s, // a stray continuation byte
    "\xC0\xAF"s, // an overlong form
    "\xED\xA0\x80"s, // a UTF-16 surrogate
    "\xF4\x90\x80\x80"s, // past U+10FFFF
    "\xE2\x82"s, // a sequence cut short
    "\xFF\xFE"s, // bytes that never start a sequence
    "a\xC3"s, // a lead byte at the end
    "\xC3\xA9t\xC3\xA9"s, // two-byte letters
    "\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8"s, // three- and four-byte characters and U+2028
    "\xC3\x9Cmlaut\x01\"x\\\x7F\xFE\xE2\x82\xAC"s, // all of it mixed
};

// One row of the table: a rule set and what it must write for each input. The rows of a writer
// differ only where their options differ, so comparing two neighbours shows what an option does.
// With escapeTab, for instance, the TOML rows change only in the two inputs that hold a tab.
struct RuleCase
{
    // Used only in failure messages. It repeats the expression that builds the rules below it, so
    // both must be edited together or a failure points at the wrong options.
    const char* name;
    // Held by value and handed unchanged to the escaper in both tests. The two TOML options and
    // the JSON and config ones are set by name, so an option left out keeps its default:
    // tomlEscapeRules ({}) writes a raw tab and upper-case hex digits.
    EscapeRules rules;
    // Selects the function under test, not a rule. Where it is true the expected texts include the
    // outer quotes, so the empty input gives two quote characters. Only the lineEscapeRules row
    // has false, and it is also the only row that leaves a quote inside the text as it is; the
    // quoted rows write a backslash before it.
    bool quoted;                                    ///< the writer puts the text between quotes
    // Bytes as written, not as a reader would decode them: "\\n" in the source is a backslash and
    // an n in the output, while "\x09" is a real tab. A text left out at the end becomes an empty
    // string, which a quoted row cannot match, since even the empty input writes two quotes.
    std::array<std::string, inputCount> expected;   ///< one for each input, in order
};

const RuleCase cases[] = {
    { "cli::lineEscapeRules",
      tamblet::cli::lineEscapeRules,
      false,
      {
          ""s,
          "plain text / 123"s,
          "\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f"s,
          "say \"hi\" to C:\\\\Music\\\\"s,
          "\\u007f"s,
          "a\\tb\\nc\\r\\nd\\be\\ff"s,
          "\x80"s,
          "\xC0\xAF"s,
          "\xED\xA0\x80"s,
          "\xF4\x90\x80\x80"s,
          "\xE2\x82"s,
          "\xFF\xFE"s,
          "a\xC3"s,
          "\xC3\xA9t\xC3\xA9"s,
          "\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8"s,
          "\xC3\x9Cmlaut\\u0001\"x\\\\\\u007f\xFE\xE2\x82\xAC"s,
      } },
    { "config::tomlEscapeRules ({})",
      config::tomlEscapeRules ({}),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\x09\\n\\u000B\\f\\r\\u000E\\u000F\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001A\\u001B\\u001C\\u001D\\u001E\\u001F\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007F\""s,
          "\"a\x09" "b\\nc\\r\\nd\\be\\ff\""s,
          "\"\x80\""s,
          "\"\xC0\xAF\""s,
          "\"\xED\xA0\x80\""s,
          "\"\xF4\x90\x80\x80\""s,
          "\"\xE2\x82\""s,
          "\"\xFF\xFE\""s,
          "\"a\xC3\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007F\xFE\xE2\x82\xAC\""s,
      } },
    { "config::tomlEscapeRules ({ .escapeTab = true })",
      config::tomlEscapeRules ({ .escapeTab = true }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000B\\f\\r\\u000E\\u000F\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001A\\u001B\\u001C\\u001D\\u001E\\u001F\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007F\""s,
          "\"a\\tb\\nc\\r\\nd\\be\\ff\""s,
          "\"\x80\""s,
          "\"\xC0\xAF\""s,
          "\"\xED\xA0\x80\""s,
          "\"\xF4\x90\x80\x80\""s,
          "\"\xE2\x82\""s,
          "\"\xFF\xFE\""s,
          "\"a\xC3\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007F\xFE\xE2\x82\xAC\""s,
      } },
    { "config::tomlEscapeRules ({ .lowerCaseHex = true })",
      config::tomlEscapeRules ({ .lowerCaseHex = true }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\x09\\n\\u000b\\f\\r\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007f\""s,
          "\"a\x09" "b\\nc\\r\\nd\\be\\ff\""s,
          "\"\x80\""s,
          "\"\xC0\xAF\""s,
          "\"\xED\xA0\x80\""s,
          "\"\xF4\x90\x80\x80\""s,
          "\"\xE2\x82\""s,
          "\"\xFF\xFE\""s,
          "\"a\xC3\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007f\xFE\xE2\x82\xAC\""s,
      } },
    { "config::tomlEscapeRules ({ .escapeTab = true, .lowerCaseHex = true })",
      config::tomlEscapeRules ({ .escapeTab = true, .lowerCaseHex = true }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007f\""s,
          "\"a\\tb\\nc\\r\\nd\\be\\ff\""s,
          "\"\x80\""s,
          "\"\xC0\xAF\""s,
          "\"\xED\xA0\x80\""s,
          "\"\xF4\x90\x80\x80\""s,
          "\"\xE2\x82\""s,
          "\"\xFF\xFE\""s,
          "\"a\xC3\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007f\xFE\xE2\x82\xAC\""s,
      } },
    { "dorvel::jsonStringRules ({ .shortEscapes = false })",
      tamblet::dorvel::jsonStringRules ({ .shortEscapes = false }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\u0009\\u000a\\u000b\\u000c\\u000d\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\x7F\""s,
          "\"a\\u0009b\\u000ac\\u000d\\u000ad\\u0008e\\u000cf\""s,
          "\"\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"a\xEF\xBF\xBD\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\x7F\xEF\xBF\xBD\xE2\x82\xAC\""s,
      } },
    { "dorvel::jsonStringRules ({})",
      tamblet::dorvel::jsonStringRules ({}),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000b\\u000c\\r\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\x7F\""s,
          "\"a\\tb\\nc\\r\\nd\\u0008e\\u000cf\""s,
          "\"\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"a\xEF\xBF\xBD\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\x7F\xEF\xBF\xBD\xE2\x82\xAC\""s,
      } },
    { "dorvel::jsonStringRules ({ .shortEscapes = false, .escapeDelete = true })",
      tamblet::dorvel::jsonStringRules ({ .shortEscapes = false, .escapeDelete = true }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\u0009\\u000a\\u000b\\u000c\\u000d\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007f\""s,
          "\"a\\u0009b\\u000ac\\u000d\\u000ad\\u0008e\\u000cf\""s,
          "\"\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"a\xEF\xBF\xBD\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007f\xEF\xBF\xBD\xE2\x82\xAC\""s,
      } },
    { "dorvel::jsonStringRules ({ .escapeDelete = true })",
      tamblet::dorvel::jsonStringRules ({ .escapeDelete = true }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000b\\u000c\\r\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007f\""s,
          "\"a\\tb\\nc\\r\\nd\\u0008e\\u000cf\""s,
          "\"\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"\xEF\xBF\xBD\xEF\xBF\xBD\""s,
          "\"a\xEF\xBF\xBD\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007f\xEF\xBF\xBD\xE2\x82\xAC\""s,
      } },
    { "mcpclients::configTextRules ({ .upperCaseHex = false, .escapeDelete = false })",
      tamblet::mcpclients::configTextRules ({ .upperCaseHex = false, .escapeDelete = false }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000b\\u000c\\u000d\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\x7F\""s,
          "\"a\\tb\\nc\\u000d\\nd\\u0008e\\u000cf\""s,
          "\"\\ufffd\""s,
          "\"\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\""s,
          "\"a\\ufffd\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\x7F\\ufffd\xE2\x82\xAC\""s,
      } },
    { "mcpclients::configTextRules ({ .upperCaseHex = true, .escapeDelete = false })",
      tamblet::mcpclients::configTextRules ({ .upperCaseHex = true, .escapeDelete = false }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000B\\u000C\\u000D\\u000E\\u000F\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001A\\u001B\\u001C\\u001D\\u001E\\u001F\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\x7F\""s,
          "\"a\\tb\\nc\\u000D\\nd\\u0008e\\u000Cf\""s,
          "\"\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\""s,
          "\"a\\uFFFD\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\x7F\\uFFFD\xE2\x82\xAC\""s,
      } },
    { "mcpclients::configTextRules ({ .upperCaseHex = false, .escapeDelete = true })",
      tamblet::mcpclients::configTextRules ({ .upperCaseHex = false, .escapeDelete = true }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000b\\u000c\\u000d\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007f\""s,
          "\"a\\tb\\nc\\u000d\\nd\\u0008e\\u000cf\""s,
          "\"\\ufffd\""s,
          "\"\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\""s,
          "\"\\ufffd\\ufffd\""s,
          "\"a\\ufffd\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007f\\ufffd\xE2\x82\xAC\""s,
      } },
    { "mcpclients::configTextRules ({ .upperCaseHex = true, .escapeDelete = true })",
      tamblet::mcpclients::configTextRules ({ .upperCaseHex = true, .escapeDelete = true }),
      true,
      {
          "\"\""s,
          "\"plain text / 123\""s,
          "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000B\\u000C\\u000D\\u000E\\u000F\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001A\\u001B\\u001C\\u001D\\u001E\\u001F\""s,
          "\"say \\\"hi\\\" to C:\\\\Music\\\\\""s,
          "\"\\u007F\""s,
          "\"a\\tb\\nc\\u000D\\nd\\u0008e\\u000Cf\""s,
          "\"\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\""s,
          "\"\\uFFFD\\uFFFD\""s,
          "\"a\\uFFFD\""s,
          "\"\xC3\xA9t\xC3\xA9\""s,
          "\"\xE2\x82\xAC \xF0\x9D\x84\x9E \xE2\x80\xA8\""s,
          "\"\xC3\x9Cmlaut\\u0001\\\"x\\\\\\u007F\\uFFFD\xE2\x82\xAC\""s,
      } },
};
} // namespace

// Compares complete outputs, 13 rule sets by 16 inputs, so 208 texts. Only whole texts can show
// how the escaper treats a sequence of bytes: in the last input the lone FE is replaced under the
// JSON rules, while the valid E2 82 AC right after it is kept, so the escaper has to pick up again
// at the very next byte.
TEST (TextEscape, EachWritersRulesWriteWhatItsOwnEscaperWrote)
{
    // Taken by reference, because a row holds sixteen strings that a copy would allocate again.
    for (const RuleCase& c : cases)
        for (std::size_t i = 0; i < inputCount; ++i)
        {
            // A fresh string for each input, since appendQuoted adds to what is already there and
            // would otherwise carry the previous text along.
            std::string written;
            // The two branches reach the escaper in different ways: appendQuoted appends to the
            // caller's string and puts the quotes around the text, escapedText returns a new
            // string without them. Swapping them would fail every input, the empty one included.
            if (c.quoted)
                appendQuoted (written, inputs[i], c.rules);
            else
                written = escapedText (inputs[i], c.rules);
            // An EXPECT, so one wrong text does not hide the others: a changed rule shows its full
            // spread over rows and inputs in a single run. The index in the message counts from 0
            // in the inputs table, so input 4 is the DEL byte.
            EXPECT_EQ (written, c.expected[i]) << c.name << ", input " << i;
        }
}

TEST (TextEscape, OneBytesLengthIsWhatItsEscapeWrites)
{
    // Goes through every row again, because the options decide the length: DEL takes six
    // characters with escapeDelete and stays one byte in the JSON row without it.
    for (const RuleCase& c : cases)
        for (int b = 0; b < 0x80; ++b)
        {
            // Must start empty for each byte, as its size afterwards is taken as the length of
            // this one escape.
            std::string written;
            // Bytes stop below 0x80 because only those are whole characters in UTF-8. From 0x80
            // up, what is written depends on the neighbouring bytes, which a call with a single
            // byte cannot see; the first test covers those.
            appendEscapedByte (written, static_cast<unsigned char> (b), c.rules);
            // The byte is cast from int, since the loop counter has to be wider than the type the
            // escaper takes. The message prints it in decimal, so byte 127 is DEL.
            EXPECT_EQ (escapedLength (static_cast<unsigned char> (b), c.rules), written.size()) << c.name << ", byte " << b;
        }
}
