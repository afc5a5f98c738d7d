/*
 * Checks the renderer from whole messages down to the single writer calls for integers, notes and
 * terms. Expected texts are either spelled out or read from the catalogue document, and the sample
 * helpers build a fitting message from any row's descriptors, so the sweeping tests follow the
 * catalogue as it grows. Besides the normal texts, the tests fix the order of the fallbacks: an id
 * without a row gives its number, arguments that do not fit give an empty text, and only then does
 * an unknown language give the key.
 */
#include "core/messages/MessageCatalogue.h"
#include "core/messages/MessageWriter.h"
#include "core/messages/PluralCategory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
// The values are the language indices passed to the renderer, so their order must match
// catalogueCodes; 12 is the first index past the end.
enum Language : std::uint8_t
{
    en, de, ru, uk, cs, es, fr, it, pl, pt, ro, tr
};

// The characters of the numbers document, as UTF-8 bytes.
const std::string nbsp = "\xC2\xA0";         // U+00A0
const std::string nnbsp = "\xE2\x80\xAF";    // U+202F
const std::string minus = "\xE2\x88\x92";    // U+2212
const std::string atMost = "\xE2\x89\xA4";   // U+2264
const std::string atLeast = "\xE2\x89\xA5";  // U+2265
const std::string absent = "\xE2\x80\x94";   // U+2014
const std::string sharp = "\xE2\x99\xAF";    // U+266F

constexpr double quietNan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// What a writer call appends, by the same two passes as renderMessage.
std::string written (const std::function<void (MessageWriter&)>& write)
{
    // The default writer only counts, and its length sizes the string that the second writer
    // fills. The callback therefore runs twice and must produce the same text both times; the
    // check on the lengths catches a difference, which would leave NUL bytes at the end or cut the
    // text short.
    MessageWriter counting;
    write (counting);
    std::string text (counting.length, '\0');
    MessageWriter writing { text.data(), text.size(), 0 };
    write (writing);
    EXPECT_EQ (writing.length, text.size());
    return text;
}

std::string valueText (const MessageArg& number, std::uint8_t language)
{
    // Message 1 shows its one number and nothing else, so its rendering is the number's own text.
    return renderMessage (makeMessage1 (1, number), language);
}

std::string replaced (std::string text, const std::string& placeholder, const std::string& by)
{
    // The search resumes after the inserted text, so the loop ends even if that text contains the
    // placeholder.
    for (std::size_t at = text.find (placeholder); at != std::string::npos; at = text.find (placeholder, at + by.size()))
        text.replace (at, placeholder.size(), by);
    return text;
}

// Reads the raw form from the catalogue with its placeholders still in place, so the expected text
// does not depend on the renderer's own choice of plural.
std::string pluralForm (std::string_view key, std::uint8_t language, std::string_view category)
{
    return std::string (messagesDocument().child ("messages").child (key).child (catalogueCodes[language]).child (category).text());
}

// An argument that fits the descriptor: a term argument takes the group's first term.
MessageArg sampleArgument (const ArgDescriptor& d)
{
    switch (d.kind)
    {
        case ArgKind::number: return numberArg (-12.5, MessageUnit::lufs, 1);
        case ArgKind::integer: return integerArg (2);
        case ArgKind::note: return noteArg (45);
        case ArgKind::term:
            // Term arguments are checked by group as well as by kind, so the id has to come from
            // the descriptor's own group. If the group has no term, control leaves the switch and
            // the empty argument is returned.
            for (const TermRow& t : termRows())
                if (t.group == d.group)
                    return termArg (t.id);
            break;
        default: break;
    }
    return {};
}

EngineMessage sampleMessage (const MessageRow& row)
{
    EngineMessage m = makeMessage (row.id);
    for (std::size_t i = 0; i < row.count; ++i)
        m.arguments[i] = sampleArgument (row.descriptors[i]);
    // The arguments are written straight into the array, so the count has to be set by hand; a
    // message whose count differs from its row renders as nothing.
    m.count = row.count;
    return m;
}
} // namespace

