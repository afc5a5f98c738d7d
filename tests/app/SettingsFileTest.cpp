/*
 * Checks where the settings file lives, how it is written, what is recovered from a damaged one,
 * and how wave view values survive storing and reading. Tests that open a file first create a
 * ConfigHome, which points XDG_CONFIG_HOME at a scratch folder, so it must exist before
 * openSettingsFile is called. Input files are written straight to the expected path, and results
 * are read back through the settings object, a second opening, or Python's XML parser. Inner
 * scopes end one settings object before the same file is checked or opened again.
 */
#include "dorvel/app/SettingsFile.h"
#include "dorvel/app/WaveViewSettings.h"

#include "TestUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

using namespace tamblet::dorvel;
using namespace tamblet::dorvel::testing;

namespace
{
// Both sides of a comparison become filesystem paths, so they are compared as paths and not as two
// kinds of string.
std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

/** A settings file at the test's own place holding exactly `values` (key, text), as another run
    would have written it. */
void writeSettings (const ConfigHome& home, std::initializer_list<std::pair<const char*, const char*>> values)
{
    // The folder and file name match what openSettingsFile ("Brimvale", "Pellory") looks for; a
    // different name here would leave the test reading no file at all.
    const auto path = home.scratch / "Pellory" / "Brimvale.settings";
    std::filesystem::create_directories (path.parent_path());
    std::ofstream out (path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    // Keys and values go in unescaped, so they must not hold quotes, ampersands or angle brackets,
    // or the file would no longer be valid XML.
    for (const auto& [key, value] : values)
        out << "  <VALUE name=\"" << key << "\" val=\"" << value << "\"/>\n";
    out << "</PROPERTIES>\n";
}
} // namespace

TEST (SettingsFile, LivesInTheUsersConfigFolder)
{
    const auto home = testHome();
    struct Case { const char* what; std::optional<std::string> configHome; std::filesystem::path expected; };
    // Only an absolute path is honoured. The unset, empty and relative values all lead to .config
    // in the home folder, and "~/elsewhere" counts as relative because nothing expands the tilde.
    for (const Case& c : { Case { "an absolute XDG_CONFIG_HOME", (testHome() / "xdg").string(), testHome() / "xdg" },
                           Case { "no XDG_CONFIG_HOME", std::nullopt, home / ".config" },
                           Case { "an empty XDG_CONFIG_HOME", std::string(), home / ".config" },
                           Case { "a relative XDG_CONFIG_HOME", std::string ("relative/config"), home / ".config" },
                           Case { "a home-relative XDG_CONFIG_HOME", std::string ("~/elsewhere"), home / ".config" } })
    {
        SCOPED_TRACE (c.what);
        // The variable is changed for this pass only and must be in place before the location is
        // asked for on the next line.
        ConfigHome configHome (c.configHome);
        EXPECT_EQ (pathOf (settingsFileLocation (settingsFileOptions ("Brimvale", "Pellory"))),
                   c.expected / "Pellory" / "Brimvale.settings");
    }
}

TEST (SettingsFile, IsWrittenAsXmlInItsFolder)
{
    ConfigHome home;
    const auto path = home.scratch / "Pellory" / "Brimvale.settings";
    {
        // The object ends with this block, so the checks below look at a file nobody holds open
        // any more.
        const auto settings = openSettingsFile ("Brimvale", "Pellory");
        EXPECT_EQ (pathOf (settings->getFile()), path);
        settings->setValue (settingsKey::scroll, "pages");
        EXPECT_TRUE (settings->saveIfNeeded());
    }
    ASSERT_TRUE (std::filesystem::is_regular_file (path));
    // JUCE's own place on Linux would be a folder of the maker's name in the home folder.
    EXPECT_FALSE (std::filesystem::exists (testHome() / "Pellory"));
    // Skipping leaves the test here, so the checks that need no Python have to come before this
    // point.
    if (! havePython())
        GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ (pythonPropertyValue (path, "scroll"), "pages");
    // "missing" is printed only when the file parsed and lacks the key; a file that does not parse
    // gives "unreadable". So this also shows that a language nobody set is not written.
    EXPECT_EQ (pythonPropertyValue (path, "language"), "missing");
}

TEST (SettingsFile, AnotherRunsValuesAreReadAtOpening)
{
    ConfigHome home;
    writeSettings (home, { { "scroll", "pages" }, { "ownLufs", "-9.5" }, { "usageData", "no" } });
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    EXPECT_TRUE (settings->isValidFile());
    EXPECT_EQ (settings->getValue (settingsKey::scroll), "pages");
    // Exact comparison is sound here because -9.5 has an exact binary form.
    EXPECT_EQ (settings->getDoubleValue (settingsKey::ownLufs), -9.5);
    // Keys are case-sensitive.
    EXPECT_FALSE (settings->containsKey ("Scroll"));
}

TEST (SettingsFile, AFileThatIsNotSettingsStartsEmpty)
{
    ConfigHome home;
    const auto path = home.scratch / "Pellory" / "Brimvale.settings";
    std::filesystem::create_directories (path.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is opened below.
    std::ofstream (path) << "not settings at all\n";
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    EXPECT_EQ (readWaveView (*settings), WaveView {});
    // No choice could be read from this file, so the user's choice counts as unknown. A missing
    // file is treated differently: there the default counts as known.
    EXPECT_FALSE (knowsChoice (*settings, settingsKey::updateAutoCheck));
}

// A file cut short or garbled is kept beside as "<name>.bad", byte for byte, and every whole value
// in it is read and written back to the place at once; the user's update choice is known only when
// it was among them.
TEST (SettingsFile, AnUnreadableFileIsKeptAsBadAndItsWholeValuesAreRead)
{
    // The common start of the damaged files: two plain values and one that holds an XML element.
    // The cases cut it at a place found by searching, or add to it, so changing this text can move
    // the cuts.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                             "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n"
                             "  <VALUE name=\"usageData\" val=\"no\"/>\n"
                             "  <VALUE name=\"audioDevice\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Out &amp; In\"/>\n  </VALUE>\n";
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::pair<const char*, const char*>> kept;  // key, value; every other key missing
        bool choiceKnown;
    };
    // A value stored as an element is expected back as that element's text, without the indent and
    // line breaks around it and with the ampersand still escaped.
    const char* device = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Out &amp; In\"/>";
    // A value counts as whole only when its own tag is complete. Cutting at find + 8 leaves
    // name="updateAu, so nothing is kept. Without </VALUE> the audioDevice entry is dropped
    // although its DEVICESETUP element is complete. In the garbled case usageData is lost but
    // scroll, which follows the damage, is still found. The three zero bytes are built as a
    // std::string because a zero inside a literal would end it early.
    const std::vector<Case> cases {
        { "cut inside the last value", head + "  <VALUE name=\"scroll\" val=\"pa",
          { { "updateAutoCheck", "0" }, { "usageData", "no" }, { "audioDevice", device } }, true },
        { "cut before the end tag", head + "  <VALUE name=\"scroll\" val=\"pages\"/>\n",
          { { "updateAutoCheck", "0" }, { "usageData", "no" }, { "audioDevice", device }, { "scroll", "pages" } }, true },
        { "garbled in the middle", head.substr (0, head.find ("  <VALUE name=\"usageData\"")) + "  <VALUE name=\"usageData\" val=\"no\""
                                       + std::string (3, '\0') + "\xff<<<\n  <VALUE name=\"scroll\" val=\"pages\"/>\n</PROPERTIES>\n",
          { { "updateAutoCheck", "0" }, { "scroll", "pages" } }, true },
        { "cut before the update choice", head.substr (0, head.find ("updateAutoCheck") + 8), {}, false },
        { "cut after the update choice's name", head.substr (0, head.find ("val=\"0\"")), {}, false },
        { "cut before a value's end tag", head.substr (0, head.find ("  </VALUE>")),
          { { "updateAutoCheck", "0" }, { "usageData", "no" } }, true },
        { "empty", "", {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ConfigHome home;
        const auto path = home.scratch / "Pellory" / "Brimvale.settings";
        std::filesystem::create_directories (path.parent_path());
        // Binary mode and a string that carries its length put every byte in the file unchanged,
        // zeros included, which the comparison with the .bad file relies on.
        std::ofstream (path, std::ios::binary) << c.text;

        const auto settings = openSettingsFile ("Brimvale", "Pellory");
        EXPECT_EQ (knowsChoice (*settings, settingsKey::updateAutoCheck), c.choiceKnown);
        // The count shows that nothing beyond the expected values was taken in, such as half of a
        // cut one; the loop below checks only the expected keys.
        EXPECT_EQ (settings->getAllProperties().size(), static_cast<int> (c.kept.size()));
        for (const auto& [key, value] : c.kept)
            EXPECT_EQ (settings->getValue (key, "missing"), juce::String (value)) << key;
        // Each case that keeps anything keeps updateAutoCheck as "0", so false must come back even
        // though the fallback passed is true. A new case that keeps other values only would need
        // this condition changed.
        if (! c.kept.empty())
        {
            EXPECT_FALSE (settings->getBoolValue (settingsKey::updateAutoCheck, true));
        }

        const auto bad = juce::File ((path.string() + ".bad").c_str());
        ASSERT_TRUE (bad.existsAsFile());
        juce::MemoryBlock kept;
        ASSERT_TRUE (bad.loadFileAsData (kept));
        // The size is passed along because a string built from the pointer alone would stop at the
        // first zero byte.
        EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), c.text)
            << "the unreadable file is kept as it was";

        // What was read is the file at its place now, whole, for the next run.
        const auto again = openSettingsFile ("Brimvale", "Pellory");
        // The first object is still open and was never told to save, so finding the values here
        // shows that opening the damaged file already wrote them back.
        EXPECT_EQ (again->getAllProperties().size(), static_cast<int> (c.kept.size()));
        if (! c.kept.empty())
        {
            EXPECT_TRUE (again->isValidFile());
            EXPECT_EQ (again->getValue (settingsKey::updateAutoCheck), "0");
            if (havePython())
            {
                EXPECT_EQ (pythonPropertyValue (path, "updateAutoCheck"), "0");
            }
        }
    }
}

TEST (SettingsFile, AReadableOrMissingFileKnowsTheUsersChoice)
{
    ConfigHome home;
    {
        // With no file at all the choice is known. This object ends before writeSettings puts a
        // file in the same place, so nothing it does on closing can touch that file.
        const auto settings = openSettingsFile ("Brimvale", "Pellory");
        EXPECT_TRUE (knowsChoice (*settings, settingsKey::updateAutoCheck)) << "a first start takes the default";
    }
    writeSettings (home, { { "scroll", "pages" } });
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    // The file holds only scroll, yet the choice is known: what counts is that the file could be
    // read, not that the key is in it.
    EXPECT_TRUE (knowsChoice (*settings, settingsKey::updateAutoCheck));
    EXPECT_FALSE (std::filesystem::exists (home.scratch / "Pellory" / "Brimvale.settings.bad"));
}

TEST (WaveViewSettings, ValuesOutsideTheirRangeReadAsTheDefaults)
{
    ConfigHome home;
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    struct Case { const char* what; const char* key; const char* stored; WaveView expected; };
    // Builds an expected view from the four stored values; the remaining members keep the defaults
    // of WaveView.
    const auto view = [] (int method, int scale, int colour, int channels) {
        WaveView v;
        v.method = method;
        v.scale = scale;
        v.colour = colour;
        v.channels = channels;
        return v;
    };
    // A bad value is replaced by the default, not moved to the nearest limit: scale 6 gives 0 and
    // not 5, method -1 gives 3 and not 0. The whole text must be an integer, so "2x" does not read
    // as 2, and the twenty-digit number is too large even for 64 bits.
    for (const Case& c : { Case { "no keys", nullptr, nullptr, view (3, 0, 0, 0) },
                           Case { "method 7", "waveMethod", "7", view (3, 0, 0, 0) },
                           Case { "method -1", "waveMethod", "-1", view (3, 0, 0, 0) },
                           Case { "method 0", "waveMethod", "0", view (0, 0, 0, 0) },
                           Case { "method that is no number", "waveMethod", "abc", view (3, 0, 0, 0) },
                           Case { "method with a tail", "waveMethod", "2x", view (3, 0, 0, 0) },
                           Case { "method as a fraction", "waveMethod", "1.5", view (3, 0, 0, 0) },
                           Case { "method far too large", "waveMethod", "99999999999999999999", view (3, 0, 0, 0) },
                           Case { "scale 5", "waveScale", "5", view (3, 5, 0, 0) },
                           Case { "scale 6", "waveScale", "6", view (3, 0, 0, 0) },
                           Case { "colour 1", "waveColour", "1", view (3, 0, 1, 0) },
                           Case { "colour -1", "waveColour", "-1", view (3, 0, 0, 0) },
                           Case { "channels 2", "waveChannels", "2", view (3, 0, 0, 2) },
                           Case { "channels -1", "waveChannels", "-1", view (3, 0, 0, 0) },
                           Case { "channels 3", "waveChannels", "3", view (3, 0, 0, 0) },
                           Case { "channels empty", "waveChannels", "", view (3, 0, 0, 0) } })
    {
        SCOPED_TRACE (c.what);
        // One settings object serves all cases, so a key left from the case before would change
        // the next result.
        settings->clear();
        if (c.key != nullptr)
            settings->setValue (c.key, juce::String (c.stored));
        EXPECT_EQ (readWaveView (*settings), c.expected);
    }
}

TEST (WaveViewSettings, AWrittenViewComesBackInTheNextRun)
{
    ConfigHome home;
    // Each of the four stored values differs from its default (3, 0, 0, 0), so a view that was
    // never written could not pass. The flags and numbers are set as well, to show that they do
    // not come back.
    WaveView view;
    view.method = 1;
    view.scale = 4;
    view.colour = 1;
    view.channels = 2;
    view.curveFlags = { false, true, false, true };
    view.numbers = { 0.5, -3.0 };
    {
        const auto settings = openSettingsFile ("Brimvale", "Pellory");
        writeWaveView (*settings, view);
        EXPECT_TRUE (settings->saveIfNeeded());
    }
    const auto path = home.scratch / "Pellory" / "Brimvale.settings";
    // Python reads the stored text itself, so a mistake made alike in writing and reading would
    // still show.
    if (havePython())
    {
        EXPECT_EQ (pythonPropertyValue (path, "waveMethod"), "1");
        EXPECT_EQ (pythonPropertyValue (path, "waveScale"), "4");
        EXPECT_EQ (pythonPropertyValue (path, "waveColour"), "1");
        EXPECT_EQ (pythonPropertyValue (path, "waveChannels"), "2");
    }
    // The writing object is gone, so these values can only come from the file.
    const auto settings = openSettingsFile ("Brimvale", "Pellory");
    const WaveView back = readWaveView (*settings);
    // Only the four chosen values are kept; the flags and numbers start at their defaults.
    WaveView expected;
    expected.method = 1;
    expected.scale = 4;
    expected.colour = 1;
    expected.channels = 2;
    EXPECT_EQ (back, expected);
}
