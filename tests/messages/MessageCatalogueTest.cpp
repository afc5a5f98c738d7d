/*
 * Checks the compiled-in message catalogue against itself: the row and term tables, and the
 * documents that hold the wording for twelve languages. Rows and terms are found by id, while
 * documents are walked by key through NodeRef, so most tests compare the key sets of both sides to
 * find entries missing on either one. The argument tests show when a message fits its row. The
 * helpers turn a table or a term group into a set of strings, which makes these comparisons
 * independent of order.
 */
#include "core/messages/MessageCatalogue.h"
#include "core/messages/MessageIds.h"
#include "core/messages/MessageRow.h"
#include "core/messages/TermRow.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
// Node kinds as kind() returns them, written out as numbers so that the tests do not take them
// from the code they check.
constexpr std::uint8_t kindString = 0;
constexpr std::uint8_t kindInteger = 1;
constexpr std::uint8_t kindArray = 4;
constexpr std::uint8_t kindTable = 5;

// The position matters: pluralForms below and the forms given to expectLanguageTables are indexed
// in this order.
const std::vector<std::string> codes { "en", "de", "ru", "uk", "cs", "es", "fr", "it", "pl", "pt", "ro", "tr" };

// CLDR's cardinal categories per language, in the codes' order.
const std::vector<std::set<std::string>> pluralForms {
    { "one", "other" },        { "one", "other" },        { "one", "few", "many", "other" },
    { "one", "few", "many", "other" }, { "one", "few", "many", "other" }, { "one", "many", "other" },
    { "one", "many", "other" }, { "one", "many", "other" }, { "one", "few", "many", "other" },
    { "one", "many", "other" }, { "one", "few", "other" },  { "one", "other" },
};

// The expected bands are spelled out here, since the band documents are checked against this list
// and not against each other.
const std::set<std::string> bandKeys { "air", "body", "brightness", "forward", "low", "mud", "tilt" };

// Copies the keys into owned strings, so the result can be compared with sets built from the row
// tables.
std::set<std::string> keysOf (NodeRef table)
{
    std::set<std::string> keys;
    for (std::uint32_t i = 0; i < table.childCount(); ++i)
        keys.insert (std::string (table.element (i).key()));
    return keys;
}

// For a message that selects by a term, these keys are exactly the variants it must offer, one for
// each term of the group.
std::set<std::string> termKeysOf (std::string_view group)
{
    std::set<std::string> keys;
    for (const TermRow& t : termRows())
        if (t.group == group)
            keys.insert (std::string (t.key));
    return keys;
}

// argumentIndex answers -1 for an unknown name, which must be caught before the cast, or it would
// become a huge index.
const ArgDescriptor* descriptorNamed (const MessageRow& row, std::string_view name)
{
    const int i = row.argumentIndex (name);
    return i < 0 ? nullptr : &row.descriptors[static_cast<std::size_t> (i)];
}

// Every language table of a message entry: exactly the twelve codes, each a string or a table of
// strings with exactly `forms` as keys.
void expectLanguageTables (const MessageRow& row, NodeRef entry, const std::vector<std::set<std::string>>& forms)
{
    // forms is either empty, meaning one plain string per language, or has an entry for each of
    // the twelve codes, so forms[language] stays in range.
    for (std::size_t language = 0; language < codes.size(); ++language)
    {
        // Adds the language code to any failure in this pass, as the messages themselves name only
        // the row.
        SCOPED_TRACE (codes[language]);
        const NodeRef text = entry.child (codes[language]);
        if (forms.empty())
        {
            // A failed ASSERT leaves this helper only; the calling test goes on with its next row.
            ASSERT_EQ (text.kind(), kindString) << row.key;
            continue;
        }
        ASSERT_EQ (text.kind(), kindTable) << row.key;
        EXPECT_EQ (keysOf (text), forms[language]) << row.key;
        for (std::uint32_t i = 0; i < text.childCount(); ++i)
            EXPECT_EQ (text.element (i).kind(), kindString) << row.key;
    }
}
} // namespace

