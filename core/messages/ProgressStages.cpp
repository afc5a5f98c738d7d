#include "core/messages/ProgressStages.h"

#include <array>

namespace vantrel::session
{
namespace
{
struct StageRow
{
    std::uint8_t stage;
    std::string_view wordsKey;
    std::string_view text;
};

// A later pass has no row of its own: both programs show it with its number.
constexpr std::array<StageRow, 7> stageRows { {
    { progressStage::measuringSource, "stageMeasuringSource", "Measuring the source" },
    { progressStage::settingLoudness, "stageSettingLoudness", "Setting the loudness" },
    { progressStage::rendering, "stageRendering", "Rendering" },
    { progressStage::delivering, "stageDelivering", "Delivering" },
    { progressStage::measuringImpact, "stageMeasuringImpact", "Measuring impact" },
    { progressStage::gradingDamage, "stageGradingDamage", "Grading damage" },
    { progressStage::writingFile, "writingFile", "Writing the file" },
} };

const StageRow* rowOf (std::uint8_t stage) noexcept
{
    for (const StageRow& row : stageRows)
        if (row.stage == stage)
            return &row;
    return nullptr;
}
} // namespace

std::string_view stageWordsKey (std::uint8_t stage) noexcept
{
    const StageRow* row = rowOf (stage);
    return row != nullptr ? row->wordsKey : std::string_view {};
}

std::string stageText (std::uint8_t stage, std::int32_t pass)
{
    if (stage == progressStage::laterPass)
        return "Pass " + std::to_string (pass);
    const StageRow* row = rowOf (stage);
    return std::string (row != nullptr ? row->text : stageRows.front().text);
}
} // namespace vantrel::session
