/*
 * Checks two word tables embedded as byte arrays, one for the shell and one for the desk, by
 * reading them with a small line parser that is independent of the program's own reader. Both
 * tables become maps from language code to ordered key and text pairs, held by a fixture that the
 * tests share as a class but not as an object. The tests compare the translations with the English
 * blocks, and the English with a fixed key list, a file of quoted texts, the mastering core's
 * words and the reading labels. Equal wording in a translation is accepted only if an exception
 * list names that key and language.
 */
#include "brimvale/desk/DeskWords.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/ReadingLabels.h"
#include "dorvel/i18n/Languages.h"
#include "dorvel/i18n/WordTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamblet::i18n
{
// The array is declared without a bound, so sizeof cannot give its length here; shellWordsSize has
// to travel with it.
extern const unsigned char shellWords[];
extern const std::size_t shellWordsSize;
} // namespace tamblet::i18n

namespace
{
using Entries = std::vector<std::pair<std::string, std::string>>;

/** The entries of every block of a table, in the table's order, as a plain reading of its lines
    finds them: a line "<code>:" opens a block, a line `  key: "text"` is an entry. */
std::map<std::string, Entries> blocksOf (std::string_view table)
{
    // The map sorts the blocks by language code, so the table's order survives only inside each
    // block, where the entries sit in a vector.
    std::map<std::string, Entries> blocks;
    // Points at the block now being filled, or is null while no block is open. Adding further
    // blocks does not invalidate it, because std::map never moves its elements.
    Entries* open = nullptr;
    std::size_t start = 0;
    // A last line without a newline still counts: its end becomes the table's size, start then
    // lands one past that, and the loop stops. An empty table gives an empty map.
    while (start < table.size())
    {
        std::size_t end = table.find ('\n', start);
        if (end == std::string_view::npos)
            end = table.size();
        std::string line (table.substr (start, end - start));
        start = end + 1;
        // Drops the carriage return of a CRLF line ending; otherwise the tests below for a closing
        // colon or quote would look at the wrong character.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and comments at the left margin leave the open block open, so they may stand
        // between its entries. Testing for empty first also makes line[0] and line.back() valid
        // further down.
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != ' ')
        {
            // An unindented line without a final colon closes the block, and entries after it are
            // dropped until the next header. A code that appears a second time reopens its earlier
            // block and appends to it.
            open = line.back() == ':' ? &blocks[line.substr (0, line.size() - 1)] : nullptr;
            continue;
        }
        // The first colon, space and quote end the key, so the same three characters may occur
        // again inside the text.
        const std::size_t colon = line.find (": \"");
        // The rfind with position 0 is a prefix test for an indented comment. A line that fails
        // any of these conditions is passed over silently, so a malformed entry shows up later as
        // a missing key or a differing count.
        if (open == nullptr || line.rfind ("  #", 0) == 0 || colon == std::string::npos || line.back() != '"')
            continue;
        // For the line `  ok: "OK"` the size is 10 and colon is 4: the key is 2 characters from
        // index 2, the text 10 - 4 - 4 = 2 characters from index 7. Nothing is unescaped, so the
        // text is kept exactly as the table writes it.
        open->emplace_back (line.substr (2, colon - 2), line.substr (colon + 3, line.size() - colon - 4));
    }
    return blocks;
}

std::string_view shellTable()
{
    // The length is passed explicitly, so the bytes need no terminating zero. The view refers to a
    // namespace-scope array and therefore stays valid after the return.
    return { reinterpret_cast<const char*> (tamblet::i18n::shellWords), tamblet::i18n::shellWordsSize };
}

std::string_view deskTable()
{
    return { reinterpret_cast<const char*> (tamblet::brimvale::deskWords), tamblet::brimvale::deskWordsSize };
}

// A multiset ignores order but keeps repeats: "{1} of {0}" matches "{0} of {1}", as a translation
// may reorder its words, while "{0} {0}" does not match "{0}".
std::multiset<std::string> placeholdersOf (const std::string& text)
{
    // Static, so the pattern is compiled once and not again for each text.
    static const std::regex placeholder ("\\{[0-9]+\\}");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert (it->str());
    return found;
}

bool endsWith (const std::string& text, std::string_view tail)
{
    // The size test must come first: for a text shorter than the tail the subtraction would wrap
    // round, and compare would throw for a position past the end.
    return text.size() >= tail.size() && text.compare (text.size() - tail.size(), tail.size(), tail) == 0;
}

