/*
 * Looks up a stage's words key or its English text in one constant table, matching rows by stage
 * value and not by position. A stage without a row gets an empty key but the first row's text. The
 * keys and texts are string literals, so a returned view stays valid.
 */
#include "core/messages/ProgressStages.h"

#include <array>

namespace vantrel::session
{
namespace
{
struct StageRow
{
    MasterStage stage;
    std::string_view wordsKey;
    std::string_view text;
};

// A later pass has no row of its own: both programs show it with its number.
constexpr std::array<StageRow, 7> stageRows { {
    { MasterStage::measuringSource, "stageMeasuringSource", "Measuring the source" },
    { MasterStage::settingLoudness, "stageSettingLoudness", "Setting the loudness" },
    { MasterStage::rendering, "stageRendering", "Rendering" },
    { MasterStage::delivering, "stageDelivering", "Delivering" },
    { MasterStage::measuringImpact, "stageMeasuringImpact", "Measuring impact" },
    { MasterStage::gradingDamage, "stageGradingDamage", "Grading damage" },
    { MasterStage::writingFile, "writingFile", "Writing the file" },
} };

const StageRow* rowOf (MasterStage stage) noexcept
{
    for (const StageRow& row : stageRows)
        if (row.stage == stage)
            return &row;
    return nullptr;
}
} // namespace

std::string_view stageWordsKey (MasterStage stage) noexcept
{
    const StageRow* row = rowOf (stage);
    return row != nullptr ? row->wordsKey : std::string_view {};
}

std::string stageText (MasterStage stage, std::int32_t pass)
{
    // Tested before the lookup: a later pass has no row and would read as the first stage.
    if (stage == MasterStage::laterPass)
        return "Pass " + std::to_string (pass);
    const StageRow* row = rowOf (stage);
    // measuringSource has to stay the first row, since front() supplies this fallback.
    return std::string (row != nullptr ? row->text : stageRows.front().text);
}
} // namespace vantrel::session
