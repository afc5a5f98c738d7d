/*
 * Keeps the language table and answers lookups by index or by code. A bad index falls back to
 * English, while an unknown code gives none and leaves the fallback to the caller.
 */
#include "dorvel/i18n/Languages.h"

namespace tamblet::i18n
{
namespace
{
// Each row's index must equal its position: row() subscripts by position, while languageByCode
// returns the stored index.
constexpr std::array<Language, languageCount> rows { {
    { 0, "en", "English" },
    { 1, "de", "Deutsch" },
    { 2, "ru", "Русский" },
    { 3, "uk", "Українська" },
    { 4, "cs", "Čeština" },
    { 5, "es", "Español" },
    { 6, "fr", "Français" },
    { 7, "it", "Italiano" },
    { 8, "pl", "Polski" },
    { 9, "pt", "Português" },
    { 10, "ro", "Română" },
    { 11, "tr", "Türkçe" },
} };

const Language& row (int index) noexcept
{
    // Indices -1 and 12 both land on English.
    return index >= 0 && index < languageCount ? rows[static_cast<std::size_t> (index)] : rows[english];
}
} // namespace

const std::array<Language, languageCount>& languages() noexcept
{
    return rows;
}

std::string_view languageCode (int index) noexcept
{
    return row (index).code;
}

juce::String languageName (int index)
{
    const auto name = row (index).nativeName;
    return juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()));
}

std::optional<int> languageByCode (std::string_view code) noexcept
{
    for (const auto& language : rows)
        if (language.code == code)
            return language.index;
    return std::nullopt;
}
} // namespace tamblet::i18n
