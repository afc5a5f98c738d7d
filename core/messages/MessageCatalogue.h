#pragma once

#include "core/tuning/FrozenDoc.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel::session
{
// The constant data from which messages are worded: the message and term rows (MessageRow.h,
// TermRow.h) and the frozen documents read here. Nothing is read from files at run time, and
// every lookup is a pure function that any thread may call.

/** The languages of the catalogue; a language is named by its index below this. */
inline constexpr std::uint8_t catalogueLanguageCount = 12;

/** The language codes by language index (0 "en" .. 11 "tr"), then, at entry 12 + u, the key of
    `MessageUnit` u in the numbers document's "units" (empty for unit 0, a plain number). */
inline constexpr std::array<std::string_view, 24> catalogueCodes {
    "en", "de", "ru", "uk", "cs", "es", "fr", "it", "pl", "pt", "ro", "tr",
    "", "percent", "db", "dbtp", "dbfs", "lufs", "lu", "hz", "khz", "ms", "s", "bpm",
};

/** The plural category names of the messages document, indexed by `PluralCategory`. */
inline constexpr std::array<std::string_view, 6> pluralCategoryNames { "zero", "one", "two", "few", "many", "other" };

/** The root of the messages document: "languages" (the codes it has texts for), "terms" (group,
    term key, language code) and "messages" (message key, then a text per language, or a
    "plural" or "select" argument name and a table of texts per language). */
NodeRef messagesDocument() noexcept;

/** The root of the numbers document: "numbers" (per language code its decimal symbols, grouping,
    minus and plus, bound prefixes, absent text and note names) and "units" (per unit key and
    language code a pattern holding "{n}"). */
NodeRef numbersDocument() noexcept;

/** The band-words document of a two-byte language code (band key, then "name" and "short"), or
    an invalid reference for any other code. */
NodeRef bandWordsDocument (std::string_view code) noexcept;

/** True when the index is below 12 and its code is listed in the messages document's "languages". */
bool catalogueHasLanguage (std::uint8_t language) noexcept;

namespace detail
{
/** The entry `key` of a table that the built-in documents always hold, of node kind `kind`. A
    missing entry or another kind stops the program: only a broken build can cause it, never a
    caller's message or language. */
NodeRef requiredEntry (NodeRef table, std::string_view key, std::uint8_t kind) noexcept;

/** The text of a string entry that the built-in documents always hold; stops like `requiredEntry`. */
std::string_view requiredText (NodeRef table, std::string_view key) noexcept;
} // namespace detail
} // namespace vantrel::session
