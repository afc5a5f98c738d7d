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

/** The engine's state against its number, for the session's delivery render, which still tests
    the state byte by its number. */
constexpr bool operator== (EngineState state, std::uint8_t number) noexcept
{
    return static_cast<std::uint8_t> (state) == number;
}
} // namespace vantrel::session
