#pragma once

#include "CoreLoudnessMeter.h"
#include "MeasureReason.h"

#include <cstdint>

namespace vantrel::session
{
/** The momentary and short-term loudness of one 100 ms mark of the whole-signal measurement,
    each with the reason it is missing (NaN or minus infinity then). */
struct LoudnessMark
{
    double momentaryLufs = 0.0;
    double shortTermLufs = 0.0;
    MeasureReason momentaryReason = MeasureReason::none;
    MeasureReason shortTermReason = MeasureReason::none;
};

/** Frames per 100 ms mark: ten loudness hops of max(floor(rate × 0.01 + 0.5), 1) frames. */
std::uint64_t measureStepFrames (std::uint32_t sampleRate) noexcept;

/** Values of the momentary and short-term series of a source: one per mark, plus one. */
std::uint64_t measureSeriesCapacity (std::uint64_t frames, std::uint64_t stepFrames) noexcept;

/** The frames one feeding step takes: at most 1024, no more than are left, and never past the
    next 100 ms mark. 0 when every frame is fed or the step is 0. */
std::uint64_t measureBlockFrames (std::uint64_t framesFed, std::uint64_t frames, std::uint64_t stepFrames) noexcept;

/** The mark's values from the meter's 300-hop ring after `framesFed` frames: 10·log10 of the
    400 ms and 3 s mean squares less 0.691 (-120 at or below 1e-12). Missing with "nonFinite"
    (NaN) once the meter has met a non-finite hop, with "tooShort" (NaN) before 4 (momentary) or
    30 (short-term) steps were fed, and with "noSignal" (minus infinity) at -120 or below. */
LoudnessMark loudnessMark (const CoreLoudnessMeter& meter, std::uint64_t framesFed, std::uint64_t stepFrames) noexcept;
} // namespace vantrel::session
