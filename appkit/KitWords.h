#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vantrel::appkit
{
/** The long privacy text of a GitHub check: the English wording the version badge shows by
    default and the key of its translations in the kit's word table. */
inline constexpr const char* githubPrivacyText =
    "The request goes to GitHub's servers, which see your IP address and this product's name and version. "
    "Nothing reaches us, and the versions are compared here on your machine.";

/** One translation of the kit's word table: an English text and its wording in the row's
    language, both UTF-8. */
struct KitWordPair
{
    /** The English text, the key a lookup compares byte for byte. */
    const char* english = nullptr;
    /** Its translation. */
    const char* translated = nullptr;
};

/** One language of the kit's word table. */
struct KitWordRow
{
    /** The language's two-letter code, lower case. */
    const char* code = nullptr;
    /** Its pairs; null for English, which has none. */
    const KitWordPair* pairs = nullptr;
    /** How many pairs it has. */
    int count = 0;
};

/** The kit's own word table, compiled in: English first (without pairs), then de, uk, ru, cs, es,
    fr, it, pl, pt, ro and tr, every one with the same English texts in the same order. */
extern const std::array<KitWordRow, 12> appkitWordTable;

/** `english` in the current kit language: its translation when the language's row has a pair of
    exactly this English text (bytes, case and placeholders alike), else `english` unchanged. A
    null text counts as empty. Placeholders such as "{version}" are left for the caller to fill. */
juce::String kitWords (const char* english);

/** `english` in the current kit language, as the other overload. */
juce::String kitWords (const juce::String& english);

/** The current kit language: the one the application set, else the system's display language,
    which is read on the first such call and kept for the rest of the process. */
juce::String kitLanguage();

/** A code of the table for a language tag as the system or the application gives it: blanks
    trimmed, cut before the first "-" and then before the first "_", lower case; "en" when the
    table has no such row ("de-AT" and "de_CH" give "de", "PT-br" "pt", "zh-Hans" "en"). */
juce::String kitLanguageCode (const juce::String& tag);

/** Sets the kit language to the table's code for `code` (an unknown one sets "en"); an empty or
    blank code clears it, so the kit follows the system's display language again. Message thread only. */
void setKitLanguage (const juce::String& code);

/** The kit language the application set; empty while it follows the system. Process-wide, made on
    first use; read and written on the message thread. */
juce::String& kitLanguageSetting();
} // namespace vantrel::appkit
