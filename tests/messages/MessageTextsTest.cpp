/*
 * Checks the helpers that turn plain values into text: numbers, minutes and seconds, grade words
 * and reason codes. Several results are compared with renderMessage for the equivalent message,
 * which holds the helpers to the renderer's wording. The fixture sets English before and after
 * each test, because formatNumber, translateMessage and reasonText follow the process-wide
 * language.
 */
#include "core/messages/MessageIds.h"
#include "core/messages/MessageLanguage.h"
#include "core/messages/MessageTexts.h"
#include "core/messages/MessageWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

using namespace vantrel::session;

namespace
{
const std::string nbsp = "\xC2\xA0";      // U+00A0
const std::string minus = "\xE2\x88\x92"; // U+2212
const std::string absent = "\xE2\x80\x94"; // U+2014

constexpr double quietNan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

class MessageTextsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (setMessageLanguage ("en")); }
    void TearDown() override { setMessageLanguage ("en"); }
};
} // namespace

TEST_F (MessageTextsTest, ANumberIsWrittenAsAMessageArgument)
{
    // 3.25 is exact in binary, so this is a true tie; it goes away from zero to 3.3, where
    // rounding half to even would give 3.2.
    EXPECT_EQ (formatNumber (-3.25, MessageUnit::db, 1), minus + "3.3" + nbsp + "dB");
    EXPECT_EQ (formatNumber (2.0, MessageUnit::db, 1, SignStyle::explicitSign), "+2.0" + nbsp + "dB");
    EXPECT_EQ (formatNumber (44100.0, MessageUnit::hz, 0), "44,100" + nbsp + "Hz");
    EXPECT_EQ (formatNumber (-9.0, MessageUnit::none, 0), minus + "9");
    for (const std::optional<double> v : { std::optional<double> {}, std::optional<double> (quietNan),
                                           std::optional<double> (infinity), std::optional<double> (-infinity) })
    {
        // A missing value, NaN and both infinities share one text, and the unit is dropped with
        // the number.
        EXPECT_EQ (formatNumber (v, MessageUnit::db, 1), absent);
        EXPECT_EQ (formatNumberEnglish (v, MessageUnit::db, 1), absent);
    }
}

TEST_F (MessageTextsTest, TheCurrentLanguageOrEnglish)
{
    ASSERT_TRUE (setMessageLanguage ("de"));
    const EngineMessage value = makeMessage1 (messageId::value, numberArg (1234.5, MessageUnit::none, 1));
    EXPECT_EQ (translateMessage (value), renderMessage (value, 1));
    EXPECT_EQ (translateEnglish (value), "1,234.5");
    EXPECT_EQ (formatNumber (1234.5, MessageUnit::none, 1), renderMessage (value, 1));
    // Guards the comparisons above: if German and English wrote 1234.5 alike, they could not tell
    // which language was used.
    EXPECT_NE (formatNumber (1234.5, MessageUnit::none, 1), formatNumberEnglish (1234.5, MessageUnit::none, 1));
    EXPECT_EQ (messageText (messageId::sessionMemory), renderMessage (makeMessage (messageId::sessionMemory), 1));
}

TEST_F (MessageTextsTest, MinutesAndSeconds)
{
    // Seconds are rounded before they are split, so 59.5 becomes 60 and then 1:00, never 0:60.
    // Negative values and NaN count as zero, while a positive value too large to show, such as
    // 1.0e300, is absent. The last case is 2 to the 53rd: 150119987579016 minutes take
    // 9007199254740960 seconds and leave 32.
    const std::pair<double, std::string> cases[] = {
        { 125.4, "2:05" }, { 59.5, "1:00" }, { 59.49, "0:59" }, { 0.5, "0:01" }, { 0.0, "0:00" },  { -5.0, "0:00" },
        { -0.6, "0:00" },  { quietNan, "0:00" }, { 3600.0, "60:00" }, { 3599.5, "60:00" }, { 6000.0, "100:00" },
        { -infinity, "0:00" }, { infinity, absent }, { 1.0e300, absent },
        { 9007199254740992.0, "150119987579016:32" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (formatMinutesSeconds (seconds), text) << seconds;
}

TEST_F (MessageTextsTest, ADecimalCommaLocaleChangesNothing)
{
    // setlocale returns null for a name that is not installed, so the first one available wins;
    // with none, the test is skipped instead of passing without having checked anything.
    const char* found = nullptr;
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8" })
        if ((found = std::setlocale (LC_ALL, name)) != nullptr)
            break;
    if (found == nullptr)
        GTEST_SKIP() << "no decimal-comma locale is installed";
    const std::string minutes = formatMinutesSeconds (125.4);
    const std::string number = formatNumber (-3.25, MessageUnit::db, 1);
    const std::string reason = reasonText (200);
    // The locale belongs to the whole process, so it goes back to "C" once the three texts are
    // made, before anything is compared or another test runs.
    std::setlocale (LC_ALL, "C");
    EXPECT_EQ (minutes, "2:05");
    EXPECT_EQ (number, minus + "3.3" + nbsp + "dB");
    EXPECT_EQ (reason, "reason 200");
}

TEST_F (MessageTextsTest, GradeWords)
{
    // Grades outside 1 to 5 give empty words; 4000000000 would turn negative if it were narrowed
    // to a 32-bit int.
    const std::pair<unsigned, std::string_view> cases[] = {
        { 0, "" }, { 1, "very annoying" }, { 2, "annoying" }, { 3, "slightly annoying" },
        { 4, "perceptible but not annoying" }, { 5, "imperceptible" }, { 6, "" }, { 4000000000u, "" },
    };
    for (const auto& [grade, words] : cases)
        EXPECT_EQ (gradeWords (grade), words) << grade;
}

TEST_F (MessageTextsTest, ReasonTexts)
{
    // Reasons do not map to message ids by a fixed offset: 0 and 1 are crossed over, and 10 lies
    // outside the 400s.
    const std::pair<std::uint8_t, std::uint16_t> messages[] = {
        { 0, 401 }, { 1, 400 }, { 2, 402 }, { 3, 403 }, { 4, 404 }, { 5, 405 },
        { 6, 406 }, { 7, 407 }, { 8, 408 }, { 9, 409 }, { 10, 303 },
    };
    for (const char* language : { "en", "uk" })
    {
        ASSERT_TRUE (setMessageLanguage (language));
        for (const auto& [reason, id] : messages)
        {
            EXPECT_EQ (reasonText (reason), renderMessage (makeMessage (id), messageLanguageIndex())) << int (reason);
            // Equality alone would also hold if both sides were empty, which is what renderMessage
            // gives for arguments that do not fit.
            EXPECT_FALSE (reasonText (reason).empty());
        }
    }
    // The language is still "uk" from the loop's last turn, so the fallback for codes past 10 is
    // this same wording there too.
    EXPECT_EQ (reasonText (11), "reason 11");
    EXPECT_EQ (reasonText (255), "reason 255");
}