TEST (MessageCatalogue, TablesHoldEveryRowOnceInIdOrder)
{
    ASSERT_EQ (messageRows().size(), 254u);
    ASSERT_EQ (termRows().size(), 165u);
    std::set<std::string_view> keys;
    for (const MessageRow& row : messageRows())
    {
        EXPECT_TRUE (keys.insert (row.key).second) << row.key;
        // Compares addresses, not contents: the lookup must lead back to this very row, which
        // would fail for one of two rows with the same id.
        EXPECT_EQ (findMessageRow (row.id), &row);
        // A row has at most six arguments, and the descriptor slots behind count must be marked as
        // unused.
        EXPECT_LE (row.count, 6);
        for (std::size_t i = row.count; i < row.descriptors.size(); ++i)
            EXPECT_EQ (row.descriptors[i].kind, ArgKind::none) << row.key;
    }
    // Ids in gaps between rows, together with both ends of the 16-bit range, must give null and
    // not a neighbouring row.
    for (std::uint16_t id : { 0, 9, 10, 100, 127, 140, 179, 182, 208, 306, 459, 511, 633, 65535 })
        EXPECT_EQ (findMessageRow (id), nullptr) << id;
}

TEST (MessageCatalogue, TheCoresMessageIdsNameTheirRows)
{
    // measurementReasons is a base to which the reason number is added: plus 2 names
    // measurementStopped, plus 9 names needlesSkipped.
    const std::pair<std::uint16_t, const char*> ids[] = {
        { messageId::sessionMemory, "sessionMemory" },
        { messageId::measurementPending, "measurementPending" },
        { messageId::measurementReady, "measurementReady" },
        { messageId::measurementReasons + 2, "measurementStopped" },
        { messageId::measurementReasons + 9, "needlesSkipped" },
        { messageId::measurementCapacity, "measurementCapacity" },
        { messageId::needlesRunsTruncated, "needlesRunsTruncated" },
        { messageId::sourceClipping, "sourceClipping" },
        { messageId::analyzerStatus, "analyzerStatus" },
    };
    for (const auto& [id, key] : ids)
    {
        const MessageRow* row = findMessageRow (id);
        ASSERT_NE (row, nullptr) << id;
        EXPECT_EQ (row->key, key);
    }
}

TEST (MessageCatalogue, FindTermSkipsTheUnusedIds)
{
    EXPECT_EQ (findTerm (0), nullptr);
    EXPECT_EQ (findTerm (12), nullptr);
    EXPECT_EQ (findTerm (167), nullptr);
    const TermRow* last = findTerm (166);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->key, "limiterCutShare");
    EXPECT_EQ (last->group, "field");
    // Ids 1 to 166 with the single gap at 12 make up the 165 term rows counted above.
    for (std::uint16_t id = 1; id <= 166; ++id)
        EXPECT_EQ (findTerm (id) != nullptr, id != 12) << id;
}

TEST (MessageCatalogue, ArgumentIndexFindsTheFirstDescriptorOfAName)
{
    const MessageRow* row = findMessageRow (7);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->argumentIndex ("rate"), 0);
    EXPECT_EQ (row->argumentIndex ("limit"), 1);
    EXPECT_EQ (row->argumentIndex ("platform"), 2);
    // Names are compared with case, and a name that is not found gives -1, since 0 is a real
    // position.
    EXPECT_EQ (row->argumentIndex ("Rate"), -1);
    EXPECT_EQ (row->argumentIndex (""), -1);
    EXPECT_EQ (findMessageRow (203)->argumentIndex ("pass"), -1);
}

