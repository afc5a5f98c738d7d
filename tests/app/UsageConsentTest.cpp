/*
 * Checks how UsageConsent turns one stored settings value into yes, no or not asked, and how it
 * saves and announces a new answer. Each test makes a ConfigHome before opening the settings file,
 * then builds the consent on that file, with a listener that records the answers it hears. Where
 * Python is available, the saved value is also read back from the file on disk.
 */
#include "dorvel/app/SettingsFile.h"
#include "dorvel/app/UsageConsent.h"

#include "TestUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace tamblet::dorvel;
using namespace tamblet::dorvel::testing;

namespace
{
struct Heard : UsageConsent::Listener
{
    void usageChanged (bool send) override { answers.push_back (send); }
    // Keeps the answers in order, so a test can see both how often it was told and with what.
    std::vector<bool> answers;
};

std::filesystem::path settingsPath (const ConfigHome& home)
{
    return home.scratch / "Pellory" / "Brimvale.settings";
}
} // namespace

TEST (UsageConsent, OnlyTheExactWordsAreAnAnswer)
{
    ConfigHome home;
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    // One consent object serves every case below. It has to look at the settings each time state()
    // is called, since the value changes underneath it.
    const UsageConsent consent (*settings);
    using State = UsageConsent::State;
    EXPECT_EQ (consent.state(), State::notAsked);

    struct Case { const char* stored; State expected; };
    // The match is exact: other capitals, a stray space or another word for true all count as no
    // answer.
    for (const Case& c : { Case { "yes", State::yes }, Case { "no", State::no }, Case { "Yes", State::notAsked },
                           Case { "YES", State::notAsked }, Case { "No", State::notAsked },
                           Case { " yes", State::notAsked }, Case { "yes ", State::notAsked },
                           Case { "", State::notAsked }, Case { "true", State::notAsked },
                           Case { "1", State::notAsked } })
    {
        SCOPED_TRACE (c.stored);
        settings->setValue (settingsKey::usageData, juce::String (c.stored));
        EXPECT_EQ (consent.state(), c.expected);
    }
}

TEST (UsageConsent, AnAnswerIsSavedAtOnceAndToldOnlyWhenItChanges)
{
    ConfigHome home;
    const auto path = settingsPath (home);
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    UsageConsent consent (*settings);
    Heard heard;
    consent.listeners().add (&heard);

    consent.set (true);
    // Repeats the stored answer, so the listener must have heard only one true.
    consent.set (true);
    EXPECT_EQ (consent.state(), UsageConsent::State::yes);
    EXPECT_EQ (heard.answers, std::vector<bool> { true });
    if (havePython())
    {
        // No save is asked for between set() and this check, so set() itself must have written the
        // file. Without Python this check is left out.
        EXPECT_EQ (pythonPropertyValue (path, "usageData"), "yes");
    }

    consent.set (false);
    EXPECT_EQ (consent.state(), UsageConsent::State::no);
    EXPECT_EQ (heard.answers, (std::vector<bool> { true, false }));
    if (havePython())
    {
        EXPECT_EQ (pythonPropertyValue (path, "usageData"), "no");
    }
    // The listener is destroyed before the consent, so it has to be taken off the list first.
    consent.listeners().remove (&heard);
}

TEST (UsageConsent, AnAnswerInOtherCapitalsIsAskedAgain)
{
    ConfigHome home;
    {
        // An output stream does not create missing folders, so the folder has to exist before the
        // file is written.
        std::filesystem::create_directories (settingsPath (home).parent_path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the settings are opened.
        std::ofstream (settingsPath (home)) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<PROPERTIES>\n  <VALUE name=\"usageData\" val=\"Yes\"/>\n</PROPERTIES>\n";
    }
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    UsageConsent consent (*settings);
    EXPECT_EQ (consent.state(), UsageConsent::State::notAsked);
    Heard heard;
    consent.listeners().add (&heard);
    consent.set (true);
    // "Yes" counted as not asked, so answering yes is a change and is told, and the stored word
    // becomes the exact "yes".
    EXPECT_EQ (heard.answers, std::vector<bool> { true });
    if (havePython())
    {
        EXPECT_EQ (pythonPropertyValue (settingsPath (home), "usageData"), "yes");
    }
    consent.listeners().remove (&heard);
}

TEST (UsageConsent, AFileThatCannotBeWrittenKeepsTheAnswerForTheRun)
{
    ConfigHome home;
    // A plain file where the maker's folder should be leaves nowhere to save.
    std::ofstream (home.scratch / "Pellory") << "not a folder\n";
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    UsageConsent consent (*settings);
    Heard heard;
    consent.listeners().add (&heard);
    consent.set (false);
    // The answer holds in memory and is told although it cannot be saved.
    EXPECT_EQ (consent.state(), UsageConsent::State::no);
    EXPECT_EQ (heard.answers, std::vector<bool> { false });
    EXPECT_TRUE (std::filesystem::is_regular_file (home.scratch / "Pellory"));
    consent.listeners().remove (&heard);
}
