/*
 * Exercises the process-wide Phrasebook: fallback between languages, overriding by later tables,
 * placeholder filling, and the hand-over of texts to JUCE on a language change. Tests feed it
 * small tables through load(), switch the language and read back through words, wordsIn, wordsWith
 * or juce::translate. A listener that samples the state during its callback shows in which order a
 * change takes effect. Since the catalogue and JUCE's mappings outlive a test, each test that
 * switches the language switches back at its end.
 */
#include "dorvel/i18n/Phrasebook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tamblet::i18n::languageCount;
using tamblet::i18n::Phrasebook;

// Every test here shares the one catalogue of the process: each loads tables with keys of its
// own and leaves the language at English.
namespace
{
// The catalogue recognises a table by where its bytes lie, so callers pass static strings. A
// buffer that was freed could have its address reused, and the next table there could pass for one
// already loaded.
void load (const std::string& table)
{
    Phrasebook::instance().load (table.data(), table.size());
}

// juce::String's constructor from a plain char pointer is meant for ASCII, so texts with other
// characters go through fromUTF8.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Reads the language and a translated word inside the callback, so the test sees what was in force
// at the moment of the call, not what holds afterwards.
struct CountingListener : Phrasebook::Listener
{
    void languageChanged() override
    {
        ++calls;
        languageSeen = Phrasebook::instance().language();
        cancelSeen = juce::translate ("Cancel");
    }

    int calls = 0;
    // No language has index -1, so a callback that never came cannot be mistaken for English.
    int languageSeen = -1;
    juce::String cancelSeen;
};

/** Registers a listener for the test's length. */
struct Listening
{
    Listening() { Phrasebook::instance().addListener (&listener); }
    // Runs even when a failed ASSERT leaves the test early. Otherwise the long-lived Phrasebook
    // would keep a pointer to a listener on a stack that is gone.
    ~Listening() { Phrasebook::instance().removeListener (&listener); }
    CountingListener listener;
};
} // namespace

TEST (Phrasebook, FallsBackToEnglishThenToTheKey)
{
    static const std::string table = "en:\r\n  pbBoth: \"both\"\r\n  pbEnglish: \"english only\"\r\n"
                                     "de:\r\n  pbBoth: \"beide\"\r\n";
    load (table);
    auto& book = Phrasebook::instance();
    for (int language = 0; language < languageCount; ++language)
    {
        SCOPED_TRACE (language);
        EXPECT_EQ (book.wordsIn (language, "pbEnglish"), "english only");
        EXPECT_EQ (book.wordsIn (language, "pbNowhere"), "pbNowhere");
        // Index 1 is German, the one language besides English given a text for this key; the
        // others fall back to "both".
        EXPECT_EQ (book.wordsIn (language, "pbBoth"), language == 1 ? "beide" : "both");
    }
    // An index outside the table answers as English does, on either side of the range.
    EXPECT_EQ (book.wordsIn (-1, "pbBoth"), "both");
    EXPECT_EQ (book.wordsIn (languageCount, "pbBoth"), "both");
    EXPECT_EQ (book.words ("pbBoth"), "both");
    // words follows the current language, while wordsIn is told which one to use.
    book.setLanguage (1);
    EXPECT_EQ (book.words ("pbBoth"), "beide");
    EXPECT_EQ (book.words ("pbEnglish"), "english only");
    book.setLanguage (0);
}