TEST (MessageCatalogue, ArgumentsFitByKindRangeAndTermGroup)
{
    const MessageRow& value = *findMessageRow (1);
    // Nine decimals is the most that fits; the list below goes one too far with ten.
    EXPECT_TRUE (makeMessage1 (1, numberArg (1.0, MessageUnit::bpm, 9, SignStyle::explicitSign, NumberBound::atMost)).matchesRow (value));

    MessageArg badDecimals = numberArg (1.0, MessageUnit::db, 10);
    MessageArg badUnit = numberArg (1.0, MessageUnit::db, 1);
    // Units end at 11, so 12 is the first value outside the enumeration. The sign style, bound and
    // kind below are out of range in the same way, each in an otherwise fitting argument, so that
    // one field alone causes the refusal.
    badUnit.unit = static_cast<MessageUnit> (12);
    MessageArg badSign = numberArg (1.0, MessageUnit::db, 1);
    badSign.signStyle = static_cast<SignStyle> (2);
    MessageArg badBound = numberArg (1.0, MessageUnit::db, 1);
    badBound.bound = static_cast<NumberBound> (3);
    MessageArg kindSix = numberArg (1.0, MessageUnit::db, 1);
    kindSix.kind = static_cast<ArgKind> (6);
    for (const MessageArg& a : { badDecimals, badUnit, badSign, badBound, kindSix, integerArg (1), MessageArg {} })
        EXPECT_FALSE (makeMessage1 (1, a).matchesRow (value));

    const MessageRow& rate = *findMessageRow (7);
    // Keeps the two rates fixed so that only the platform argument decides. It must be a term, the
    // term must exist, and its group must be the one the descriptor asks for.
    auto rateWith = [] (MessageArg platform) {
        return makeMessage3 (7, numberArg (768.0, MessageUnit::khz, 0), numberArg (384.0, MessageUnit::khz, 0), platform);
    };
    EXPECT_TRUE (rateWith (termArg (2)).matchesRow (rate));
    EXPECT_FALSE (rateWith (termArg (3)).matchesRow (rate));   // a field, not a platform
    EXPECT_FALSE (rateWith (termArg (12)).matchesRow (rate));  // no such term
    EXPECT_FALSE (rateWith (integerArg (2)).matchesRow (rate));

    const MessageRow& note = *findMessageRow (5);
    EXPECT_TRUE (makeMessage1 (5, noteArg (200)).matchesRow (note)); // a key past MIDI still fits; it renders absent
    // The number of arguments must be exact: none is too few for this row and two are too many,
    // even when both are notes.
    EXPECT_FALSE (makeMessage (5).matchesRow (note));
    EXPECT_FALSE (makeMessage2 (5, noteArg (60), noteArg (60)).matchesRow (note));
}

TEST (MessageCatalogue, ArgumentIsOnlyAFittingSlotInUse)
{
    const MessageRow& row = *findMessageRow (2);
    // Both arguments of row 2 are integers, so the first slot fits and the second does not.
    // argument() judges slot by slot: the wrong second one does not hide the first.
    const EngineMessage m = makeMessage2 (2, integerArg (3), termArg (2));
    ASSERT_NE (m.argument (row, 0), nullptr);
    EXPECT_EQ (m.argument (row, 0)->integer, 3);
    EXPECT_EQ (m.argument (row, 1), nullptr); // a term where an integer belongs
    EXPECT_EQ (m.argument (row, 2), nullptr);
    EXPECT_EQ (m.argument (row, -1), nullptr);
    // The row has a second argument but the message carries only one, so the slot counts as
    // unused.
    EXPECT_EQ (makeMessage1 (2, integerArg (3)).argument (row, 1), nullptr);
}

TEST (MessageCatalogue, KnowsItsTwelveLanguagesOnly)
{
    for (std::uint8_t language = 0; language < 12; ++language)
        EXPECT_TRUE (catalogueHasLanguage (language)) << int (language);
    EXPECT_FALSE (catalogueHasLanguage (12));
    EXPECT_FALSE (catalogueHasLanguage (255));
    // catalogueCodes holds the twelve languages first and the units after them, which is why a
    // unit is found at 12 plus its enumeration value.
    EXPECT_EQ (catalogueCodes[12 + static_cast<int> (MessageUnit::dbtp)], "dbtp");
    EXPECT_EQ (catalogueCodes[12 + static_cast<int> (MessageUnit::bpm)], "bpm");
    EXPECT_EQ (pluralCategoryNames[3], "few");
}

TEST (MessageCatalogue, BandWordsOnlyForTheTwelveCodes)
{
    for (const std::string& code : codes)
        EXPECT_TRUE (bandWordsDocument (code).valid) << code;
    // Codes that are too short, too long, in upper case or unknown are refused; "ua" is close to
    // the Ukrainian code "uk" but not the same. The last one has an explicit length of 2 to keep
    // its zero byte, as otherwise it would be read as "e" again.
    for (std::string_view code : { std::string_view (""), std::string_view ("e"), std::string_view ("enx"), std::string_view ("EN"),
                                   std::string_view ("xx"), std::string_view ("ua"), std::string_view ("e\0", 2) })
        EXPECT_FALSE (bandWordsDocument (code).valid) << code;
    EXPECT_EQ (bandWordsDocument ("en").child ("air").child ("name").text(), "Air");
    EXPECT_EQ (bandWordsDocument ("en").child ("mud").child ("short").text(), "Clear the mud around 300 Hz");
}

