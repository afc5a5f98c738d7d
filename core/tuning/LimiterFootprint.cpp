/*
 * Works out how many floats, write positions and frames the buffers of a limiter take.
 * limiterFootprintForChain first calls limiterLayoutAccepted, which checks the layout, settles the
 * factor and the 20 ms window and gets the oversampler counts from limiterFootprint. Both
 * footprint functions fill their output only on success, so a false return leaves the caller's
 * struct as it was.
 */
#include "core/tuning/LimiterFootprint.h"

#include "core/numeric/FirKernels.h"
#include "core/numeric/OversamplerPlan.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// The ceiling keeps the later int frame counts small: 20 ms at 3000000 Hz is 60000 frames, or
// 960000 at factor 16.
bool validRate (double fs) noexcept { return fs > 0.0 && std::isfinite (fs) && fs <= 3000000.0; }
} // namespace

namespace detail
{
int limiterChannels (int c) noexcept { return c <= 0 ? 1 : std::min (c, 16); }

int limiterReleaseWindowFrames (double fs, double seconds, int factor) noexcept
{
    // Rounds at the base rate before multiplying, so the window is a whole multiple of factor:
    // 0.07 s at 11025 Hz is 771.75, rounds to 772 and gives 3088 at factor 4.
    return std::max (factor * static_cast<int> (std::max (std::lround (fs * seconds), 1L)), 1);
}
} // namespace detail

int lookaheadFrames (double fs, double ms, int cap)
{
    const double m = std::clamp (ms, 0.0, 20.0);
    // With cap 960 at 48000 Hz, 1 ms gives 48 frames, 0 ms gives 2, and 30 ms counts as 20 ms and
    // gives 960.
    const auto k = static_cast<int> (std::lround ((m * 0.001) * fs));
    return cap < k ? cap : std::max (k, 2);
}

bool limiterFootprint (bool cascade, double fs, int factor, int channels, int taps, LimiterFootprint& footprint)
{
    const int C = detail::limiterChannels (channels);
    LimiterFootprint f;
    if (cascade)
    {
        OversamplerSizes sizes;
        if (taps < 4 || taps > 1024 || ! oversamplerFootprint (fs, factor, C, sizes))
            return false;
        f.cascadeCoefficientFloats = sizes.coefficientFloats;
        f.cascadeStateFloats = sizes.stateFloats;
        f.cascadeScratchFloats = sizes.scratchFloats;
        f.cascadePositions = sizes.writePositions;
        f.isCascade = true;
    }
    else
    {
        if (factor < 2 || factor > 64 || taps < 4 || taps > 1024)
            return false;
        // For 64 taps, factor 4 and 2 channels: rows of 64, a prototype and a table of 256 each,
        // 256 up-history floats and 1024 down-history floats.
        const std::int64_t rowLength = detail::roundUpTo4 (taps);
        const std::int64_t paddedTaps = detail::roundUpTo4 (factor * taps);
        f.prototypeFloats = paddedTaps;
        f.tableFloats = factor * rowLength;
        f.upHistoryFloats = C * rowLength * 2;
        f.downHistoryFloats = C * paddedTaps * 2;
        f.upPositions = C;
        f.downPositions = C;
    }
    footprint = f;
    return true;
}

namespace detail
{
bool limiterLayoutAccepted (double fs, int maxBlock, int channels, const LimiterLayout& layout, int& factor, int& window20ms, LimiterFootprint& footprint)
{
    if (! validRate (fs) || maxBlock < 1 || layout.tapsPerPhase < 4 || layout.tapsPerPhase > 1024
        || ! std::isfinite (layout.lookaheadMs) || layout.lookaheadMs < 0.0 || channels < 1 || channels > 16 || layout.factor > 16)
        return false;
    factor = std::max (layout.factor, 2);
    if (! limiterFootprint (layout.useCascade != 0, fs, factor, channels, layout.tapsPerPhase, footprint))
        return false;
    window20ms = static_cast<int> (std::ceil (fs * 0.02));
    // At 48000 Hz the window is 960; a rate of 50 Hz gives 1 and is refused.
    return window20ms >= 2;
}
} // namespace detail

bool limiterFootprintForChain (double fs, int maxBlock, int channels, const LimiterLayout& layout, LimiterSizes& sizes)
{
    int factor = 0, W = 0;
    LimiterFootprint footprint;
    if (! detail::limiterLayoutAccepted (fs, maxBlock, channels, layout, factor, W, footprint))
        return false;
    sizes.channels = channels;
    sizes.oversampledBlock = static_cast<std::int64_t> (factor) * std::min (maxBlock, detail::limiterMaximumBlock);
    sizes.delayCapacity = factor * W;
    sizes.footprint = footprint;
    // One frame more than the delay holds: factor 4 and W = 960 give a delay of 3840 and a peak
    // window of 3841.
    sizes.peakWindow = std::max (factor * W + 1, 1);
    sizes.slowWindow = detail::limiterReleaseWindowFrames (fs, 0.07, factor);
    sizes.releaseWindow = detail::limiterReleaseWindowFrames (fs, 0.02, factor);
    return true;
}
} // namespace vantrel::session
