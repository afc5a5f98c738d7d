#pragma once

#include "core/measure/SourceFactory.h"
#include "core/measure/StreamingService.h"
#include "mcp/Tool.h"

#include <memory>
#include <vector>

namespace tamblet::mcp
{
/** The tools the "mcp" command serves, in the order it lists them: measure_loudness,
    streaming_targets, loudness_curve, loudness_picture, master_audio, master_targets, check_mix,
    detect_tempo, match_reference. The factory and the rows outlive the tools. */
std::vector<std::unique_ptr<Tool>> makeTools (SourceFactory& factory, const std::vector<StreamingService>& services);
} // namespace tamblet::mcp
