/*
 * Maps a chain layout onto the footprint planner's request, one field to one field, without
 * checking ranges, so an out-of-range value reaches the planner unchanged.
 */
#include "core/chain/ChainLayout.h"

namespace vantrel::session
{
ChainPlanRequest chainPlanRequest (const ChainLayout& layout) noexcept
{
    // Designated initialisers must follow the declaration order of ChainPlanRequest, so reordering
    // its members breaks this list.
    return { .block = layout.block,
             .bands = layout.bands,
             .monoBass = layout.monoBassA,
             .stereoStage = layout.monoBassB,
             .glue = layout.glue,
             .oversampled = layout.saturation,
             .limiter = layout.limiter,
             .glueLookaheadMs = layout.glueLookaheadMs,
             .limiterLookaheadMs = layout.limiterLookaheadMs,
             .oversampleFactor = layout.oversamplingFactor,
             .tapsPerPhase = layout.tapsPerPhase,
             .keyHighPassHz = layout.hpfHz,
             .fir = layout.truePeak };
}
} // namespace vantrel::session
