#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>

namespace vantrel::session
{
/** What the graders of the findings read: the tuning, the source's analysis items and format, and
    whether the stages that can take care of a finding are on. The items must not change while a
    grading runs. */
struct FindingContext
{
    /** The session's tuning; the graders read the root of its tuning document. Null reads the
        built-in tuning. */
    const EngineTuning* tuning = nullptr;
    /** The analysis items, the item of kind k at index k; a count at or below k means the item of
        kind k is missing. */
    const AnalysisItem* items = nullptr;
    std::uint64_t itemCount = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;  ///< Hz
    std::uint64_t frames = 0;      ///< the source's length
    std::uint32_t bitDepth = 0;    ///< the integer bit depth; 0 when the source has none (float samples)
    bool hpfOn = false;            ///< the session's settings switch the high-pass stage on
    bool monoBassOn = false;       ///< the session's settings switch the mono-bass stage on
};

/** The source's length in seconds, frames / sampleRate; 0 when the sample rate is 0. */
double sourceSeconds (const FindingContext& context) noexcept;

/** The item of a kind, or null when the context holds no item of that kind. */
const AnalysisItem* findingItem (const FindingContext& context, AnalysisKind kind) noexcept;
} // namespace vantrel::session
