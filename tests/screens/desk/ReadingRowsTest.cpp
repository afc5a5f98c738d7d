#include "brimvale/screens/desk/ReadingRows.h"

#include "DrawerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamblet::brimvale;

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

/** Loads the desk's words before the tests of this file. */
class ReadingRows : public ::testing::Test
{
protected:
    void SetUp() override { drawertest::loadDeskWords(); }
};
} // namespace

// The log's times are rounded to tenths before the minutes are split off, so no line reads
// "0:60.0".
TEST_F (ReadingRows, LogTimesRoundToTenthsBeforeSplittingMinutes)
{
    const std::pair<double, const char*> cases[] = {
        { 59.96, "1:00.0 limiter set" }, { 119.97, "2:00.0 limiter set" }, { 65.3, "1:05.3 limiter set" },
        { 0.04, "0:00.0 limiter set" },  { 5.0, "0:05.0 limiter set" },    { 600.06, "10:00.1 limiter set" },
        { -2.0, "0:00.0 limiter set" },
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ (logLineText ({ seconds, "limiter set" }), juce::String (expected)) << seconds;
}

TEST_F (ReadingRows, ValuesCarryATrueMinusOnlyBelowMinusFiveHundredths)
{
    EXPECT_EQ (readingValue (-0.04, "LU"), juce::String ("0.0 LU"));
    EXPECT_EQ (readingValue (-0.06, "LUFS"), utf8 ("\xE2\x88\x92" "0.1 LUFS"));
    EXPECT_EQ (readingValue (-14.26, "LUFS"), utf8 ("\xE2\x88\x92" "14.3 LUFS"));
    EXPECT_EQ (readingValue (7.0, "LU"), juce::String ("7.0 LU"));
    EXPECT_EQ (readingValue (std::nullopt, "dB"), juce::String ("n/a"));
}

TEST_F (ReadingRows, FormatDescriptionNamesRateDepthAndChannels)
{
    EXPECT_EQ (formatDescription (44100.0, 24, false, 2), utf8 ("44.1 kHz \xC2\xB7 24-bit \xC2\xB7 stereo"));
    EXPECT_EQ (formatDescription (48000.0, 32, true, 2), utf8 ("48 kHz \xC2\xB7 32-bit float \xC2\xB7 stereo"));
    EXPECT_EQ (formatDescription (96000.0, 0, false, 1), utf8 ("96 kHz \xC2\xB7 mono"));
    EXPECT_EQ (formatDescription (48000.0, 16, false, 6), utf8 ("48 kHz \xC2\xB7 16-bit \xC2\xB7 6 channels"));
}

// A tone of -23 dBFS peak in both channels reads -23.0 LUFS (EBU Tech 3341's first case) and a
// true peak of -23.0 dBTP; the rows come in their fixed order with their own help texts.
TEST_F (ReadingRows, TheOriginalsSevenRowsFromAMeasuredTone)
{
    const auto measured = drawertest::measure (drawertest::writeTone (5.0, -23.0, 44100.0, 2, 24));
    ASSERT_TRUE (measured.has_value());
    const auto rows = reportRows (measured->report);
    ASSERT_EQ (rows.size(), 7u);
    const int kinds[] = { 5, 6, 7, 8, 14, 15, 4 };
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].kind, kinds[i]);
        EXPECT_TRUE (rows[i].label.empty());
        EXPECT_FALSE (rows[i].detail.empty());
    }
    EXPECT_EQ (juce::String::fromUTF8 (rows[0].value.c_str()), utf8 ("\xE2\x88\x92" "23.0 LUFS"));
    EXPECT_EQ (juce::String::fromUTF8 (rows[1].value.c_str()), utf8 ("\xE2\x88\x92" "23.0 dBTP"));
    EXPECT_EQ (juce::String::fromUTF8 (rows[6].value.c_str()), utf8 ("44.1 kHz \xC2\xB7 stereo"));
    EXPECT_EQ (rowLabel (rows[0]), juce::String ("Integrated"));
    EXPECT_EQ (rowLabel (rows[6]), juce::String ("Format"));
    EXPECT_EQ (juce::String::fromUTF8 (rows[4].detail.c_str()), juce::String ("The loudest 3 seconds."));

    ReadingRow own;
    own.kind = 40;
    own.label = "Odd";
    EXPECT_EQ (rowLabel (own), juce::String ("Odd"));
}
