/*
 * Checks the word tables compiled into the program against their source file, the parser and the
 * running Phrasebook. shellTable() turns the embedded pointer and size into a string, which is
 * compared with the file on disk and then read twice: once line by line here, once through
 * parseWordTable. Both readings are held against shellKeys, so a key added to the shell must be
 * added to that list at its place in table order. The last test covers a table of size zero.
 */
#include "dorvel/i18n/Phrasebook.h"
#include "dorvel/i18n/WordTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tamblet::i18n
{
// The array is declared without a bound, so sizeof cannot give its length; the size has to come
// from the constant defined beside it.
extern const unsigned char shellWords[];
extern const std::size_t shellWordsSize;
} // namespace tamblet::i18n

namespace tamblet::i18n::testing
{
extern const unsigned char emptyTable[];
extern const std::size_t emptyTableSize;
} // namespace tamblet::i18n::testing

using tamblet::i18n::Phrasebook;

namespace
{
std::string fileBytes (const char* path)
{
    // Binary mode keeps the carriage returns on platforms that translate line endings, which the
    // byte comparison depends on. A file that cannot be opened yields an empty string, not an
    // error.
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::string shellTable()
{
    // Building from pointer and length keeps a zero byte inside the table from cutting the text
    // short, and leaves the terminator behind the table out of it.
    return { reinterpret_cast<const char*> (tamblet::i18n::shellWords), tamblet::i18n::shellWordsSize };
}

/** The shell's keys in table order. */
const std::vector<std::string> shellKeys {
    "fullScreenTip", "outputTip", "shareTip", "outputTitle", "toStartTip", "backTip", "stopTip", "playTip",
    "pauseTip", "forwardTip", "openFileTip", "playerCannotRead", "noOutputTitle", "noOutputMessage",
    "noOutputChoose", "measuringFile", "mono", "stereo", "channelCount", "dropAudioFile", "orClickToChoose",
    "openAudioFileTitle", "openNoSuchFile", "openNotAudio", "openUnsupported",
    "openTooLong", "openReadError", "openCancelled", "copyReportAsText", "saveReportAsTomlItem",
    "saveReportAsJsonItem", "savePictureItem", "saveReportAsTomlTitle", "saveReportAsJsonTitle", "savePictureTitle",
    "notSaved", "cannotWrite", "ok", "cancel", "replaceTitle", "replaceMessage", "replace", "wavePeaks",
    "waveEnvelope", "wavePeaksRms", "waveEnvelopeRms", "scaleWhole", "scaleHalf", "scaleDbFrom", "colourSpectrum",
    "colourOne", "menuFile", "menuView", "menuHelp", "menuOpen", "menuRecent", "menuNoRecent", "menuAllProjects",
    "menuReport", "menuCloseProject", "menuClearProject", "menuDeleteProject", "menuClose", "menuQuit", "menuAbout",
    "menuProductPage", "menuOtherProducts", "menuKeys", "original", "traceShortTerm", "traceMomentary",
    "curveShortTerm", "curveMomentary", "curveMax", "readingIntegrated", "readingTruePeak", "readingLra",
    "readingPlr", "readingShortTermMax", "readingMomentaryMax", "waveMethodTip", "scaleTip", "colourTip",
    "overServiceTp", "serviceTargetLine", "nothingToJudge", "playsAtThere", "quieterTrackIs", "verdictDown",
    "verdictAsIs", "verdictUp", "verdictNoRoom", "verdictPeaksStop", "verdictWithLimiter", "verdictNever",
    "verdictUnknown", "headlineDown", "headlineAsIs", "headlineUp", "headlineNoRoom", "headlinePeaksStop",
    "headlineWithLimiter", "headlineNever", "headlineUnknown", "noVerdictShort", "noVerdictSilent",
    "ruleWithinHeadroom", "ruleWithLimiter", "ruleNever", "ruleUnknown", "unmasteredQuiet", "unmasteredPeaks",
    "unmasteredClippedOne", "unmasteredClippedFew", "unmasteredClippedMany", "tileDown", "tileDownBy",
    "tileMayQuieter", "tileUpOnly", "tileQuieter", "tileUp", "tileUpBy", "tileAsIs", "masterIt", "listenAs",
    "listenAsAService", "listenTip", "dropFileHere", "aboutUnknown", "reportFileName", "brimvaleFinishesIt",
    "juceOk", "juceCancel", "juceYes", "juceNo", "juceCut", "juceCopy", "jucePaste", "juceDelete", "juceSelectAll",
    "juceUndo", "juceRedo", "juceHide", "juceHideOthers", "juceShowAll", "juceQuit", "juceOutput", "juceDeviceType",
    "juceOutputChannels", "juceNone", "juceNoOutputs", "juceDeviceError",
};
} // namespace

TEST (EmbeddedTables, TheShellTableIsItsFileByteForByte)
{
    const std::string file = fileBytes (I18N_SHELL_TABLE);
    // A wrong path reads as an empty string; stopping here tells that apart from a difference in
    // content.
    ASSERT_FALSE (file.empty());
    EXPECT_EQ (shellTable(), file);
    // One zero byte follows the table and is not counted in its size.
    EXPECT_EQ (tamblet::i18n::shellWords[tamblet::i18n::shellWordsSize], 0);
}

TEST (EmbeddedTables, TheShellTableHasCrlfLinesAHeaderAndEveryKeyInOrder)
{
    const std::string table = shellTable();
    ASSERT_EQ (table.substr (0, 2), "# ");
    ASSERT_EQ (table.back(), '\n');
    std::vector<std::string> keys;
    std::istringstream lines (table);
    for (std::string line; std::getline (lines, line);)
    {
        // getline splits at the line feed and leaves the carriage return, so even a blank line
        // holds one character here. A line with none would make back() undefined, hence the
        // assertion.
        ASSERT_FALSE (line.empty());
        ASSERT_EQ (line.back(), '\r') << line;
        line.pop_back();
        // A prefix of two blanks marks an entry, unless a comment sign follows. For "  ok: ..."
        // the colon is at 4, so substr (2, 2) gives "ok".
        if (line.rfind ("  ", 0) == 0 && line.rfind ("  #", 0) != 0)
            keys.push_back (line.substr (2, line.find (':') - 2));
    }
    ASSERT_FALSE (keys.empty());
    // Every entry a key of the shell, in the shell's order (each block alike).
    std::size_t next = 0;
    for (const auto& key : keys)
    {
        // The list runs through the language blocks without a break, so meeting the first shell
        // key is what marks a new block and restarts the search.
        if (key == shellKeys.front())
            next = 0;
        // Skipping ahead lets a translation leave keys out. A repeated or misplaced key runs off
        // the end: after "stopTip" the search stands at "playTip", and a later "backTip" is not
        // found.
        while (next < shellKeys.size() && shellKeys[next] != key)
            ++next;
        ASSERT_LT (next, shellKeys.size()) << key << " is not a shell key, or is out of order";
        ++next;
    }
    // English has every key.
    const auto parsed = tamblet::i18n::parseWordTable (table);
    ASSERT_EQ (parsed.count ("en"), 1u);
    std::vector<std::string> english;
    // Just the expected list is sorted below, so the comparison relies on the parsed block being
    // walked in key order.
    for (const auto& [key, text] : parsed.at ("en"))
        english.push_back (key);
    std::vector<std::string> expected = shellKeys;
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (english, expected);
}

TEST (EmbeddedTables, TheShellTableGivesTheQuotedEnglishTexts)
{
    auto& book = Phrasebook::instance();
    // Non-ASCII characters are spelled as UTF-8 bytes, so the expected texts do not depend on the
    // source file's encoding.
    const std::vector<std::pair<const char*, const char*>> texts {
        { "openNotAudio", "Not an audio file this app can read. It reads {0}." },
        { "measuringFile", "Measuring {0}\xE2\x80\xA6" },
        { "replaceTitle", "Replace the file?" },
        { "scaleDbFrom", "dB from \xE2\x88\x92{0}" },
        { "serviceTargetLine", "target {0} LUFS  \xC2\xB7  master to TP {1} dBTP" },
        { "masterIt", "Master it \xE2\x86\x97" },
        { "overServiceTp", "over {0}'s {1}" },
        { "juceDeviceError", "Error when trying to open audio device!" },
    };
    // wordsIn returns the text with its placeholders untouched; filling them is the work of
    // wordsWith, checked below.
    for (const auto& [key, text] : texts)
        EXPECT_EQ (book.wordsIn (0, key), juce::String::fromUTF8 (text)) << key;
    EXPECT_EQ (book.wordsWith ("openNotAudio", { "WAV, FLAC" }), "Not an audio file this app can read. It reads WAV, FLAC.");
}

TEST (EmbeddedTables, AnEmptyFileEmbedsAsAnEmptyTable)
{
    // C++ has no arrays of length zero, so the array for an empty file still holds its terminator
    // while the size says 0.
    EXPECT_EQ (tamblet::i18n::testing::emptyTableSize, 0u);
    EXPECT_EQ (tamblet::i18n::testing::emptyTable[0], 0);
    EXPECT_TRUE (tamblet::i18n::parseWordTable ({ reinterpret_cast<const char*> (tamblet::i18n::testing::emptyTable), 0 }).empty());
}
