#include "McpTools.h"

#include "LoudnessCurveTool.h"
#include "LoudnessPictureTool.h"
#include "MeasureLoudnessTool.h"
#include "StreamingTargetsTool.h"

namespace tamblet::mcp
{
std::vector<std::unique_ptr<Tool>> makeTools (SourceFactory& factory, const std::vector<StreamingService>& services)
{
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back (std::make_unique<MeasureLoudnessTool> (factory, services));
    tools.push_back (std::make_unique<StreamingTargetsTool> (services));
    tools.push_back (std::make_unique<LoudnessCurveTool> (factory, services));
    tools.push_back (std::make_unique<LoudnessPictureTool> (factory, services));
    return tools;
}
} // namespace tamblet::mcp
