#pragma once

#include "core/messages/MasterStage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::session
{
/** The key of the desktop program's words for a stage ("stageMeasuringSource" .. "writingFile");
    empty for a later pass, which the desktop shows with its number, and for an unknown stage. */
std::string_view stageWordsKey (MasterStage stage) noexcept;

/** The command-line tool's English text of a stage: "Measuring the source" .. "Writing the file",
    "Pass " followed by `pass` for a later pass; an unknown stage reads as the first. */
std::string stageText (MasterStage stage, std::int32_t pass);
} // namespace vantrel::session