/** The desk's keys in table order. */
const std::vector<std::string> deskKeys {
    "bitDepth", "floatDepth", "songLength", "wholeTrackTip", "playKeyTip", "pauseKeyTip", "listenMatched",
    "listenNone", "listenMatchedTip", "listenNoneTip", "listenPlatformTip", "listenQuieter", "listenLouder",
    "listenAsIs", "listenOriginalQuieter", "listenOriginalLouder", "listenOriginalAsIs", "mastersShownTip",
    "measurementsTip", "setupTip", "fitHeightsTip", "evenHeightsTip", "modesNone", "modesOne", "modesFew",
    "modesMany", "modesTip", "goTip", "goMadeTip", "stopMakingTip", "versionTip", "versionNewerTip", "zoomOutTip",
    "zoomInTip", "zoomSpanTip", "damageIs", "damageAudible", "notMade", "waitingForCore", "writingFile", "passOf",
    "starting", "targetAt", "hide", "delete", "fitPrecisely", "precise", "fitNotNeeded", "fitNotFound", "addNote",
    "showNotes", "projectNotes", "notesOf", "noNotes", "notePlaceholder", "editNote", "deleteNoteAsk", "saveNote",
    "saveNoteTip", "closeNotesTip", "noteEdited", "allBlocksHidden", "showOriginal", "delta", "deltaAgainst",
    "grLane", "grLaneOf", "laneOriginalPlays", "laneNotMade", "legendKeys", "grLegend", "traceGlue",
    "traceSaturation", "traceLimiter", "traceCutPeaks", "grSwitch", "deltaSwitch", "placeOff", "placeInBlocks",
    "placeLane", "clearProjectItem", "clearProjectTitle", "trashProjectTitle", "trashProjectMessage", "trashProject",
    "clearProjectMessage", "clearProject", "clippedTitle", "clippedMessage", "clippedMaster", "clippedRefused",
    "deleteProjectTitle", "deleteProjectMessage", "deleteProjectOnlyCopy", "deleteProject", "deleteProjectAgain", "deleteForGoodTitle",
    "deleteForGoodMessage", "deleteForGood", "notDeletedTitle", "notDeletedInside", "notDeletedTrash", "storeRefusedTitle",
    "storeDamaged", "storeNewer", "storeUnwritable", "storeNotProject", "storeFailed", "storeKeptAsFiles", "storeBusy", "storeWaitingTitle", "storeWaiting", "storeCaughtUpTitle",
    "storeCaughtUp", "storeLostTitle", "storeLost", "storeProjectRows", "keysTitle",
    "keySpace", "keyPlay", "keyBlock", "keyStep", "keyStepFive", "keyZoom", "keyHome", "keyEsc", "downloadAs",
    "formatMenu", "saveMasterTitle", "saveTitle", "cannotName", "masterNotMadeYet", "recentProjects",
    "notKeptTitle", "notKeptMessage", "notKeptButton", "recentByName", "recentByOpened", "recentByMasters",
    "openFileItem", "orDropFileHere", "todayAt", "yesterdayAt", "groupForStreaming", "groupRelease", "groupStandards",
    "groupServices", "groupOther", "autoLoudness", "upToLoudness", "more", "moreOpen", "moreNote", "measurementsTab",
    "downloadMasterTip", "copyMeasurementsTip", "copyMenuTip", "originalReport", "clickRowToRead", "log",
    "masterNumbered", "notAvailable", "beingMeasured", "beingGraded", "readingDamage", "readingDamageHelp",
    "damageGrade1", "damageGrade2", "damageGrade3", "damageGrade4", "damageGrade5", "damageChip1", "damageChip2",
    "damageChip3", "damageChip4", "damageChip5", "damageAbout", "readingIntegratedHelp", "readingTruePeakHelp",
    "readingLraHelp", "readingPlrHelp", "readingShortTermMaxHelp", "readingMomentaryMaxHelp", "readingFormat",
    "readingFormatHelp", "rowWaveMethod", "rowChannels", "rowScale", "rowColour", "rowGrScale", "rowLanesOriginal",
    "rowOnSwitch", "rowPreRoll", "rowScroll", "rowLanguage", "rowAiClients", "aiClientNotFound", "aiClientError",
    "grScaleAuto", "lanesEmpty", "lanesLastMaster", "follow", "jumpToCue", "scrollPages", "scrollSmooth",
    "preRollSeconds", "channelsTip", "grScaleTip", "lanesTip", "onSwitchTip", "preRollTip", "scrollTip",
    "languageTip", "usageTitle", "usageMessage", "usageSend", "usageDontSend", "rowUsageData", "usageDataTip",
    "columnLufsTip", "columnTruePeakTip", "columnLraTip", "deltaLift", "deltaSpread", "grGlueTip", "grSaturationTip",
    "grLimiterTip", "grCutPeaksTip", "grRegrownTip", "grRowsTip", "deltaLiftTip", "deltaSpreadTip", "readingLimiter",
    "readingTarget", "readingCeiling", "readingDevices", "readingGain", "readingShape", "readingImpact",
    "readingCurveLimiter", "readingCurveCut", "readingCurveGlue", "readingCurveSaturation", "readingCurveStop",
    "readingPumping", "stageMeasuringSource", "stageRendering", "stageDelivering", "stageMeasuringImpact",
    "stageGradingDamage", "stageGentler", "stageSettingLoudness", "gentlerKept", "percentDone", "helpCeiling",
    "helpTarget", "helpLoudnessMode", "helpPasses", "helpLargestShift", "helpSectionsCompared",
    "helpLimiterReduction", "helpLimiterActive", "helpImpactByBand", "maxModeNote", "modeManual", "failCancelled",
    "failNoTarget", "failSessionFlushes", "failSessionNotCreated", "failSourceNotMeasured", "failFloatEnvironment",
    "failRefused", "failNoSamples", "failCannotWrite", "failDiskRefused", "failCannotRead", "curveStopReached",
    "curveStopMissed", "curveStopDriveCeiling", "curveStopAtZero", "curveStopNoLever", "curveStopRenders",
    "curveStopNoPush", "curveStopFallback", "helpCurveLimiter", "helpCurveClipper", "helpCurveCut", "helpCurveGlue",
    "helpCurveSaturation", "helpCurveDrive", "helpCurveEnded", "helpCurveRenders", "pumpingCapNote",
    "helpPumpingMeasured", "helpPumpingMode", "helpPumpingCapped", "helpPumpingSaturation", "masterFileName",
    "targetAllStreaming", "targetClub", "targetLp", "targetOwn", "setupLanesTip", "masterNotDeletedTitle",
    "masterNotDeletedTrash", "asTheTarget",
};

