#pragma once

#include <cstdint>

namespace vantrel::session
{
/** What a limiter is built for; fixed at prepare. */
struct LimiterLayout
{
    double lookaheadMs = 1.0;  ///< used up to 20 ms
    int factor = 4;            ///< oversampling factor, at most 16; below 2 counts as 2
    int tapsPerPhase = 64;     ///< 4..1024
    int useCascade = 0;        ///< 0 polyphase, otherwise the half-band cascade
};

/** The oversampler counts a limiter needs: six for the polyphase resampler, four for the cascade. */
struct LimiterFootprint
{
    std::int64_t prototypeFloats = 0, tableFloats = 0, upHistoryFloats = 0, downHistoryFloats = 0, upPositions = 0, downPositions = 0;
    std::int64_t cascadeCoefficientFloats = 0, cascadeStateFloats = 0, cascadeScratchFloats = 0, cascadePositions = 0;
    bool isCascade = false;
};

/** Every buffer of a limiter in a mastering chain. */
struct LimiterSizes
{
    std::int64_t channels = 0;
    std::int64_t oversampledBlock = 0;
    int delayCapacity = 0;
    LimiterFootprint footprint;
    std::int64_t peakWindow = 0;
    std::int64_t slowWindow = 0;
    std::int64_t releaseWindow = 0;
};

/** The oversampler counts of a limiter; false when the oversampler cannot be planned. */
bool limiterFootprint (bool useCascade, double sampleRate, int factor, int channels, int tapsPerPhase, LimiterFootprint& footprint);

/** The sizes of a limiter in a chain, checked as prepare checks them. */
bool limiterFootprintForChain (double sampleRate, int maxBlock, int channels, const LimiterLayout& layout, LimiterSizes& sizes);

/** Base-rate look-ahead frames: lround(ms × fs / 1000) with ms clamped to 0..20, at least 2,
    or cap when that is smaller. */
int lookaheadFrames (double sampleRate, double ms, int cap);

namespace detail
{
/** The largest block a limiter processes in one call; longer blocks are cut to it. */
inline constexpr int limiterMaximumBlock = 1048576;

/** The channel count a limiter's oversampler is built for: 1 to 16. */
int limiterChannels (int channels) noexcept;

/** Frames of a release window of `seconds` at the oversampled rate, at least 1. */
int limiterReleaseWindowFrames (double sampleRate, double seconds, int factor) noexcept;

/** The checks a limiter's prepare makes before it stores anything; gives the factor (at least 2)
    and the 20 ms window W = ceil(fs × 0.02). */
bool limiterLayoutAccepted (double sampleRate, int maxBlock, int channels, const LimiterLayout& layout, int& factor,
                            int& window20ms, LimiterFootprint& footprint);
} // namespace detail
} // namespace vantrel::session
