#pragma once

#include "core/tuning/FootprintPlanners.h"

#include <cstdint>

namespace vantrel::session
{
/** The processing layout of a mastering chain: its block, which stages run and the sizes of the
    look-aheads and oversamplers. A switch is on when not 0. The defaults are those of the built-in
    tuning (chain.internalBlock, compressor.lookaheadMs, chain.tapsPerPhase, ...). */
struct ChainLayout
{
    std::int32_t block = 256;            ///< frames per processing block, 8..8192
    std::uint8_t bands = 1;              ///< the 24 dynamic bands run
    std::uint8_t monoBassA = 0;          ///< first switch of the mono-bass stage (the bass fold)
    std::uint8_t monoBassB = 0;          ///< second switch of the mono-bass stage (the side shelf)
    std::uint8_t glue = 1;
    std::uint8_t saturation = 0;
    std::uint8_t limiter = 1;
    std::uint8_t dither = 1;
    double glueLookaheadMs = 1.0;        ///< 0..250 ms
    double limiterLookaheadMs = 1.0;     ///< not negative
    std::int32_t oversamplingFactor = 4; ///< of the saturation, the limiter and the peak cut, above 1
    std::int32_t tapsPerPhase = 64;      ///< of their polyphase filters, above 3
    double hpfHz = 0.0;                  ///< corner of the glue's key high-pass; 0 is off
    std::uint8_t truePeak = 0;           ///< the oversampled peak cut stage runs
};

/** The footprint planner's request for this layout: the second mono-bass switch is the stage that
    needs two channels, the saturation the oversampled stage and the peak cut the further FIR
    stage; the dither has no buffers of its own to plan. */
ChainPlanRequest chainPlanRequest (const ChainLayout& layout) noexcept;

/** What the chain's limiter is built for under this layout: its look-ahead, the layout's
    oversampling factor and taps, the polyphase resampler. */
inline LimiterLayout chainLimiterLayout (const ChainLayout& layout) noexcept
{
    return { layout.limiterLookaheadMs, layout.oversamplingFactor, layout.tapsPerPhase, 0 };
}
} // namespace vantrel::session
