#pragma once

#include <cstdint>

namespace vantrel::session
{
/** Why a reading of the loudness-trace analyser is missing. The observation's detail keeps the
    number, and `measureReasonOf` gives the measure reason it is published with. */
enum class TracesReason : std::uint8_t
{
    none = 0,
    singleChannel = 1,
    noStereoFrame = 2,
    noSignal = 3,
    noFiniteSample = 4,      ///< no finite sample, or no frame
    shorterThanTail = 5,     ///< the programme is shorter than the tail window
    noGatingBlock = 6,
    tooFewGated = 7,         ///< fewer than two gated values
    storeFull = 8,
    nonFiniteInput = 9,
    nonFiniteValues = 10,    ///< non-finite intermediate values
    noEnergy = 11
};
} // namespace vantrel::session
