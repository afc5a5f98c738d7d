#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <string_view>

namespace tamblet::i18n
{
/** How many languages the program speaks. */
inline constexpr int languageCount = 12;

/** English: the default language and the fallback of every lookup. */
inline constexpr int english = 0;

/** One row of the language table. */
struct Language
{
    /** The row's index, 0 to languageCount - 1. */
    int index = 0;
    /** The ISO 639-1 code, as the word tables and the settings file write it ("de"). */
    std::string_view code;
    /** The language's name in that language, UTF-8 ("Deutsch"). */
    std::string_view nativeName;
};

/** The twelve rows in index order: en, de, ru, uk, cs, es, fr, it, pl, pt, ro, tr. */
const std::array<Language, languageCount>& languages() noexcept;

/** The row's code; English's for an index outside the table. */
std::string_view languageCode (int index) noexcept;

/** The row's native name; English's for an index outside the table. */
juce::String languageName (int index);

/** The index of the row whose code equals `code` exactly (case-sensitive), or none. */
std::optional<int> languageByCode (std::string_view code) noexcept;
} // namespace tamblet::i18n
