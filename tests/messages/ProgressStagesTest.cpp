/*
 * Checks the words shown for each stage of a mastering run, both as a key and as English text. A
 * numbered pass has no key, since its text contains the pass number, and an unknown stage falls
 * back to the first stage's text. The stage bytes are pinned separately.
 */
#include "core/messages/ProgressStages.h"

#include <gtest/gtest.h>

using namespace vantrel::session;

TEST (ProgressStages, EachStageHasItsWordsKeyAndText)
{
    struct Case
    {
        MasterStage stage;
        std::int32_t pass;
        std::string_view key;
        std::string text;
    };
    // The pass number matters for laterPass alone: rendering with pass 1 is still just
    // "Rendering". The stage none and the bytes 9 and 255 give an empty key but a usable text, so
    // a caller must be ready for an empty key.
    const Case cases[] = {
        { MasterStage::measuringSource, 0, "stageMeasuringSource", "Measuring the source" },
        { MasterStage::settingLoudness, 0, "stageSettingLoudness", "Setting the loudness" },
        { MasterStage::rendering, 1, "stageRendering", "Rendering" },
        { MasterStage::laterPass, 2, "", "Pass 2" },
        { MasterStage::laterPass, 11, "", "Pass 11" },
        { MasterStage::delivering, 0, "stageDelivering", "Delivering" },
        { MasterStage::measuringImpact, 0, "stageMeasuringImpact", "Measuring impact" },
        { MasterStage::gradingDamage, 0, "stageGradingDamage", "Grading damage" },
        { MasterStage::writingFile, 0, "writingFile", "Writing the file" },
        { MasterStage::none, 0, "", "Measuring the source" },
        { static_cast<MasterStage> (9), 0, "", "Measuring the source" },
        { static_cast<MasterStage> (255), 3, "", "Measuring the source" },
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
    // Records hold these stages as bytes, so a new enumerator placed between them would change the
    // meaning of stored values.
    EXPECT_EQ (static_cast<std::uint8_t> (MasterStage::measuringSource), 1);
    EXPECT_EQ (static_cast<std::uint8_t> (MasterStage::laterPass), 4);
    EXPECT_EQ (static_cast<std::uint8_t> (MasterStage::writingFile), 8);
}