TEST (Phrasebook, ALaterTableOverridesAndATableLoadsOnce)
{
    // A block counts only under an exact known code: "xx" names no language and "EN" is in the
    // wrong case, so their keys come back as their own text.
    static const std::string first = "en:\n  pbOverride: \"first\"\n  pbFirstOnly: \"kept\"\n"
                                     "xx:\n  pbUnknownLanguage: \"never\"\n"
                                     "EN:\n  pbUpperCase: \"never\"\n";
    static const std::string second = "en:\n  pbOverride: \"second\"\n";
    auto& book = Phrasebook::instance();
    load (first);
    // Overriding works key by key: pbOverride changes, while pbFirstOnly from the earlier table
    // stays.
    load (second);
    EXPECT_EQ (book.words ("pbOverride"), "second");
    EXPECT_EQ (book.words ("pbFirstOnly"), "kept");
    EXPECT_EQ (book.words ("pbUnknownLanguage"), "pbUnknownLanguage");
    EXPECT_EQ (book.words ("pbUpperCase"), "pbUpperCase");
    // The first table again, from the same place: nothing happens.
    load (first);
    EXPECT_EQ (book.words ("pbOverride"), "second");
    // The same text from another place is another table.
    static const std::string copy = first;
    // The copy has its own buffer, so it is applied as a new table and puts pbOverride back to
    // "first".
    load (copy);
    EXPECT_EQ (book.words ("pbOverride"), "first");
}

TEST (Phrasebook, TextsThatAreNotUtf8AreIgnored)
{
    // The byte C3 opens a two-byte sequence, but 28 is no continuation byte, so that text is
    // invalid. Just this entry is dropped; its neighbour still loads.
    static const std::string table = "en:\n  pbBroken: \"bad \xC3\x28 bytes\"\n  pbWhole: \"gr\xC3\xBC\xC3\x9F\"\n";
    load (table);
    auto& book = Phrasebook::instance();
    EXPECT_EQ (book.words ("pbBroken"), "pbBroken");
    EXPECT_EQ (book.words ("pbWhole"), utf8 ("gr\xC3\xBC\xC3\x9F"));
}

