#pragma once

#include "core/analysis/ObservationStore.h"
#include "core/analysis/StereoPassSums.h"

#include <cstdint>

namespace vantrel::session
{
/** What the analysis pass keeps beside the analysers and hands to their finishing. */
struct AnalyzerFinishState
{
    ObservationStore* stores[14] {}; ///< the pass's stores by kind; finishing kind 3 also records into 13 and 4
    StereoPassSums stereo;           ///< the whole-source stereo sums, for the stereo readings
    std::int32_t declaredBits = 0;   ///< the source's integer bit depth for the grid readings, 0 for none
    std::uint8_t lowEndDone = 0;     ///< set once kinds 3, 13 and 4 are finished and recorded
};
} // namespace vantrel::session
