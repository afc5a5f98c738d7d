#include "core/messages/CoreTexts.h"
#include "core/messages/MessageLanguage.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vantrel::session;

namespace
{
/** No provider and English at the start and the end of each test: both are process-wide. */
class CoreTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTextProvider ({});
        ASSERT_TRUE (setMessageLanguage ("en"));
    }
    void TearDown() override
    {
        setTextProvider ({});
        setMessageLanguage ("en");
    }
};

// Every key of the table, in its order, with the number of placeholders its text holds.
const std::pair<const char*, int> keys[] = {
    { "helpCeiling", 1 }, { "helpTarget", 1 }, { "helpLoudnessMode", 1 }, { "helpPasses", 1 },
    { "helpLargestShift", 3 }, { "helpSectionsCompared", 1 }, { "helpLimiterReduction", 2 },
    { "helpLimiterActive", 2 }, { "helpImpactByBand", 4 }, { "maxModeNote", 1 }, { "modeManual", 0 },
    { "failCancelled", 0 }, { "failNoTarget", 1 }, { "failSessionFlushes", 0 }, { "failSessionNotCreated", 0 },
    { "failSourceNotMeasured", 0 }, { "failFloatEnvironment", 0 }, { "failRefused", 1 }, { "failNoSamples", 0 },
    { "failCannotWrite", 1 }, { "failDiskRefused", 1 }, { "failCannotRead", 1 }, { "curveStopReached", 0 },
    { "curveStopMissed", 0 }, { "curveStopDriveCeiling", 0 }, { "curveStopAtZero", 0 }, { "curveStopNoLever", 0 },
    { "curveStopRenders", 0 }, { "curveStopNoPush", 0 }, { "curveStopFallback", 0 }, { "helpCurveLimiter", 2 },
    { "helpCurveClipper", 1 }, { "helpCurveCut", 1 }, { "helpCurveGlue", 1 }, { "helpCurveSaturation", 0 },
    { "helpCurveDrive", 1 }, { "helpCurveEnded", 1 }, { "helpCurveRenders", 2 }, { "pumpingCapNote", 1 },
    { "helpPumpingMeasured", 0 }, { "helpPumpingMode", 4 }, { "helpPumpingCapped", 2 }, { "helpPumpingSaturation", 2 },
};
} // namespace

TEST_F (CoreTextsTest, FortyThreeKeysEachWithItsPlaceholders)
{
    EXPECT_EQ (std::size (keys), 43u);
    for (const auto& [key, count] : keys)
    {
        const std::string_view text = englishText (key);
        EXPECT_FALSE (text.empty()) << key;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (text.find ("{" + std::to_string (i) + "}") != std::string_view::npos, i < count) << key << " " << i;
    }
}

TEST_F (CoreTextsTest, EnglishTexts)
{
    EXPECT_EQ (englishText ("helpCeiling"), "Ceiling: {0}");
    EXPECT_EQ (englishText ("HelpCeiling"), "");
    EXPECT_EQ (englishText ("helpCeiling "), "");
    EXPECT_EQ (englishText (""), "");
    EXPECT_EQ (englishText ("helpLargestShift"), "Largest section shift: {0} at {1}\xE2\x80\x93{2}");
    EXPECT_EQ (englishText ("helpPumpingSaturation"), "Saturation: \xCE\xBB {0} LU per dB of push; character: {1}");
    EXPECT_EQ (englishText ("helpImpactByBand"), "Impact loss by band \xE2\x80\x94 low {0}, low-mid {1}, high-mid {2}, high {3}");
}

TEST_F (CoreTextsTest, WithoutAProviderTheEnglishTextIsFilled)
{
    EXPECT_EQ (coreText ("failRefused", { "7" }), "The session refused the command (code 7)");
    EXPECT_EQ (coreText ("helpCurveLimiter", { "2.0 dB", "3.1 dB" }),
               "Planned from the limiter budget of 3.1 dB, 2.0 dB. Taken: its P95 over the active windows, its own clipper inside it");
    EXPECT_EQ (coreText ("failCancelled"), "cancelled");
    EXPECT_EQ (coreText ("noSuchKey", { "x" }), "");
}

