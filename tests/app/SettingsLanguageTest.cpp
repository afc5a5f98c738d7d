/*
 * Checks how the program's language is chosen: a stored code wins if it is known, otherwise the
 * system's locale decides, with English for a locale that has no match. Locale replaces the
 * environment's language variables for its lifetime, so it must be created before settingsLanguage
 * is called. Languages are compared as table indexes, which indexOf looks up from their codes.
 */
#include "dorvel/app/SettingsFile.h"
#include "dorvel/app/SettingsLanguage.h"
#include "dorvel/i18n/Languages.h"

#include "TestUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace tamblet;
using namespace tamblet::dorvel;
using namespace tamblet::dorvel::testing;

namespace
{
/** The locale variables of the environment set for one test, put back when it ends. */
class Locale
{
public:
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed; otherwise the
    // machine's own setting could decide the result.
    explicit Locale (const char* lang)
    {
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        {
            const char* value = std::getenv (name);
            // The text is copied before the variable is removed, since the pointer from getenv may
            // not outlive that change. An empty optional marks a variable that was not set, which
            // differs from one set to nothing.
            saved[name] = value != nullptr ? std::optional<std::string> (value) : std::nullopt;
            ::unsetenv (name);
        }
        ::setenv ("LANG", lang, 1);
    }

    ~Locale()
    {
        // A variable that did not exist before is removed again, including the LANG set by the
        // constructor.
        for (const auto& [name, value] : saved)
        {
            if (value.has_value())
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }
    }

    // A copy would put the old environment back a second time, perhaps in the middle of another
    // test.
    Locale (const Locale&) = delete;
    Locale& operator= (const Locale&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved;
};

// An unknown code fails the running test and gives -1, so a mistyped expectation is reported with
// its code.
int indexOf (std::string_view code)
{
    const auto index = i18n::languageByCode (code);
    EXPECT_TRUE (index.has_value()) << code;
    return index.value_or (-1);
}
} // namespace

TEST (SettingsLanguage, AFileWithoutALanguageStartsInTheSystemsLanguage)
{
    ConfigHome home;
    {
        const auto path = home.scratch / "Pellory" / "Brimvale.settings";
        std::filesystem::create_directories (path.parent_path());
        std::ofstream (path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<PROPERTIES>\n  <VALUE name=\"usageData\" val=\"yes\"/>\n</PROPERTIES>\n";
    }
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    struct Case { const char* lang; const char* expected; };
    // Territory and encoding are ignored, so "de_AT.UTF-8" gives "de". "C" and Chinese end at
    // English.
    for (const Case& c : { Case { "de_AT.UTF-8", "de" }, Case { "fr_FR", "fr" }, Case { "C", "en" },
                           Case { "zh_CN.UTF-8", "en" } })
    {
        SCOPED_TRACE (c.lang);
        // The settings object stays the same while the locale changes, so the answer has to follow
        // the environment at each call.
        const Locale locale (c.lang);
        EXPECT_EQ (settingsLanguage (*settings), indexOf (c.expected));
    }
}

TEST (SettingsLanguage, OnlyAKnownCodeIsTaken)
{
    ConfigHome home;
    // Polish makes the fallback to the system visible: a rejected code gives "pl", not the "en" of
    // a locale without a match.
    const Locale locale ("pl_PL.UTF-8");
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    struct Case { const char* stored; const char* expected; };
    // A stored code must match exactly. "de_AT" is refused here although the same text as a locale
    // would lead to German, and neither case nor a leading space is forgiven.
    for (const Case& c : { Case { "tr", "tr" }, Case { "en", "en" }, Case { "uk", "uk" }, Case { "DE", "pl" },
                           Case { "de_AT", "pl" }, Case { "xx", "pl" }, Case { "", "pl" }, Case { " de", "pl" } })
    {
        SCOPED_TRACE (c.stored);
        settings->setValue (settingsKey::language, juce::String (c.stored));
        EXPECT_EQ (settingsLanguage (*settings), indexOf (c.expected));
    }
}

TEST (SettingsLanguage, AChangeIsStoredAtOnce)
{
    ConfigHome home;
    const Locale locale ("de_DE.UTF-8");
    const auto path = home.scratch / "Pellory" / "Brimvale.settings";
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    ASSERT_EQ (settingsLanguage (*settings), indexOf ("de"));
    // Asking for the language must not create the file; otherwise the check after the change would
    // prove less.
    ASSERT_FALSE (std::filesystem::exists (path));

    // Nothing here calls saveIfNeeded and the object stays open, so the "ro" Python finds was
    // written by this call.
    putSettingsLanguage (*settings, indexOf ("ro"));
    EXPECT_EQ (settingsLanguage (*settings), indexOf ("ro"));
    if (havePython())
    {
        EXPECT_EQ (pythonPropertyValue (path, "language"), "ro");
    }

    // An index outside the table changes nothing.
    putSettingsLanguage (*settings, i18n::languageCount);
    // The value above is one past the last index; -1 is one before the first, and also what
    // indexOf gives for an unknown code.
    putSettingsLanguage (*settings, -1);
    EXPECT_EQ (settings->getValue (settingsKey::language), "ro");
}
