/*
 * Checks that the process-wide message language can be set by an exact catalogue code and read
 * back both as that code and as its index. The fixture returns it to English around each test, so
 * a test may leave another language set, or stop at a failed ASSERT, without changing what the
 * next one sees.
 */
#include "core/messages/MessageLanguage.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel::session;

namespace
{
/** Each test starts and ends in English: the language is one value for the whole process. */
class MessageLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (setMessageLanguage ("en")); }
    void TearDown() override { setMessageLanguage ("en"); }
};
} // namespace

TEST_F (MessageLanguageTest, EnglishUntilSet)
{
    EXPECT_EQ (messageLanguage(), "en");
    EXPECT_EQ (messageLanguageIndex(), 0);
}

TEST_F (MessageLanguageTest, EveryCatalogueCodeIsTakenInItsOrder)
{
    const char* const codes[] = { "en", "de", "ru", "uk", "cs", "es", "fr", "it", "pl", "pt", "ro", "tr" };
    for (std::uint8_t i = 0; i < 12; ++i)
    {
        EXPECT_TRUE (setMessageLanguage (codes[i])) << codes[i];
        EXPECT_EQ (messageLanguage(), codes[i]);
        EXPECT_EQ (messageLanguageIndex(), i);
    }
}

TEST_F (MessageLanguageTest, AnyOtherCodeIsRefusedAndChangesNothing)
{
    // Starts from a code other than the default, so that a refusal which fell back to English
    // would show.
    ASSERT_TRUE (setMessageLanguage ("tr"));
    EXPECT_EQ (messageLanguage(), "tr");
    // The explicit length 3 keeps the trailing NUL in the string; a lookup that stopped at the NUL
    // would take this for "tr".
    const std::string withNul ("tr\0", 3);
    for (const std::string_view code : { std::string_view ("EN"), std::string_view ("en-US"), std::string_view (""),
                                         std::string_view ("ua"), std::string_view ("e"), std::string_view ("Tr"),
                                         std::string_view (withNul) })
    {
        EXPECT_FALSE (setMessageLanguage (code)) << code;
        EXPECT_EQ (messageLanguage(), "tr");
    }
}
