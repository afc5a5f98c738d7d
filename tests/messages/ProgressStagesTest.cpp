#include "core/messages/ProgressStages.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

TEST (ProgressStages, EachStageHasItsWordsKeyAndText)
{
    struct Case
    {
        std::uint8_t stage;
        std::int32_t pass;
        std::string_view key;
        std::string text;
    };
    const Case cases[] = {
        { 1, 0, "stageMeasuringSource", "Measuring the source" },
        { 2, 0, "stageSettingLoudness", "Setting the loudness" },
        { 3, 1, "stageRendering", "Rendering" },
        { 4, 2, "", "Pass 2" },
        { 4, 11, "", "Pass 11" },
        { 5, 0, "stageDelivering", "Delivering" },
        { 6, 0, "stageMeasuringImpact", "Measuring impact" },
        { 7, 0, "stageGradingDamage", "Grading damage" },
        { 8, 0, "writingFile", "Writing the file" },
        { 0, 0, "", "Measuring the source" },
        { 9, 0, "", "Measuring the source" },
        { 255, 3, "", "Measuring the source" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (int (c.stage));
        EXPECT_EQ (stageWordsKey (c.stage), c.key);
        EXPECT_EQ (stageText (c.stage, c.pass), c.text);
    }
}

TEST (ProgressStages, NamedStagesAreTheBytesTheRecordCarries)
{
    EXPECT_EQ (progressStage::measuringSource, 1);
    EXPECT_EQ (progressStage::laterPass, 4);
    EXPECT_EQ (progressStage::writingFile, 8);
}