// The rendering relies on these without checking: a break would stop the program.
TEST (MessageCatalogue, MessagesDocumentHoldsEveryRowInEveryLanguage)
{
    const NodeRef root = messagesDocument();
    ASSERT_EQ (root.kind(), kindTable);
    EXPECT_EQ (keysOf (root), (std::set<std::string> { "languages", "messages", "terms" }));

    const NodeRef languages = root.child ("languages");
    ASSERT_EQ (languages.kind(), kindArray);
    std::set<std::string> listed;
    for (std::uint32_t i = 0; i < languages.childCount(); ++i)
    {
        ASSERT_EQ (languages.element (i).kind(), kindString);
        listed.insert (std::string (languages.element (i).text()));
    }
    EXPECT_EQ (listed, std::set<std::string> (codes.begin(), codes.end()));

    const NodeRef messages = root.child ("messages");
    std::set<std::string> rowKeys;
    for (const MessageRow& row : messageRows())
        rowKeys.insert (std::string (row.key));
    // Comparing whole sets finds a document entry without a row as well as a row without an entry.
    EXPECT_EQ (keysOf (messages), rowKeys);

    std::set<std::string> codeKeys (codes.begin(), codes.end());
    for (const MessageRow& row : messageRows())
    {
        const NodeRef entry = messages.child (row.key);
        ASSERT_EQ (entry.kind(), kindTable) << row.key;
        const NodeRef plural = entry.child ("plural");
        const NodeRef select = entry.child ("select");
        // An entry holds the twelve language codes and, if it has variants, one more key that
        // names the argument choosing between them.
        std::set<std::string> expectedKeys = codeKeys;
        if (plural.valid)
        {
            ASSERT_EQ (plural.kind(), kindString) << row.key;
            const ArgDescriptor* d = descriptorNamed (row, plural.text());
            ASSERT_NE (d, nullptr) << row.key;
            // A plural form depends on a quantity, so the argument it names must be an integer or
            // a number.
            EXPECT_TRUE (d->kind == ArgKind::integer || d->kind == ArgKind::number) << row.key;
            expectLanguageTables (row, entry, pluralForms);
            expectedKeys.insert ("plural");
        }
        else if (select.valid)
        {
            ASSERT_EQ (select.kind(), kindString) << row.key;
            const ArgDescriptor* d = descriptorNamed (row, select.text());
            ASSERT_NE (d, nullptr) << row.key;
            ASSERT_EQ (d->kind, ArgKind::term) << row.key;
            // Plural forms differ by language, but the variants of a select are the keys of a term
            // group, so all languages get the same set.
            expectLanguageTables (row, entry, std::vector<std::set<std::string>> (codes.size(), termKeysOf (d->group)));
            expectedKeys.insert ("select");
        }
        else
            expectLanguageTables (row, entry, {});
        EXPECT_EQ (keysOf (entry), expectedKeys) << row.key;
    }
}

TEST (MessageCatalogue, PluralAndSelectMessagesAreTheListedOnes)
{
    // Collects the kind of selector for each id, so that the comparison below fails when a message
    // gains or loses its variants, not only when a listed one changes. Row 7, for instance,
    // becomes "select platform".
    std::map<std::uint16_t, std::string> selectors;
    const NodeRef messages = messagesDocument().child ("messages");
    for (const MessageRow& row : messageRows())
    {
        const NodeRef entry = messages.child (row.key);
        if (entry.child ("plural").valid)
            selectors[row.id] = "plural";
        if (entry.child ("select").valid)
            selectors[row.id] = std::string ("select ") + std::string (entry.child ("select").text());
    }
    const std::map<std::uint16_t, std::string> expected {
        { 3, "plural" },   { 4, "plural" },   { 8, "plural" },  { 81, "plural" },  { 440, "plural" },
        { 441, "plural" }, { 7, "select platform" }, { 67, "select why" }, { 89, "select limit" },
    };
    EXPECT_EQ (selectors, expected);
    EXPECT_EQ (messages.child ("landingConverged").child ("plural").text(), "passes");
    EXPECT_EQ (messages.child ("sourceShallowMix").child ("plural").text(), "depth");
}

