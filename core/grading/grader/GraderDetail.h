#pragma once

#include "core/engine/ProcessingChain.h"
#include "core/grading/EarModel.h"

#include <algorithm>
#include <cstdint>

namespace vantrel::session::grader
{
/** The ear model's rate, which both renders are made at. */
inline constexpr double modelRate = 48000.0;

/** The most source frames one step renders, and the most frames a window is fed at once. */
inline constexpr std::int64_t largestStep = 1024;

/** Restarts a chain for a fresh render. A roll after a pass that ran carries the stages before
    the limiter over into the next pass; a second roll, after a pass of no frames, restarts them
    too, so the chain renders as if fresh. */
inline void restartChain (ProcessingChain& chain) noexcept
{
    chain.rollPassTotals();
    if (chain.lastPassRan != 0)
        chain.rollPassTotals();
}

/** Closes and finishes a model still open; a finished one keeps the result it has. */
inline void finishModel (EarModel& model) noexcept
{
    if (model.prepared != 0 && model.finished == 0)
    {
        model.close();
        model.finish();
    }
}

/** Scales `n` samples in place by `gain`, in double precision. */
inline void scale (float* x, std::int64_t n, double gain) noexcept
{
    for (std::int64_t i = 0; i < n; ++i)
        x[i] = static_cast<float> (static_cast<double> (x[i]) * gain);
}

/** The frames the grading's windows span together, each from its start to where its slot's next
    window starts or to the end of the render. */
inline std::int64_t windowFramesInAll (std::int64_t frames48, std::int64_t hop, std::int64_t slots, std::int64_t windows) noexcept
{
    // The windows that end before the render does span `slots` hops; at most one more ends with it.
    const std::int64_t whole = std::clamp<std::int64_t> (frames48 / hop - slots + 1, 0, windows);
    std::int64_t sum = whole * slots * hop;
    for (std::int64_t e = whole; e < windows; ++e)
        sum += std::min (frames48, (e + slots) * hop) - e * hop;
    return sum;
}
} // namespace vantrel::session::grader
