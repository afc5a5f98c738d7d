#pragma once

#include "core/engine/MasterEngine.h"

#include <cstdint>

namespace vantrel::session
{
/** A master engine with the job it was set up for: the engine reads the job for as long as it
    runs, so the two live and die together. */
struct EngineHolder
{
    EngineJob job;
    MasterEngine engine;
};

} // namespace vantrel::session
