#pragma once

#include "core/engine/Histogram.h"
#include "core/numeric/GrowBuffer.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
struct BlockFeeder;
struct ProcessingChain;
struct RateConverter;
struct SearchSettings;

/** The limiter's reduction traces of one engine with their three histograms, sized once for the
    frames one block step can hand the limiter (a feeder block and a chain block), and the store
    a gain search checks each pass against. Not prepared until `prepare` succeeds. */
struct ReductionTraces
{
    double rate = 0.0;
    std::int32_t channels = 0;
    std::int32_t framesPerStep = 0;           ///< feeder block + chain block
    std::int32_t oversampledPerStep = 0;      ///< the oversampling factor times framesPerStep
    std::uint8_t prepared = 0;
    GrowBuffer<float> trace;                  ///< framesPerStep values
    std::array<GrowBuffer<float>, 3> oversampled; ///< oversampledPerStep values each
    GrowBuffer<float> bandSlots;              ///< 120 rows (24 bands x 5 filter slots) of framesPerStep values
    GrowBuffer<float> secondTrace;            ///< framesPerStep values
    std::int32_t framesPerStepAgain = 0;
    std::array<Histogram, 3> histograms;      ///< over 0..400 dB; the second one's step is the histogram step
    RateConverter* converter = nullptr;       ///< linked by the gain search while its passes convert, not owned
    float* const* converterOutputs = nullptr;
    double sourceRate = 0.0;

    /** The band filter slots the band-slot buffer has a row for. */
    static constexpr int bandSlotRows = 120;

    /** Sizes the store for `rate` (8,000..3,000,000 Hz), 1..16 channels, feeder and chain blocks
        and an oversampling factor (each above 0) and histograms at `step`. False, with the store
        not prepared, for anything out of range, blocks too large for the factor, a 0..400 grid
        at `step` that is refused, or memory that cannot be had. */
    bool prepare (double rate, std::int32_t channels, std::int32_t feederBlock, std::int32_t chainBlock,
                  std::int32_t factor, double step) noexcept;

    /** Whether a pass of `channels` channels and `outFrames` frames with `settings` fits the
        store, the prepared chain and the feeder. `code` is 7 when the store is not prepared, else
        8 for a refusal and 0 on success. */
    bool admits (const ProcessingChain& chain, const BlockFeeder& feeder, std::int32_t channels, std::int64_t outFrames,
                 const SearchSettings& settings, std::int32_t& code) const noexcept;

    /** The histogram step the memory plans use: the second histogram's bin width. */
    double histogramStep() const noexcept { return histograms[1].width; }

    /** Forgets a converter linked by a gain search. */
    void unlinkConverter() noexcept
    {
        converter = nullptr;
        converterOutputs = nullptr;
        sourceRate = 0.0;
    }
};
} // namespace vantrel::session
