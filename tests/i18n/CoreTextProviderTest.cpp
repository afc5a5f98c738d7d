#include "dorvel/i18n/CoreTextProvider.h"
#include "dorvel/i18n/Phrasebook.h"

#include "core/messages/CoreTexts.h"
#include "core/messages/MessageLanguage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using tamblet::i18n::coreTextProvider;
using tamblet::i18n::Phrasebook;

namespace
{
// Two of the core's keys with words of this table in English and German, a third that only the
// German block names, and every other core key left to the core. The English differs from the
// core's own, so an answer shows where it came from.
const std::string& coreWordsTable()
{
    static const std::string table = "en:\r\n"
                                     "  failCannotRead: \"the file {0} cannot be read\"\r\n"
                                     "  curveStopMissed: \"target missed\"\r\n"
                                     "de:\r\n"
                                     "  failCannotRead: \"{0} kann nicht gelesen werden\"\r\n"
                                     "  curveStopMissed: \"Ziel verfehlt\"\r\n"
                                     "  helpCurveDrive: \"Antrieb am Regler: {0}\"\r\n";
    return table;
}

class CoreTextProvider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Phrasebook::instance().load (coreWordsTable().data(), coreWordsTable().size());
    }
};

/** Installs the catalogue's provider for the test's length, then puts back the one before it and
    English as the core's language. */
struct Installed
{
    Installed() : previous (vantrel::session::textProvider())
    {
        vantrel::session::setTextProvider (coreTextProvider());
    }
    ~Installed()
    {
        vantrel::session::setTextProvider (previous);
        vantrel::session::setMessageLanguage ("en");
    }
    vantrel::session::TextProvider previous;
};
} // namespace

TEST_F (CoreTextProvider, AnswersInTheCodesLanguageAndEmptyForKeysNoTableHas)
{
    struct Case
    {
        const char* code;
        const char* key;
        const char* expected;
    };
    const Case cases[] {
        { "de", "failCannotRead", "{0} kann nicht gelesen werden" },
        { "de", "curveStopMissed", "Ziel verfehlt" },
        { "en", "failCannotRead", "the file {0} cannot be read" },
        // A code that is not one of the twelve, in any spelling, answers in English.
        { "xx", "failCannotRead", "the file {0} cannot be read" },
        { "DE", "failCannotRead", "the file {0} cannot be read" },
        { "de-DE", "curveStopMissed", "target missed" },
        { "", "curveStopMissed", "target missed" },
        // One of the twelve without words of its own falls back to English.
        { "fr", "failCannotRead", "the file {0} cannot be read" },
        // Keys no table gives words: empty, never the key, so that the core's English shows.
        { "de", "modeManual", "" },
        { "en", "modeManual", "" },
        { "de", "noSuchKeyAnywhere", "" },
        { "de", "", "" },
        // Only a German block names it: English has no words to fall back on, so it is not the
        // catalogue's to answer.
        { "de", "helpCurveDrive", "" },
        { "xx", "helpCurveDrive", "" },
    };
    const auto provider = coreTextProvider();
    for (const Case& c : cases)
        EXPECT_EQ (provider (c.code, c.key), c.expected) << c.code << " " << c.key;

    const Phrasebook& book = Phrasebook::instance();
    EXPECT_TRUE (book.hasKey ("failCannotRead"));
    EXPECT_TRUE (book.hasKey ("openNoSuchFile"));
    EXPECT_FALSE (book.hasKey ("modeManual"));
    EXPECT_FALSE (book.hasKey ("helpCurveDrive"));
    EXPECT_FALSE (book.hasKey (""));
}

TEST_F (CoreTextProvider, AnswersFromSeveralThreadsAtOnce)
{
    const auto provider = coreTextProvider();
    std::atomic<int> wrong { 0 };
    std::atomic<int> asked { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&provider, &wrong, &asked]
        {
            for (int i = 0; i < 500; ++i)
            {
                if (provider ("de", "failCannotRead") != "{0} kann nicht gelesen werden")
                    ++wrong;
                if (provider ("xx", "failCannotRead") != "the file {0} cannot be read")
                    ++wrong;
                if (! provider ("de", "modeManual").empty())
                    ++wrong;
                asked += 3;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (asked.load(), 8 * 500 * 3);
    EXPECT_EQ (wrong.load(), 0);
}

TEST_F (CoreTextProvider, TheCoreKeepsItsEnglishForKeysTheTablesLack)
{
    const vantrel::session::TextProvider original = vantrel::session::textProvider();
    vantrel::session::setTextProvider ([] (std::string_view, std::string_view) { return std::string ("earlier"); });
    {
        const Installed installed;
        ASSERT_TRUE (vantrel::session::setMessageLanguage ("de"));
        // The catalogue itself would show the key.
        ASSERT_EQ (Phrasebook::instance().wordsIn (1, "modeManual"), "modeManual");

        EXPECT_EQ (vantrel::session::coreText ("modeManual"), "Manual");
        EXPECT_EQ (vantrel::session::modeLabel (99), "Manual");
        EXPECT_EQ (vantrel::session::coreText ("helpCurveDrive", { "3 dB" }), "Drive on the knob: 3 dB");
        EXPECT_EQ (vantrel::session::coreText ("failCannotRead", { "Mix.wav" }), "Mix.wav kann nicht gelesen werden");

        ASSERT_TRUE (vantrel::session::setMessageLanguage ("tr"));
        EXPECT_EQ (vantrel::session::coreText ("curveStopMissed"), "target missed");
    }
    EXPECT_EQ (vantrel::session::coreText ("modeManual"), "earlier");
    EXPECT_EQ (vantrel::session::messageLanguage(), "en");
    vantrel::session::setTextProvider (original);
}
