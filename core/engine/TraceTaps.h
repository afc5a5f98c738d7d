#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The optional trace buffers a pass hands the chain: each pointer is the caller's and may be
    null, each capacity counts what the buffers behind it hold. The chain fills them block by
    block and counts what it wrote. A new record has every buffer null. */
struct TraceTaps
{
    float* glueTrace = nullptr;               ///< the glue's gain in dB per frame
    float* const* preLimiterCapture = nullptr; ///< per channel: each block as it leaves the saturation, before the limiter
    std::int64_t frameCapacity = 0;           ///< frames in glueTrace, preLimiterCapture and saturationTrace
    float* bandTrace = nullptr;               ///< per block 120 values: the five slot gains of each of the 24 bands
    std::int64_t blockCapacity = 0;           ///< blocks in bandTrace
    float* limiterTraceA = nullptr;           ///< at the limiter's oversampled rate
    float* limiterTraceB = nullptr;
    std::int64_t oversampledCapacity = 0;     ///< frames in each limiter trace
    float* limiterTraceC = nullptr;
    std::int32_t position = 0;                ///< frames written
    std::int32_t oversampledPosition = 0;     ///< oversampled frames written
    std::int32_t blocks = 0;                  ///< blocks written
    float* saturationTrace = nullptr;         ///< the saturation's reduction per frame

    /** True when a buffer counted in frames at the chain's rate is attached. */
    bool wantsFrames() const noexcept { return glueTrace != nullptr || preLimiterCapture != nullptr || saturationTrace != nullptr; }

    /** True when a limiter trace at the oversampled rate is attached. */
    bool wantsOversampled() const noexcept { return limiterTraceA != nullptr || limiterTraceB != nullptr; }
};
} // namespace vantrel::session
