#pragma once

#include <cstdint>

namespace vantrel::session
{
struct PlanarBuffer;

/** A probe pass's link to the shared pre-limiter cache: the cache it records into, or the
    pre-limiter signal it replays, with the cache's capacity in frames. Not owned; empty when
    the pass renders without the cache. */
struct ProbeCacheLink
{
    PlanarBuffer* cache = nullptr;          ///< recorded into by the pass
    const float* const* replay = nullptr;   ///< replayed instead of rendering up to the limiter
    std::int64_t capacity = 0;              ///< frames

    /** True when the link holds the cache or a replay. */
    bool held() const noexcept { return cache != nullptr || replay != nullptr; }
};
} // namespace vantrel::session