/** Where a translation may rightly read as its English: names, units, abbreviations and the
    words a language shares with English. Any other equal text is an untranslated one. */
const std::map<std::string, std::string> sameAsEnglish {
    { "autoLoudness", "de cs es fr it pl pt ro" }, { "damageChip4", "es fr" }, { "damageChip5", "es fr" },
    { "damageGrade5", "es" }, { "delta", "de cs es fr it pl pt ro tr" }, { "formatMenu", "de fr pl ro" },
    { "grLane", "de ru uk cs es fr it pl pt ro tr" }, { "grLegend", "de ru uk cs es it pl pt ro tr" },
    { "grScaleAuto", "de cs es fr it pl pt ro" }, { "groupServices", "fr" },
    { "masterNumbered", "de cs fr it pl pt ro tr" }, { "modeManual", "es pt ro" }, { "modesFew", "fr" },
    { "modesMany", "fr" }, { "modesNone", "fr" }, { "notesOf", "fr" }, { "percentDone", "de ru uk cs es fr it pt ro" },
    { "readingFormat", "de fr pl ro" }, { "readingImpact", "de fr ro" }, { "readingLimiter", "de cs pl" },
    { "recentByMasters", "fr pt" }, { "recentByName", "de" }, { "rowPreRoll", "it ro" }, { "scrollPages", "fr" },
    { "stageRendering", "it" }, { "targetClub", "de es fr it pt ro" }, { "targetLp", "de cs" }, { "traceGlue", "fr" },
    { "traceLimiter", "cs pl" }, { "traceSaturation", "fr" }, { "curveMax", "fr it" }, { "juceNo", "es it" },
    { "juceOk", "de ru uk cs fr it pl pt ro" }, { "menuFile", "it" }, { "mono", "de cs es fr it pl pt ro tr" },
    { "ok", "de ru uk cs fr it pl pt ro" }, { "original", "de es fr pt ro" }, { "pauseTip", "de fr" },
    { "readingLra", "de ru uk cs es fr it pl pt ro tr" }, { "readingPlr", "de ru uk cs es fr it pl pt ro tr" },
    { "reportFileName", "it" }, { "stereo", "de cs it pl ro tr" }, { "stopTip", "it" },
};

