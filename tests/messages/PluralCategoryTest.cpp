/*
 * Checks which plural category a number takes in each of twelve languages. The category depends on
 * the digits as shown, so the main table passes integer and fraction as text, and a separate sweep
 * confirms which categories each language can yield. The last tests go through message arguments,
 * where the unit, the decimals and the kind of argument decide what digits there are. Language
 * bytes tie the tests together: they select the rule and index the table of expected sets.
 */
#include "core/messages/PluralCategory.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

using namespace vantrel::session;

namespace
{
// The order is the language byte that pluralCategory expects, and it also indexes the expected
// sets further down. Moving an entry would pair a language with another one's rule.
enum Language : std::uint8_t
{
    en, de, ru, uk, cs, es, fr, it, pl, pt, ro, tr
};

constexpr auto one = PluralCategory::one;
constexpr auto few = PluralCategory::few;
constexpr auto many = PluralCategory::many;
constexpr auto other = PluralCategory::other;

struct Case
{
    std::uint8_t language;
    // Digits are kept as text because trailing zeros count: "1" and "1.0" are the same number but
    // can take different categories.
    const char* integer;
    const char* fraction;
    PluralCategory category;
};
} // namespace

// The cases are CLDR's cardinal examples for each rule (unicode.org, plurals.xml), as a number
// shows with its decimals.
TEST (PluralCategory, FollowsTheCldrCardinalRules)
{
    // Rows sit next to their exceptions. In English 1 is one but 1.0 is other. In Russian 21 is
    // one and 22 few, yet 11 and 12 are many. In Polish 21 is many, since there one belongs to 1
    // itself. In Czech a fraction gives many, and in Romanian 119 is few while 100 is other.
    const Case cases[] = {
        { en, "1", "", one },        { en, "1", "0", other },     { en, "0", "", other },     { en, "2", "", other },
        { de, "1", "", one },        { de, "21", "", other },
        { fr, "0", "", one },        { fr, "1", "", one },        { fr, "1", "5", one },      { fr, "1000000", "", many },
        { fr, "2", "", other },      { fr, "1000000", "0", other }, { fr, "2000001", "", other },
        { pt, "0", "5", one },       { pt, "3000000", "", many },
        { ru, "1", "", one },        { ru, "21", "", one },       { ru, "101", "", one },     { ru, "2", "", few },
        { ru, "22", "", few },       { ru, "5", "", many },       { ru, "11", "", many },     { ru, "12", "", many },
        { ru, "111", "", many },     { ru, "0", "", many },       { ru, "1", "5", other },    { ru, "1", "0", other },
        { uk, "31", "", one },       { uk, "114", "", many },     { uk, "104", "", few },
        { pl, "1", "", one },        { pl, "22", "", few },       { pl, "12", "", many },     { pl, "25", "", many },
        { pl, "21", "", many },      { pl, "1", "5", other },
        { cs, "1", "", one },        { cs, "3", "", few },        { cs, "1", "5", many },     { cs, "5", "", other },
        { cs, "22", "", other },     { cs, "0", "", other },
        { ro, "1", "", one },        { ro, "1", "5", few },       { ro, "0", "", few },       { ro, "119", "", few },
        { ro, "101", "", few },      { ro, "100", "", other },    { ro, "20", "", other },    { ro, "1", "0", few },
        { es, "1", "", one },        { es, "1", "0", one },       { es, "2000000", "", many }, { es, "0", "", other },
        { es, "1000001", "", other },
        { it, "1", "", one },        { it, "1", "0", other },     { it, "1000000", "", many },
        { tr, "1", "", one },        { tr, "1", "00", one },      { tr, "2", "", other },
    };
    for (const Case& c : cases)
        EXPECT_EQ (pluralCategory (c.language, c.integer, c.fraction), c.category)
            << "language " << int (c.language) << ": " << c.integer << "." << c.fraction;
}

TEST (PluralCategory, LanguagesPastTheTwelveHaveOnlyOther)
{
    // 12 is the first byte after the last language. The number is 1, which is one in all twelve
    // languages, so other can come only from the unknown byte.
    for (int language : { 12, 200, 255 })
        EXPECT_EQ (pluralCategory (static_cast<std::uint8_t> (language), "1", ""), other);
}

// The categories each rule can yield: the forms every plural text of the language must have.
TEST (PluralCategory, EachRuleYieldsExactlyItsLanguagesCategories)
{
    // One set for each language, in the order of the enum above. A missing category and an extra
    // one both fail the comparison.
    const std::set<PluralCategory> expected[] = {
        { one, other }, { one, other }, { one, few, many, other }, { one, few, many, other },
        { one, few, many, other }, { one, many, other }, { one, many, other }, { one, many, other },
        { one, few, many, other }, { one, many, other }, { one, few, other }, { one, other },
    };
    for (std::uint8_t language = 0; language < 12; ++language)
    {
        std::set<PluralCategory> seen;
        // Whole numbers up to 300 pass through every pair of last digits. The fractions are needed
        // as well: Russian and Polish reach other, and Czech reaches many, through them.
        for (int n = 0; n <= 300; ++n)
            for (const char* fraction : { "", "0", "5" })
                seen.insert (pluralCategory (language, std::to_string (n), fraction));
        // Spanish, French, Italian and Portuguese yield many for whole millions, which the sweep
        // to 300 does not reach.
        seen.insert (pluralCategory (language, "1000000", ""));
        EXPECT_EQ (seen, expected[language]) << "language " << int (language);
    }
}

TEST (PluralCategory, OfAnArgumentUsesItsShownDigits)
{
    // The same 1.0 is shown as "1" at no decimals and as "1.0" at one, and the category follows
    // the text.
    EXPECT_EQ (pluralCategoryOf (numberArg (1.0, MessageUnit::none, 0), en), one);
    EXPECT_EQ (pluralCategoryOf (numberArg (1.0, MessageUnit::none, 1), en), other);
    EXPECT_EQ (pluralCategoryOf (numberArg (0.96, MessageUnit::db, 1), en), other); // shown as 1.0
    EXPECT_EQ (pluralCategoryOf (numberArg (0.96, MessageUnit::db, 0), en), one);   // shown as 1
    // 21.2 at no decimals is shown as 21, which is one in Russian; its hidden fraction would have
    // made it other.
    EXPECT_EQ (pluralCategoryOf (numberArg (21.2, MessageUnit::none, 0), ru), one);
    EXPECT_EQ (pluralCategoryOf (integerArg (22), pl), few);
    // The sign is not part of the choice, so -1 is treated like 1.
    EXPECT_EQ (pluralCategoryOf (integerArg (-1), en), one);
}

TEST (PluralCategory, OfOtherKindsAndUnshowableNumbersIsOther)
{
    // The kind decides before the value does: noteArg holds a 1, which as a plain integer would be
    // one in English, and still gives other. A NaN has no digits to judge.
    EXPECT_EQ (pluralCategoryOf (termArg (2), en), other);
    EXPECT_EQ (pluralCategoryOf (noteArg (1), en), other);
    EXPECT_EQ (pluralCategoryOf (MessageArg {}, en), other);
    EXPECT_EQ (pluralCategoryOf (numberArg (std::numeric_limits<double>::quiet_NaN(), MessageUnit::none, 0), en), other);
    EXPECT_EQ (pluralCategoryOf (numberArg (1.0, MessageUnit::none, 10), en), other);
}