TEST (MessageCatalogue, EveryTermWithoutAliasHasAWordInEveryLanguage)
{
    const NodeRef terms = messagesDocument().child ("terms");
    std::set<std::string> groups;
    for (const TermRow& t : termRows())
    {
        groups.insert (std::string (t.group));
        const NodeRef entry = terms.child (t.group).child (t.key);
        if (! t.alias.empty())
        {
            EXPECT_FALSE (entry.valid) << t.key << ": an aliased term takes its band's word";
            // The alias is a band key, so the word must be found under that band's name in every
            // language.
            for (const std::string& code : codes)
                EXPECT_EQ (bandWordsDocument (code).child (t.alias).child ("name").kind(), kindString) << code << " " << t.alias;
            continue;
        }
        ASSERT_EQ (entry.kind(), kindTable) << t.group << "." << t.key;
        EXPECT_EQ (keysOf (entry), std::set<std::string> (codes.begin(), codes.end())) << t.key;
        for (const std::string& code : codes)
        {
            EXPECT_EQ (entry.child (code).kind(), kindString) << t.key << " " << code;
            EXPECT_FALSE (entry.child (code).text().empty()) << t.key << " " << code;
        }
    }
    // The groups gathered from the rows must be all the groups in the document, so no group of
    // words is left without terms.
    EXPECT_EQ (keysOf (terms), groups);
    for (const std::string& group : groups)
    {
        // The loop above starts from the rows and cannot see extra words. This one starts from the
        // document and accepts only the terms without an alias.
        std::set<std::string> unaliased;
        for (const TermRow& t : termRows())
            if (t.group == group && t.alias.empty())
                unaliased.insert (std::string (t.key));
        EXPECT_EQ (keysOf (terms.child (group)), unaliased) << group;
    }
}

TEST (MessageCatalogue, BandWordsDocumentsNameAndDescribeEveryBand)
{
    for (const std::string& code : codes)
    {
        const NodeRef words = bandWordsDocument (code);
        EXPECT_EQ (keysOf (words), bandKeys) << code;
        for (const std::string& band : bandKeys)
        {
            EXPECT_EQ (keysOf (words.child (band)), (std::set<std::string> { "name", "short" })) << code << " " << band;
            // The key check above is satisfied by an empty string, so both texts are also required
            // to have content.
            EXPECT_FALSE (words.child (band).child ("name").text().empty()) << code << " " << band;
            EXPECT_FALSE (words.child (band).child ("short").text().empty()) << code << " " << band;
        }
    }
}

TEST (MessageCatalogue, NumbersDocumentHasEverySymbolAndPattern)
{
    const NodeRef root = numbersDocument();
    EXPECT_EQ (keysOf (root), (std::set<std::string> { "numbers", "units" }));
    const NodeRef numbers = root.child ("numbers");
    EXPECT_EQ (keysOf (numbers), std::set<std::string> (codes.begin(), codes.end()));
    for (const std::string& code : codes)
    {
        const NodeRef table = numbers.child (code);
        // Each symbol must be a string in every language, while minimumGrouping below is a count
        // and so an integer.
        for (const char* key : { "decimal", "unitDecimal", "group", "minus", "plus", "atLeast", "atMost", "absent" })
            EXPECT_EQ (table.child (key).kind(), kindString) << code << " " << key;
        EXPECT_EQ (table.child ("minimumGrouping").kind(), kindInteger) << code;
        const NodeRef notes = table.child ("notes");
        ASSERT_EQ (notes.kind(), kindArray) << code;
        // One name for each of the twelve semitones of an octave.
        ASSERT_EQ (notes.childCount(), 12u) << code;
        for (std::uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ (notes.element (i).kind(), kindString) << code << " note " << i;
    }

    const NodeRef units = root.child ("units");
    std::set<std::string> unitKeys;
    // Starts at 1, so the unit with value 0 has no pattern in the document; 1 to 11 are read from
    // catalogueCodes at 13 to 23.
    for (int unit = 1; unit <= 11; ++unit)
        unitKeys.insert (std::string (catalogueCodes[static_cast<std::size_t> (12 + unit)]));
    EXPECT_EQ (keysOf (units), unitKeys);
    for (const std::string& unit : unitKeys)
    {
        EXPECT_EQ (keysOf (units.child (unit)), std::set<std::string> (codes.begin(), codes.end())) << unit;
        for (const std::string& code : codes)
        {
            const std::string_view pattern = units.child (unit).child (code).text();
            // {n} marks where the number goes, so a pattern without it would print the unit and
            // lose the value.
            EXPECT_NE (pattern.find ("{n}"), std::string_view::npos) << unit << " " << code;
        }
    }
}
