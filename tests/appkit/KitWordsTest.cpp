#include "appkit/KitWords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace vantrel::appkit;

namespace
{
/** Keeps the kit language a test sets from reaching the next test. */
class KitLanguage : public ::testing::Test
{
protected:
    void SetUp() override { kept = kitLanguageSetting(); }
    void TearDown() override { kitLanguageSetting() = kept; }

private:
    juce::String kept;
};

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** The "{...}" placeholders of a text. */
std::multiset<std::string> placeholdersOf (const std::string& text)
{
    std::multiset<std::string> found;
    for (auto open = text.find ('{'); open != std::string::npos; open = text.find ('{', open + 1))
        found.insert (text.substr (open, text.find ('}', open) - open + 1));
    return found;
}
} // namespace

// A tag is cut before its region (after "-" or "_"), lower-cased and kept when the table has
// such a row; anything else is English.
TEST (KitWords, LanguageTagsReduceToTheTablesCodes)
{
    const struct
    {
        const char* tag;
        const char* code;
    } cases[] = {
        { "de-AT", "de" }, { "de_CH", "de" },   { "PT-br", "pt" }, { "zh-Hans", "en" }, { "uk_UA", "uk" },
        { " fr ", "fr" },  { "tr-TR", "tr" },   { "EN", "en" },    { "xx", "en" },      { "", "en" },
        { "-de", "en" },   { "cs_CZ-x", "cs" }, { "r", "en" },     { "rom", "en" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kitLanguageCode (c.tag), c.code) << c.tag;
}

// The application's code is stored reduced, an unknown one as English (not the system's
// language); an empty one clears the setting so the system's language counts again.
TEST_F (KitLanguage, SetKitLanguageStoresTheReducedCode)
{
    setKitLanguage ("fr-CA");
    EXPECT_EQ (kitLanguageSetting(), "fr");
    EXPECT_EQ (kitLanguage(), "fr");
    EXPECT_EQ (kitWords ("Close"), "Fermer");

    setKitLanguage ("xx");
    EXPECT_EQ (kitLanguageSetting(), "en");
    EXPECT_EQ (kitLanguage(), "en");
    EXPECT_EQ (kitWords ("Close"), "Close");

    for (const char* cleared : { "", "  " })
    {
        setKitLanguage ("de");
        setKitLanguage (cleared);
        EXPECT_TRUE (kitLanguageSetting().isEmpty()) << "'" << cleared << "'";
        EXPECT_EQ (kitLanguageCode (kitLanguage()), kitLanguage()) << "the system's language is one of the table's";
    }
}

// Only the exact English text is translated: case, blanks and punctuation count, and a text the
// table does not have (an application's own) comes back unchanged in every language.
TEST_F (KitLanguage, TranslatesOnlyTheExactEnglishText)
{
    setKitLanguage ("de");
    EXPECT_EQ (kitWords ("Close"), utf8 ("Schlie\xc3\x9f" "en"));
    EXPECT_EQ (kitWords (juce::String ("Close")), utf8 ("Schlie\xc3\x9f" "en"));
    for (const char* untouched : { "close", "Close ", "Close.", "Check for updates!", "Bounce" })
        EXPECT_EQ (kitWords (untouched), untouched);
    EXPECT_EQ (kitWords (static_cast<const char*> (nullptr)), "");
    EXPECT_EQ (kitWords (juce::String()), "");

    for (const auto& row : appkitWordTable)
    {
        setKitLanguage (row.code);
        EXPECT_EQ (kitWords ("Send anonymous usage data"), "Send anonymous usage data") << row.code;
        EXPECT_EQ (kitWords (utf8 ("Schlie\xc3\x9f" "en")), utf8 ("Schlie\xc3\x9f" "en")) << row.code;
    }
}

// "Close" in each of the twelve languages, and placeholders are handed back for the caller to
// fill.
TEST_F (KitLanguage, SpeaksEveryLanguageOfTheTable)
{
    const struct
    {
        const char* code;
        const char* close;
    } cases[] = {
        { "en", "Close" },
        { "de", "Schlie\xc3\x9f" "en" },
        { "uk", "\xd0\x97\xd0\xb0\xd0\xba\xd1\x80\xd0\xb8\xd1\x82\xd0\xb8" },
        { "ru", "\xd0\x97\xd0\xb0\xd0\xba\xd1\x80\xd1\x8b\xd1\x82\xd1\x8c" },
        { "cs", "Zav\xc5\x99\xc3\xadt" },
        { "es", "Cerrar" },
        { "fr", "Fermer" },
        { "it", "Chiudere" },
        { "pl", "Zamknij" },
        { "pt", "Fechar" },
        { "ro", "\xc3\x8e" "nchide" },
        { "tr", "Kapat" },
    };
    for (const auto& c : cases)
    {
        setKitLanguage (c.code);
        EXPECT_EQ (kitLanguage(), c.code);
        EXPECT_EQ (kitWords ("Close"), utf8 (c.close)) << c.code;
    }

    setKitLanguage ("fr");
    EXPECT_EQ (kitWords ("Update available: v{version}, download"),
               utf8 ("Mise \xc3\xa0 jour disponible : v{version}, t\xc3\xa9l\xc3\xa9" "charger"));
    setKitLanguage ("tr");
    EXPECT_EQ (kitWords ("Asks {site} for the latest release."),
               utf8 ("En son s\xc3\xbcr\xc3\xbcm\xc3\xbc {site} sitesine sorar."));
}

// Twelve rows in their order, English without pairs, every other row with the same seventeen
// English texts in the same order; each translation is another text that keeps the key's
// placeholders.
TEST (KitWords, TheTableHasSeventeenPairsInTwelveLanguages)
{
    const std::vector<std::string> keys {
        "{product} {version} ({format}). Click for updates",
        "Check for updates",
        "Automatically, once a day",
        "Asks GitHub for the latest release. Nothing is sent to us.",
        githubPrivacyText,
        "Asks {site} for the latest release.",
        "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. "
        "Nothing else is sent, and the versions are compared here on your machine.",
        "Like the app?",
        "Close",
        "Copy build stamp",
        "copied",
        "Checking for updates",
        "Could not check (offline?)",
        "Up to date",
        "Update available: v{version}, download",
        "Latest release: v{version}, download",
        "Download",
    };
    const std::vector<std::string> codes { "en", "de", "uk", "ru", "cs", "es", "fr", "it", "pl", "pt", "ro", "tr" };

    ASSERT_EQ (appkitWordTable.size(), codes.size());
    for (std::size_t r = 0; r < codes.size(); ++r)
    {
        const KitWordRow& row = appkitWordTable[r];
        EXPECT_EQ (row.code, codes[r]);
        if (r == 0)
        {
            EXPECT_EQ (row.pairs, nullptr);
            EXPECT_EQ (row.count, 0);
            continue;
        }
        ASSERT_EQ (row.count, 17) << row.code;
        for (int i = 0; i < row.count; ++i)
        {
            const KitWordPair& pair = row.pairs[i];
            EXPECT_EQ (pair.english, keys[static_cast<std::size_t> (i)]) << row.code << " " << i;
            ASSERT_NE (pair.translated, nullptr);
            EXPECT_STRNE (pair.translated, pair.english) << row.code << " " << i;
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (pair.translated, 10'000)) << row.code << " " << i;
            EXPECT_EQ (placeholdersOf (pair.translated), placeholdersOf (pair.english)) << row.code << " " << i;
        }
    }
}

// The long GitHub privacy text is the key of its translations, and every wording names GitHub
// and the IP address it sees.
TEST_F (KitLanguage, TheGithubPrivacyTextIsTranslatedEverywhere)
{
    for (const auto& row : appkitWordTable)
    {
        setKitLanguage (row.code);
        const juce::String shown = kitWords (githubPrivacyText);
        EXPECT_EQ (kitWords (juce::String (githubPrivacyText)), shown) << row.code;
        EXPECT_TRUE (shown.contains ("GitHub")) << row.code;
        EXPECT_TRUE (shown.contains ("IP")) << row.code;
        EXPECT_EQ (shown == juce::String (githubPrivacyText), std::strcmp (row.code, "en") == 0) << row.code;
    }
}

#if JUCE_LINUX
// With no language set by the application, the kit speaks the system's: a Ukrainian desktop
// ("uk_UA" in the environment, whether or not that locale is installed) gives Ukrainian texts.
// The system's language is read once per process, so this runs in a process of its own.
TEST (KitWordsDeathTest, FollowsTheSystemsLanguage)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            setenv ("LC_ALL", "uk_UA.UTF-8", 1);
            setKitLanguage ("");
            const juce::String close = utf8 ("\xd0\x97\xd0\xb0\xd0\xba\xd1\x80\xd0\xb8\xd1\x82\xd0\xb8");
            const bool ukrainian = kitLanguage() == "uk" && kitWords ("Close") == close;
            setKitLanguage ("de");
            const bool set = kitWords ("Close") == utf8 ("Schlie\xc3\x9f" "en");
            setKitLanguage ("");
            std::exit (ukrainian && set && kitLanguage() == "uk" ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
#endif
