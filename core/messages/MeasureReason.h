#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why a measurement reading or item is not valid; the values are the term keys of the group
    "measurementReason". */
enum class MeasureReason : std::uint8_t
{
    none = 0,
    pending = 1,
    cancelled = 2,
    unsupported = 3,
    tooShort = 4,
    nonFinite = 5,
    capacity = 6,
    noSignal = 7,
    notImplemented = 8,
    needNotAbove3 = 9,
    memory = 10,
    superseded = 11,
    noJobId = 12,
    masterForgotten = 13
};

/** The measure reason of an analyser's internal reason (1 single channel, 2 no stereo frame,
    3 no signal, 4 no finite sample or no frame, 5 shorter than the tail window, 6 no gating
    block, 7 fewer than two gated values, 8 a store was full, 9 non-finite input, 10 non-finite
    intermediate values, 11 no energy). An internal reason of 12 or above is a broken build and
    stops the program. */
MeasureReason measureReasonOf (std::uint8_t internalReason) noexcept;
} // namespace vantrel::session