TEST (RenderMessage, ProgressLabelInEnglish)
{
    EXPECT_EQ (renderMessage (makeMessage (203), en), "The master is ready.");
    EXPECT_EQ (renderMessage (makeMessage (200), en), "The first measurement is complete.");
}

TEST (RenderMessage, AnIdWithoutARowIsHashAndTheId)
{
    EXPECT_EQ (renderMessage (makeMessage (9), en), "#9");
    EXPECT_EQ (renderMessage (makeMessage (0), fr), "#0");
    EXPECT_EQ (renderMessage (makeMessage1 (12345, integerArg (1)), es), "#12345"); // no grouping
    // The missing row is noticed before the language matters, so index 12 gives the same form as a
    // known language.
    EXPECT_EQ (renderMessage (makeMessage (65535), 12), "#65535");
}

TEST (RenderMessage, ALanguagePastTheTwelveGivesTheKey)
{
    for (const MessageRow& row : messageRows())
    {
        EXPECT_EQ (renderMessage (sampleMessage (row), 12), row.key);
        EXPECT_EQ (renderMessage (sampleMessage (row), 255), row.key);
    }
}

TEST (RenderMessage, ArgumentsThatDoNotFitGiveNothing)
{
    EXPECT_EQ (renderMessage (makeMessage1 (2, integerArg (3)), en), "");             // one short
    EXPECT_EQ (renderMessage (makeMessage2 (2, integerArg (3), termArg (2)), en), ""); // a term for an integer
    EXPECT_EQ (renderMessage (makeMessage1 (203, integerArg (3)), en), "");           // one too many
    // Kind and count fit here; it is the ten decimals that are refused.
    EXPECT_EQ (renderMessage (makeMessage1 (1, numberArg (1.0, MessageUnit::db, 10)), en), "");
    // The arguments are checked before the language: index 12 would give the key for a message
    // that fits, but this one is an argument short and stays empty.
    EXPECT_EQ (renderMessage (makeMessage1 (2, integerArg (3)), 12), "");
}

TEST (RenderMessage, SelectPicksThePlatformsText)
{
    // The third argument is not printed; it selects the text. Term 2 picks the sentence about the
    // engine and term 1 the one about the tool, with the same two rates in both.
    auto rate = [] (std::uint16_t platform) {
        return makeMessage3 (7, numberArg (768.0, MessageUnit::khz, 0), numberArg (384.0, MessageUnit::khz, 0), termArg (platform));
    };
    EXPECT_EQ (renderMessage (rate (2), en),
               "This file is 768" + nbsp + "kHz. The engine takes nothing above 384" + nbsp + "kHz.");
    EXPECT_EQ (renderMessage (rate (1), en), "This file is 768" + nbsp + "kHz. The tool opens files up to 384" + nbsp + "kHz.");
    EXPECT_EQ (renderMessage (rate (3), en), ""); // a field term where a platform belongs
}

