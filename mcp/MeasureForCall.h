#pragma once

#include "core/measure/Measurer.h"
#include "mcp/CallContext.h"

#include <string>

namespace tamblet::mcp
{
/** Measures one file for a tool's call: not at all when the call is already cancelled (the
    outcome is then MeasureFailure::cancelled), and stopped within a block once the call's context
    says cancelled at a whole percent. The second check keeps a cancel that came while the file
    was opening, which the Measurer forgets when its meters start. */
MeasureOutcome measureForCall (Measurer& measurer, const std::string& path, const CallContext& context,
                               WaveTrace trace = WaveTrace::leftOut);
} // namespace tamblet::mcp