TEST (Phrasebook, WordsWithFillsOnlyTheKeysOwnPlaceholders)
{
    struct Case
    {
        const char* key;
        const char* text;
        std::vector<juce::String> arguments;
        const char* expected;
    };
    // Filling is a single pass over the key's text, so braces inside an argument are not read
    // again: "{0} and {1}" with "a{1}" and "b" gives "a{1} and b", not "ab and b". A placeholder
    // is a plain number without leading zero, sign or blank; one without a matching argument,
    // however large its number, stays as written. "{10}" is read as ten, not as one followed by a
    // zero.
    const std::vector<Case> cases {
        { "pbTwo", "{0} and {1}", { "a{1}", "b" }, "a{1} and b" },
        { "pbFile", "Cannot write {0}", { "Mix {1}.wav", "x" }, "Cannot write Mix {1}.wav" },
        { "pbTwice", "{0}, {0} and {1}", { "x", "y" }, "x, x and y" },
        { "pbBackwards", "{1} before {0}", { "x", "y" }, "y before x" },
        { "pbMissing", "{0} of {2}", { "x" }, "x of {2}" },
        { "pbNotPlaceholders", "{01} {x} {} {-1} { 0} {0", { "x" }, "{01} {x} {} {-1} { 0} {0" },
        { "pbTen", "{10}{1}", { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten" }, "ten1" },
        { "pbHuge", "{99999999999999999999}", { "x" }, "{99999999999999999999}" },
        { "pbUnicode", "\xE2\x80\x9C{0}\xE2\x80\x9D \xE2\x86\x92 {1}", { utf8 ("Gr\xC3\xBC\xC3\x9F"), "{0}" },
          "\xE2\x80\x9CGr\xC3\xBC\xC3\x9F\xE2\x80\x9D \xE2\x86\x92 {0}" },
        { "pbNoArguments", "{0}", {}, "{0}" },
    };
    static std::string table = "en:\n";
    for (const auto& c : cases)
        table += std::string ("  ") + c.key + ": \"" + c.text + "\"\n";
    // The table must be complete before it is loaded, since appending to the string can move its
    // buffer.
    load (table);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (Phrasebook::instance().wordsWith (c.key, c.arguments), utf8 (c.expected));
    }
    // An unknown key is its own text, filled the same way.
    EXPECT_EQ (Phrasebook::instance().wordsWith ("pb{0}", { "x" }), "pbx");
}

TEST (Phrasebook, TheCurrentLanguageTellsNobodyAndInstallsNothing)
{
    auto& book = Phrasebook::instance();
    ASSERT_EQ (book.language(), 0);
    Listening listening;
    // JUCE takes ownership of the mappings. The sentinel would vanish if any of the calls below
    // installed texts again, which makes an unwanted installation visible.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("\"Cancel\" = \"sentinel\"\n", false));
    book.setLanguage (0);
    // Neither out-of-range index moves the language away from 0, so there is no change to
    // announce.
    book.setLanguage (-1);
    book.setLanguage (languageCount);
    EXPECT_EQ (book.language(), 0);
    EXPECT_EQ (listening.listener.calls, 0);
    EXPECT_EQ (juce::translate ("Cancel"), "sentinel");
    // A change installs the texts again: there and back puts English's in place.
    book.setLanguage (3);
    // Setting the same language again is no change: going 0, 3, 3, 0 calls the listener twice, not
    // three times.
    book.setLanguage (3);
    EXPECT_EQ (listening.listener.calls, 1);
    book.setLanguage (0);
    EXPECT_EQ (listening.listener.calls, 2);
    EXPECT_EQ (juce::translate ("Cancel"), "Cancel");
}

TEST (Phrasebook, AChangeInstallsJucesTextsBeforeTellingTheListeners)
{
    // JUCE's translation files have no escape for a backslash: each text below must reach the
    // screen as written, or, where the format cannot carry it, leave JUCE's own word.
    static const std::string table = "de:\n"
                                     "  juceCancel: \"Ab\\\"bre\\\\chen\"\n"
                                     "  juceYes: \"\\\"J\\\\\\\"a\\\\'\\\"\"\n"
                                     "  juceNo: \"Nein\\nzwei\"\n"
                                     "  juceDelete: \"\\\\\\\\L\\u00f6schen\\\\\\\\ \"\n"
                                     "  juceCut: \"C:\\\\new\"\n"
                                     "  juceCopy: \"Kopie\\\\\"\n"
                                     "  juceUndo: \"\"\n";
    load (table);
    auto& book = Phrasebook::instance();
    ASSERT_EQ (book.language(), 0);
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "English");
    Listening listening;
    book.setLanguage (1);
    EXPECT_EQ (listening.listener.calls, 1);
    EXPECT_EQ (listening.listener.languageSeen, 1);
    // Sampled during the callback: had the listeners been told first, this would still be the
    // English word.
    EXPECT_EQ (listening.listener.cancelSeen, "Ab\"bre\\chen");

    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Deutsch");
    EXPECT_EQ (juce::translate ("Cancel"), "Ab\"bre\\chen");
    EXPECT_EQ (juce::translate ("Yes"), "\"J\\\"a\\'\"");
    EXPECT_EQ (juce::translate ("No"), "Nein\nzwei");
    EXPECT_EQ (juce::translate ("Delete"), "\\\\Lu00f6schen\\\\ ");
    // A backslash before "n", or at the end, cannot be carried.
    EXPECT_EQ (juce::translate ("Cut"), "Cut");
    EXPECT_EQ (juce::translate ("Copy"), "Copy");
    // An empty text leaves JUCE's word; a key this table does not give keeps the shell's text.
    EXPECT_EQ (juce::translate ("Undo"), "Undo");
    EXPECT_EQ (juce::translate ("Audio device type:"), book.wordsIn (1, "juceDeviceType"));
    // Keeps the check above from passing emptily: if German had no text of its own here, both
    // sides could be the English words.
    EXPECT_NE (book.wordsIn (1, "juceDeviceType"), "Audio device type:");

    book.setLanguage (0);
    EXPECT_EQ (juce::translate ("Cancel"), "Cancel");
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "English");
}