// The sign is decided after rounding: -0.04 at one decimal becomes 0.0 and loses its minus, and
// 0.04 gets no plus even with explicitSign. A bound comes first, then the sign, the digits and the
// unit. A number that is not finite loses its sign, bound and unit together.
TEST (RenderMessage, NumbersFollowTheLanguagesSymbols)
{
    struct Case
    {
        MessageArg number;
        std::uint8_t language;
        std::string text;
    };
    // Grouping depends on the language and the length: Spanish leaves 1234 whole but splits 12345,
    // while German already splits 1234. French puts a narrow space where the others shown have a
    // normal no-break space. Turkish sets the percent sign before the digits but after the minus,
    // so -5 percent reads minus, percent sign, 5. The decimal mark stays a point, in Spanish and
    // Turkish too.
    const Case cases[] = {
        { numberArg (1234.5, MessageUnit::db, 1, SignStyle::explicitSign), en, "+1,234.5" + nbsp + "dB" },
        { numberArg (1234.5, MessageUnit::db, 1, SignStyle::explicitSign), es, "+1234.5" + nbsp + "dB" },
        { numberArg (-0.04, MessageUnit::none, 1), en, "0.0" },
        { numberArg (0.04, MessageUnit::none, 1, SignStyle::explicitSign), en, "0.0" },
        { numberArg (0.0, MessageUnit::db, 0, SignStyle::explicitSign), en, "0" + nbsp + "dB" },
        { numberArg (-0.0, MessageUnit::none, 0), en, "0" },
        { numberArg (-3.0, MessageUnit::dbtp, 0, SignStyle::plain, NumberBound::atMost), en,
          atMost + nbsp + minus + "3" + nbsp + "dBTP" },
        { numberArg (-3.0, MessageUnit::dbtp, 0, SignStyle::plain, NumberBound::atMost), fr,
          atMost + nnbsp + minus + "3" + nnbsp + "dBTP" },
        { numberArg (8.0, MessageUnit::lu, 0, SignStyle::explicitSign, NumberBound::atLeast), de,
          atLeast + nbsp + "+8" + nbsp + "LU" },
        { numberArg (-3.25, MessageUnit::db, 1), en, minus + "3.3" + nbsp + "dB" },
        { numberArg (quietNan, MessageUnit::db, 1, SignStyle::explicitSign, NumberBound::atLeast), en, absent },
        { numberArg (-infinity, MessageUnit::lufs, 1), ru, absent },
        { numberArg (44100.0, MessageUnit::hz, 0), en, "44,100" + nbsp + "Hz" },
        { numberArg (999.0, MessageUnit::none, 0), en, "999" },
        { numberArg (1234.0, MessageUnit::none, 0), de, "1" + nbsp + "234" },
        { numberArg (1234.0, MessageUnit::none, 0), fr, "1" + nnbsp + "234" },
        { numberArg (1234.0, MessageUnit::none, 0), it, "1234" },
        { numberArg (12345.0, MessageUnit::none, 0), es, "12" + nbsp + "345" },
        { numberArg (1234567.891, MessageUnit::none, 2), en, "1,234,567.89" },
        { numberArg (-1234567.0, MessageUnit::none, 0), pl, minus + "1" + nbsp + "234" + nbsp + "567" },
        { numberArg (12.0, MessageUnit::percent, 0), en, "12%" },
        { numberArg (12.0, MessageUnit::percent, 0), de, "12" + nbsp + "%" },
        { numberArg (12.0, MessageUnit::percent, 0), fr, "12" + nnbsp + "%" },
        { numberArg (-5.0, MessageUnit::percent, 0), tr, minus + "%5" },
        { numberArg (20.0, MessageUnit::ms, 0), tr, "20" + nbsp + "msn" },
        { numberArg (2.5, MessageUnit::s, 1), tr, "2.5" + nbsp + "sn" },
        { numberArg (120.0, MessageUnit::bpm, 0), fr, "120" + nnbsp + "BPM" },
        { numberArg (-14.04, MessageUnit::lufs, 1), uk, minus + "14.0" + nbsp + "LUFS" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (valueText (c.number, c.language), c.text) << c.number.number << " in " << catalogueCodes[c.language];
}

TEST (RenderMessage, AHugeNumberShowsAllItsDigits)
{
    // The result is 1 and a hundred groups of three zeros, then nine decimals: 411 bytes, so no
    // small fixed buffer would hold it. The double nearest to 1e300 is not exactly that power of
    // ten, so the zeros also show that the shortest decimal digits are padded out, not the exact
    // binary value printed.
    std::string grouped = "1";
    for (int i = 0; i < 100; ++i)
        grouped += ",000";
    EXPECT_EQ (valueText (exactNumberArg (MessageUnit::none, 1e300), en), grouped + ".000000000");
}

TEST (RenderMessage, ANonFiniteNumberIsAbsentAndTheRestRenders)
{
    const std::string text = renderMessage (makeMessage1 (414, numberArg (quietNan, MessageUnit::lufs, 1)), en);
    EXPECT_NE (text.find (absent), std::string::npos) << text;
    // The absent sign stands for the number and its unit together, so the unit must not be left
    // behind in the sentence.
    EXPECT_EQ (text.find ("LUFS"), std::string::npos) << text;
    // This is the row's key; getting it would mean that the whole message had fallen back because
    // of one value.
    EXPECT_NE (text, "sourceQuiet");
}

TEST (MessageWriter, IntegersTakeTheMinusAndGroupingButNoPlus)
{
    EXPECT_EQ (written ([] (MessageWriter& w) { w.writeInteger (-1234567, en); }), minus + "1,234,567");
    // The smallest int64 has no positive counterpart, so negating it as a signed value would
    // overflow; the magnitude has to be formed as an unsigned number.
    EXPECT_EQ (written ([] (MessageWriter& w) { w.writeInteger (std::numeric_limits<std::int64_t>::min(), en); }),
               minus + "9,223,372,036,854,775,808");
    EXPECT_EQ (written ([] (MessageWriter& w) { w.writeInteger (1234, es); }), "1234");
    EXPECT_EQ (written ([] (MessageWriter& w) { w.writeInteger (12345, es); }), "12" + nbsp + "345");
    EXPECT_EQ (written ([] (MessageWriter& w) { w.writeInteger (0, en); }), "0");
    // An index past the languages still writes the digits; only words need a catalogue entry.
    EXPECT_EQ (written ([] (MessageWriter& w) { w.writeInteger (7, 12); }), "7");
}

TEST (MessageWriter, NotesAreNameAndOctave)
{
    struct Case
    {
        std::uint64_t key;
        std::uint8_t language;
        std::string text;
    };
    // The octave is the key divided by 12, less 1, and the remainder picks the name: 69 is 5 times
    // 12 plus 9, which gives A in octave 4, and 0 gives octave minus 1. Names vary by language, so
    // 71 is B4 in English but H4 in German, Czech and Polish. Keys above 127 are absent; the
    // largest 64-bit value makes sure that the range is checked before any narrowing.
    const Case cases[] = {
        { 60, en, "C4" },     { 69, en, "A4" },         { 0, en, "C" + minus + "1" }, { 11, en, "B" + minus + "1" },
        { 127, en, "G9" },    { 61, en, "C" + sharp + "4" }, { 71, en, "B4" },         { 71, de, "H4" },
        { 71, cs, "H4" },     { 71, pl, "H4" },         { 70, de, "Ais4" },           { 60, it, "Do4" },
        { 60, ro, "Do4" },    { 67, it, "Sol4" },       { 128, en, absent },          { 1000, fr, absent },
        { std::numeric_limits<std::uint64_t>::max(), en, absent },
    };
    // The language is cast for the failure text because a uint8_t would be streamed as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ (written ([&c] (MessageWriter& w) { w.writeNote (c.key, c.language); }), c.text)
            << c.key << " in " << int (c.language);
    EXPECT_NE (renderMessage (makeMessage1 (5, noteArg (60)), en).find ("C4"), std::string::npos);
}

TEST (MessageWriter, TermsAreWordsOrBandNames)
{
    auto term = [] (std::uint16_t id, std::uint8_t language) {
        // The result of findTerm is dereferenced without a check, so only ids that have a term row
        // may be passed to this lambda.
        return written ([=] (MessageWriter& w) { w.writeTerm (*findTerm (id), language); });
    };
    EXPECT_EQ (term (138, en), "Air");      // bandsAir, by its alias
    EXPECT_EQ (term (13, en), "Tilt");      // tiltDb
    EXPECT_EQ (term (40, en), "Tilt");      // the tilt device
    EXPECT_EQ (term (3, en), "Loudness");
    EXPECT_EQ (term (129, en), "the limiter's gain-reduction limit");
    // Without a known language a term falls back to its group and key joined by a point, as a
    // message falls back to its key.
    EXPECT_EQ (term (3, 12), "field.targetLufs");
    EXPECT_EQ (term (138, 12), "field.bandsAir");
    // The word is taken from the catalogue, so rewording this term does not break the test; only
    // the rest of the sentence is fixed here.
    const std::string_view waveform = messagesDocument().child ("terms").child ("analyzer").child ("waveform").child ("en").text();
    EXPECT_EQ (renderMessage (makeMessage2 (413, termArg (33), termArg (26)), en), std::string (waveform) + ": measurement ready.");
}

TEST (MessageWriter, CountsAllButWritesOnlyWithinItsBuffer)
{
    char buffer[8];
    std::memset (buffer, '#', sizeof buffer);
    // The writer is told of 5 bytes although the buffer has 8, so the last three act as a guard.
    // The length still runs on to the full 20 characters, which is what lets a counting pass size
    // the buffer for a second one.
    MessageWriter w { buffer, 5, 0 };
    w.write (makeMessage (203), en);
    EXPECT_EQ (w.length, std::string ("The master is ready.").size());
    EXPECT_EQ (std::string (buffer + 5, 3), "###");
}

TEST (RenderMessage, PluralsPickTheFormOfTheShownCount)
{
    struct Case
    {
        std::int64_t count;
        std::uint8_t language;
        const char* category; // CLDR's category of the count in the language
    };
    // The cases sit where the rules part. In Russian 21 and 101 take "one" because they end in 1,
    // but 11 and 111 take "many"; in Polish only 1 itself is "one", so 21 is "many". In both
    // languages 22 is "few" and 12 is "many".
    const Case cases[] = {
        { 1, en, "one" },   { 2, en, "other" }, { 0, en, "other" },  { 21, en, "other" },
        { 1, ru, "one" },   { 21, ru, "one" },  { 101, ru, "one" },  { 2, ru, "few" },   { 22, ru, "few" },
        { 5, ru, "many" },  { 11, ru, "many" }, { 12, ru, "many" },  { 111, ru, "many" },
        { 1, pl, "one" },   { 2, pl, "few" },   { 22, pl, "few" },   { 12, pl, "many" }, { 21, pl, "many" },
        { 25, pl, "many" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.count << " in " << catalogueCodes[c.language]);
        // to_string does not group digits, so this matches the renderer only while the counts stay
        // below 1000.
        const std::string n = std::to_string (c.count);
        EXPECT_EQ (renderMessage (makeMessage1 (3, integerArg (c.count)), c.language),
                   replaced (pluralForm ("landingConverged", c.language, c.category), "{passes}", n));
        // Message 441 carries two integers and its plural follows the second, the depth. The first
        // is fixed at 16, so choosing by the wrong argument would show: for a depth of 1 in
        // English it would give "other" instead of "one".
        const std::string shallow = replaced (pluralForm ("sourceShallowMix", c.language, c.category), "{depth}", n);
        EXPECT_EQ (renderMessage (makeMessage2 (441, integerArg (16), integerArg (c.count)), c.language),
                   replaced (shallow, "{bits}", "16"));
    }
    EXPECT_EQ (renderMessage (makeMessage1 (3, integerArg (1)), en), "landing: converged after 1 pass");
    EXPECT_EQ (renderMessage (makeMessage1 (3, integerArg (2)), en), "landing: converged after 2 passes");
}

TEST (RenderMessage, EveryRowRendersInEveryLanguage)
{
    for (const MessageRow& row : messageRows())
    {
        std::vector<EngineMessage> messages { sampleMessage (row) };
        // Each term of a select argument's group chooses a text of its own.
        for (std::size_t i = 0; i < row.count; ++i)
            if (row.descriptors[i].kind == ArgKind::term)
                for (const TermRow& t : termRows())
                    if (t.group == row.descriptors[i].group)
                    {
                        // One argument varies at a time while the others keep their sample values,
                        // so the number of messages grows with the sum of the group sizes, not
                        // their product. The group's first term repeats the sample message, which
                        // does no harm.
                        EngineMessage m = sampleMessage (row);
                        m.arguments[i] = termArg (t.id);
                        messages.push_back (m);
                    }
        for (std::uint8_t language = 0; language < catalogueLanguageCount; ++language)
            for (const EngineMessage& m : messages)
            {
                const std::string text = renderMessage (m, language);
                // An empty text would mean that the sample arguments were refused, and the key
                // that the language had no text for this row.
                EXPECT_FALSE (text.empty()) << row.key << " in " << catalogueCodes[language];
                EXPECT_NE (text, row.key) << catalogueCodes[language];
                // Every placeholder of a built-in text names an argument of its row.
                EXPECT_EQ (text.find_first_of ("{}"), std::string::npos) << row.key << " in " << catalogueCodes[language] << ": " << text;
            }
    }
}
