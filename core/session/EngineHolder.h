#pragma once

#include "core/engine/MasterEngine.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** A master engine with the job it was set up for: the engine reads the job for as long as it
    runs, so the two live and die together. */
struct EngineHolder
{
    EngineJob job;
    MasterEngine engine;
    /** Per master record, the master's own record last: its PCM is kept for its delivery render,
        which then measures the master it made instead of rendering it through the chain again. */
    std::unique_ptr<std::uint8_t[]> keepPcm;
};

} // namespace vantrel::session