// GoogleTest builds a new fixture object for each test, so both tables are parsed afresh and no
// test sees another's changes.
class DeskWords : public ::testing::Test
{
protected:
    std::map<std::string, Entries> shell = blocksOf (shellTable());
    std::map<std::string, Entries> desk = blocksOf (deskTable());

    /** English of both tables, key to text. */
    std::map<std::string, std::string> english() const
    {
        // A key present in both tables ends up here once, with the desk's text replacing the
        // shell's. The test of the total relies on that loss.
        std::map<std::string, std::string> texts;
        for (const auto* table : { &shell, &desk })
            for (const auto& [key, text] : table->at ("en"))
                texts[key] = text;
        return texts;
    }
};
} // namespace

// Both tables speak the twelve languages with every key, in the English block's order: 152 keys
// of the shell and 306 of the desk, none in both; and the program's own reader finds the same.
TEST_F (DeskWords, EveryLanguageHasEveryKeyOnce)
{
    ASSERT_EQ (shell.size(), 12u);
    ASSERT_EQ (desk.size(), 12u);
    std::vector<std::string> deskOrder;
    for (const auto& entry : desk.at ("en"))
        deskOrder.push_back (entry.first);
    // Comparing vectors checks spelling, order and number together, so adding, renaming or moving
    // a desk key means changing deskKeys too.
    EXPECT_EQ (deskOrder, deskKeys);
    EXPECT_EQ (shell.at ("en").size(), 152u);
    // One shared key would leave 457 entries instead of 458. A key repeated within one English
    // block lowers the total in the same way.
    EXPECT_EQ (english().size(), 152u + 306u) << "a key lives in both tables";

    for (const auto& language : tamblet::i18n::languages())
    {
        const std::string code (language.code);
        // The pairs hold pointers to the parsed maps, which avoids copying them, next to the raw
        // bytes each was parsed from.
        for (const auto& [table, text] : { std::pair { &shell, shellTable() }, std::pair { &desk, deskTable() } })
        {
            ASSERT_TRUE (table->contains (code)) << code;
            const Entries& block = table->at (code);
            const Entries& englishBlock = table->at ("en");
            // Has to be an assertion that ends the test, since the loop below indexes both blocks
            // with the same i.
            ASSERT_EQ (block.size(), englishBlock.size()) << code;
            // Plain auto takes a copy, so read does not depend on the lifetime of what
            // parseWordTable returns.
            const auto read = tamblet::i18n::parseWordTable (text).at (code);
            EXPECT_EQ (read.size(), block.size()) << code;
            for (std::size_t i = 0; i < block.size(); ++i)
            {
                // Comparing position by position demands the same order as in English as well as
                // the same keys.
                EXPECT_EQ (block[i].first, englishBlock[i].first) << code;
                EXPECT_FALSE (block[i].second.empty()) << code << " " << block[i].first;
                // Ties the two parsers together: the program's reader must find the same text
                // under this key as the plain reading above.
                EXPECT_EQ (read.at (block[i].first), block[i].second) << code << " " << block[i].first;
            }
        }
    }
}

// Every language fills the same placeholders as English, and every counted text has its three
// forms.
TEST_F (DeskWords, TranslationsKeepThePlaceholdersAndTheCountedForms)
{
    for (const auto* table : { &shell, &desk })
    {
        const Entries& englishBlock = table->at ("en");
        // The index stops at the shorter block, because this test also runs when the one that
        // checks equal lengths has failed.
        for (const auto& [code, block] : *table)
            for (std::size_t i = 0; i < block.size() && i < englishBlock.size(); ++i)
                EXPECT_EQ (placeholdersOf (block[i].second), placeholdersOf (englishBlock[i].second)) << code << " " << block[i].first;
    }
    const auto texts = english();
    int counted = 0;
    for (const auto& [key, text] : texts)
        for (const std::string_view form : { "Few", "Many" })
            if (endsWith (key, form))
            {
                // For "modesFew" the stem is the first 8 - 3 = 5 characters, "modes", which then
                // needs modesOne, modesFew and modesMany.
                const std::string stem = key.substr (0, key.size() - form.size());
                EXPECT_TRUE (texts.contains (stem + "One") && texts.contains (stem + "Few") && texts.contains (stem + "Many")) << key;
                ++counted;
            }
    // A complete stem adds two to the count, one for Few and one for Many, so four stands for two
    // complete stems. The minimum keeps the loop from passing because it matched nothing.
    EXPECT_GE (counted, 4);
}

