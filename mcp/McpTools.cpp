/*
 * Builds the served tools as one owned list. The push order is the order in which the server lists
 * and searches them once they are added, so moving a line changes what clients see.
 */
#include "mcp/McpTools.h"

#include "mcp/CheckMixTool.h"
#include "mcp/DetectTempoTool.h"
#include "mcp/LoudnessCurveTool.h"
#include "mcp/LoudnessPictureTool.h"
#include "mcp/MasterAudioTool.h"
#include "mcp/MasterTargetsTool.h"
#include "mcp/MatchReferenceTool.h"
#include "mcp/MeasureLoudnessTool.h"
#include "mcp/StreamingTargetsTool.h"

namespace tamblet::mcp
{
std::vector<std::unique_ptr<Tool>> makeTools (SourceFactory& factory, const std::vector<StreamingService>& services)
{
    std::vector<std::unique_ptr<Tool>> tools;
    // The factory and the rows are lent, not handed over. StreamingTargetsTool, for one, keeps a
    // pointer to the rows, so a temporary vector must not be passed in.
    tools.push_back (std::make_unique<MeasureLoudnessTool> (factory, services));
    tools.push_back (std::make_unique<StreamingTargetsTool> (services));
    tools.push_back (std::make_unique<LoudnessCurveTool> (factory, services));
    tools.push_back (std::make_unique<LoudnessPictureTool> (factory, services));
    tools.push_back (std::make_unique<MasterAudioTool>());
    tools.push_back (std::make_unique<MasterTargetsTool>());
    tools.push_back (std::make_unique<CheckMixTool>());
    tools.push_back (std::make_unique<DetectTempoTool> (factory));
    tools.push_back (std::make_unique<MatchReferenceTool>());
    return tools;
}
} // namespace tamblet::mcp