TEST_F (CoreTextsTest, AProvidersAnswerWinsAndAnEmptyOneDoesNot)
{
    std::vector<std::pair<std::string, std::string>> asked;
    setTextProvider ([&asked] (std::string_view language, std::string_view key) -> std::string {
        asked.emplace_back (language, key);
        if (key == "failRefused")
            return "Komut reddedildi (kod {0})";
        if (key == "noSuchKey")
            return "from the provider";
        return {};
    });
    ASSERT_TRUE (setMessageLanguage ("tr"));
    EXPECT_EQ (coreText ("failRefused", { "7" }), "Komut reddedildi (kod 7)");
    EXPECT_EQ (coreText ("failCancelled"), "cancelled");
    EXPECT_EQ (coreText ("noSuchKey"), "from the provider");
    ASSERT_EQ (asked.size(), 3u);
    EXPECT_EQ (asked[0], (std::pair<std::string, std::string> { "tr", "failRefused" }));
    EXPECT_EQ (asked[1].second, "failCancelled");
}

TEST_F (CoreTextsTest, InstallingAProviderDestroysThePreviousOne)
{
    auto token = std::make_shared<int> (0);
    std::weak_ptr<int> watch = token;
    setTextProvider ([token] (std::string_view, std::string_view) { return std::string ("first"); });
    token.reset();
    EXPECT_FALSE (watch.expired());
    EXPECT_EQ (coreText ("failCancelled"), "first");
    setTextProvider ([] (std::string_view, std::string_view) { return std::string ("second"); });
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (coreText ("failCancelled"), "second");
}

TEST_F (CoreTextsTest, ModeLabels)
{
    const std::pair<int, std::string> cases[] = {
        { 1, "Clean" },   { 2, "Dense" },   { 3, "Extreme" },  { 4, "Nuke" },     { 5, "Clean 2" },
        { 6, "Dense 2" }, { 7, "Extreme 2" }, { 8, "Nuke 2" }, { 13, "Clean" },   { 14, "Dense" },
        { 15, "Extreme" }, { 16, "Nuke" },  { 0, "Manual" },   { 9, "Manual" },   { 12, "Manual" },
        { 17, "Manual" }, { 255, "Manual" },
    };
    for (const auto& [mode, label] : cases)
        EXPECT_EQ (modeLabel (static_cast<std::uint8_t> (mode)), label) << mode;

    // Only the manual label goes through the provider.
    setTextProvider ([] (std::string_view, std::string_view key) { return "<" + std::string (key) + ">"; });
    EXPECT_EQ (modeLabel (9), "<modeManual>");
    EXPECT_EQ (modeLabel (5), "Clean 2");
}

TEST_F (CoreTextsTest, FillingPlaceholders)
{
    struct Case
    {
        std::string text;
        std::vector<std::string_view> arguments;
        std::string filled;
    };
    const Case cases[] = {
        { "{0} and {1}", { "x", "y" }, "x and y" },
        { "{1} before {0}", { "x", "y" }, "y before x" },
        { "{0} twice {0}", { "x" }, "x twice {0}" },
        { "no tokens", { "x" }, "no tokens" },
        { "{1} only", { "x", "y" }, "y only" },
        { "{0} {1}", { "x" }, "x {1}" },
        { "{10} {1}", { "a", "b" }, "{10} b" },
        { "", { "x" }, "" },
        // An argument is never read as a template.
        { "{0}, {1}", { "{1}", "y" }, "{1}, y" },
        { "cannot write {0}", { "{0}{1}" }, "cannot write {0}{1}" },
        { "{{0}}", { "1", "z" }, "{1}" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (fillPlaceholders (c.text, c.arguments), c.filled) << c.text;
}