// The fixed English texts are the program's own, byte for byte: those its screens quote, the
// mastering core's words and the readings' labels.
TEST_F (DeskWords, TheEnglishIsTheProgramsOwn)
{
    const auto texts = english();
    std::ifstream quoted (DESK_QUOTED_ENGLISH);
    // Stops here if the file named by the build's macro cannot be opened; the loop below would
    // otherwise just read no lines.
    ASSERT_TRUE (quoted.good());
    int lines = 0;
    for (std::string line; std::getline (quoted, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        // Each line is a key, a tab and the text. Splitting at the first tab leaves any later tab
        // in the text.
        const std::size_t tab = line.find ('\t');
        ASSERT_NE (tab, std::string::npos) << line;
        const std::string key = line.substr (0, tab);
        // Checked before the lookup, so an unknown key is reported by name and does not surface as
        // an exception from at().
        ASSERT_TRUE (texts.contains (key)) << key;
        EXPECT_EQ (texts.at (key), line.substr (tab + 1)) << key;
        ++lines;
    }
    // Guards against a quoted file that was cut short, which would pass the comparisons with fewer
    // lines.
    EXPECT_GT (lines, 300);
    EXPECT_EQ (texts.at ("openNotAudio"), "Not an audio file this app can read. It reads {0}.");
    EXPECT_EQ (texts.at ("measuringFile"), "Measuring {0}…");
    EXPECT_EQ (texts.at ("replaceTitle"), "Replace the file?");

    int core = 0;
    // Keys for which englishText gives an empty view are skipped, not failed.
    for (const auto& [key, text] : texts)
        if (const std::string_view words = vantrel::session::englishText (key); ! words.empty())
        {
            EXPECT_EQ (text, words) << key;
            ++core;
        }
    // The exact count covers those skipped keys: if a core key were renamed in the table, its
    // lookup could come back empty and only this number would show it.
    EXPECT_EQ (core, 43);

    std::set<std::string> labels;
    for (int index = 1; index <= 21; ++index)
        labels.insert (std::string (vantrel::session::readingLabel (index)));
    // The labels are matched by text, not by key, and as sets, so two keys with the same wording
    // count once. A reading text without a label fails, and so does a label without a reading
    // text. The Help filter takes readingDamage and leaves out readingDamageHelp.
    std::set<std::string> readingTexts;
    for (const auto& [key, text] : texts)
        if (key.rfind ("reading", 0) == 0 && ! endsWith (key, "Help"))
            readingTexts.insert (text);
    EXPECT_EQ (readingTexts, labels);
}

// A translation reads as its English only where the language rightly says the same.
TEST_F (DeskWords, NoTextIsLeftUntranslated)
{
    for (const auto* table : { &shell, &desk })
    {
        const Entries& englishBlock = table->at ("en");
        for (const auto& [code, block] : *table)
        {
            if (code == "en")
                continue;
            for (std::size_t i = 0; i < block.size() && i < englishBlock.size(); ++i)
            {
                // A text that differs passes before the exception list is consulted, so an entry
                // there permits equal wording but does not require it.
                if (block[i].second != englishBlock[i].second)
                    continue;
                const auto allowed = sameAsEnglish.find (block[i].first);
                // The spaces around both strings make this a match of whole codes, including the
                // first and last in the list: " tr " is found in " de cs es fr it pl pt ro tr ".
                // The test against end() comes first because allowed may not be dereferenced
                // otherwise.
                const bool listed = allowed != sameAsEnglish.end() && (" " + allowed->second + " ").find (" " + code + " ") != std::string::npos;
                EXPECT_TRUE (listed) << code << " " << block[i].first << ": \"" << block[i].second << "\"";
            }
        }
    }
}
