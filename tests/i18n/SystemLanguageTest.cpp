/*
 * Checks how the locale variables of the environment become a language code and an index, and pins
 * the order of the language table those indexes refer to. Each case sets the variables through
 * LocaleVariables, asks environmentLanguageCode and systemLanguage, and restores the environment
 * when its scope ends. An index of 0 stands both for English and for a language without a
 * translation.
 */
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/SystemLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace tamblet::i18n;

namespace
{
/** Sets the three locale variables for one case (null unsets one) and puts them back after. */
class LocaleVariables
{
public:
    // The environment belongs to the whole process, so nothing else should read or change it while
    // an object of this class lives.
    LocaleVariables (const char* all, const char* messages, const char* lang)
    {
        const char* values[] { all, messages, lang };
        for (std::size_t i = 0; i < 3; ++i)
        {
            const char* before = std::getenv (names[i]);
            // The value is copied because the pointer from getenv may not survive the setenv
            // below. nullopt keeps "was not set" apart from "was set to nothing", so the
            // destructor can restore either.
            saved[i] = before != nullptr ? std::optional<std::string> (before) : std::nullopt;
            if (values[i] != nullptr)
                ::setenv (names[i], values[i], 1);
            else
                ::unsetenv (names[i]);
        }
    }

    ~LocaleVariables()
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            if (saved[i])
                ::setenv (names[i], saved[i]->c_str(), 1);
            else
                ::unsetenv (names[i]);
        }
    }

private:
    // The order matches the constructor's parameters and the saved array, and runs from the
    // strongest variable to the weakest.
    static constexpr const char* names[] { "LC_ALL", "LC_MESSAGES", "LANG" };
    std::optional<std::string> saved[3];
};
} // namespace

TEST (SystemLanguage, TheEnvironmentNamesTheLanguage)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
        int index;
    };
    // The first variable that is neither unset nor empty decides: "", "it_IT", "de_DE" gives "it".
    // The code is the part before the first underscore, hyphen, dot or at sign, in lower case, so
    // "DE_at" gives "de". "zh" is reported as a code although its index falls back to 0.
    const std::vector<Case> cases {
        { nullptr, nullptr, "de_AT.UTF-8", "de", 1 },
        { nullptr, nullptr, "DE_at", "de", 1 },
        { nullptr, nullptr, "de-AT", "de", 1 },
        { nullptr, nullptr, "zh_CN", "zh", 0 },
        { nullptr, nullptr, "C", "c", 0 },
        { nullptr, nullptr, "POSIX", "posix", 0 },
        { nullptr, nullptr, "C.UTF-8", "c", 0 },
        { nullptr, nullptr, "sr_RS@latin", "sr", 0 },
        { nullptr, nullptr, "uk@euro", "uk", 3 },
        { nullptr, nullptr, "pt_BR.UTF-8", "pt", 9 },
        { nullptr, nullptr, "tr", "tr", 11 },
        { "fr_FR.UTF-8", "it_IT", "de_DE", "fr", 6 },
        { "", "it_IT", "de_DE", "it", 7 },
        { nullptr, "", "ro_RO", "ro", 10 },
        { "", "", "", "", 0 },
        { nullptr, nullptr, nullptr, "", 0 },
    };
    for (const auto& c : cases)
    {
        // A null pointer must not reach std::string, so an unset variable is shown as a hyphen.
        SCOPED_TRACE (std::string (c.all ? c.all : "-") + " " + (c.messages ? c.messages : "-") + " " + (c.lang ? c.lang : "-"));
        // It needs a name: a temporary would put the old values back before the two checks run.
        const LocaleVariables variables (c.all, c.messages, c.lang);
        EXPECT_EQ (environmentLanguageCode(), c.code);
        EXPECT_EQ (systemLanguage(), c.index);
    }
}

TEST (Languages, TheTableInIndexOrder)
{
    // Some literals are split because a hex escape takes in every hex digit after it: without the
    // break, the "e" following \x8C would become part of the escape.
    const std::vector<std::pair<std::string, const char*>> rows {
        { "en", "English" }, { "de", "Deutsch" }, { "ru", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9" },
        { "uk", "\xD0\xA3\xD0\xBA\xD1\x80\xD0\xB0\xD1\x97\xD0\xBD\xD1\x81\xD1\x8C\xD0\xBA\xD0\xB0" },
        { "cs", "\xC4\x8C" "e\xC5\xA1tina" }, { "es", "Espa\xC3\xB1ol" }, { "fr", "Fran\xC3\xA7" "ais" },
        { "it", "Italiano" }, { "pl", "Polski" }, { "pt", "Portugu\xC3\xAAs" }, { "ro", "Rom\xC3\xA2n\xC4\x83" },
        { "tr", "T\xC3\xBCrk\xC3\xA7" "e" },
    };
    // The loop indexes both lists, so their lengths must agree first.
    ASSERT_EQ (languages().size(), rows.size());
    for (int i = 0; i < languageCount; ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = languages()[static_cast<std::size_t> (i)];
        EXPECT_EQ (row.index, i);
        EXPECT_EQ (row.code, rows[static_cast<std::size_t> (i)].first);
        EXPECT_EQ (languageCode (i), rows[static_cast<std::size_t> (i)].first);
        EXPECT_EQ (languageName (i), juce::String::fromUTF8 (rows[static_cast<std::size_t> (i)].second));
        EXPECT_EQ (languageByCode (rows[static_cast<std::size_t> (i)].first), i);
    }
    // A lookup by code is exact and can come back empty, while a lookup by an index out of range,
    // below, answers with English.
    EXPECT_EQ (languageByCode ("DE"), std::nullopt);
    EXPECT_EQ (languageByCode ("de "), std::nullopt);
    EXPECT_EQ (languageByCode (""), std::nullopt);
    EXPECT_EQ (languageCode (-1), "en");
    EXPECT_EQ (languageName (languageCount), "English");
}
