#pragma once

#include "core/engine/CutState.h"
#include "core/engine/EngineStages.h"
#include "core/engine/GrTraceStats.h"
#include "core/engine/RenderSearch.h"

#include <cstdint>

namespace vantrel::session
{
/** After a pass of a curve-3 render: analyses the cut trace so far, keeps the result and the cut
    offset (trace peak less the cut state's level) and depth with the search, and moves the cut
    state to them when they differ from what it holds by more than the cut tolerance. True when
    the cut changed (the engine applies it again); nothing changes when the analysis has no peak
    or the cut state no level. With rule 4, only its first render sets the cut. */
bool cutTraceCallback (RenderSearch& search, CutState& cut) noexcept;

/** `cutTraceCallback` as the gain search's accept hook: `user` is the render search, and the
    pass's input gain becomes the cut state's level. */
bool cutTraceHook (void* user, double inputGainDb) noexcept;

/** Measures one pre-limiter block of a rule-4 render: copies it into the stages' scratch, runs
    the saturation unless it is bypassed, raises the running peak, appends the oversampled
    channel-max peaks to the envelope and feeds the loudness meter, whose answer it returns.
    False, recording nothing, unless there are 1 or 2 channels and 1 .. block capacity frames. */
bool preLimiterHook (EngineStages& stages, const float* const* channels, std::int32_t channelCount,
                     std::int32_t frames) noexcept;

/** The same measurement as the chain's block sink (`ProcessingChain::BlockSink`), with the
    largest |sample| also kept in `*peak` and each oversampled frame's peak added to `trace`
    when they are given: what an approach render measures. `context` is an `ApproachMeasure`. */
bool approachMeasureBlock (void* context, const float* const* channels, int channelCount, int frames) noexcept;

/** What `approachMeasureBlock` measures into. */
struct ApproachMeasure
{
    EngineStages* stages = nullptr;
    double* peak = nullptr;
    GrTraceStats* trace = nullptr;
};

/** What `approachMeasureBlock` takes of a copy of a block once it is saturated (or left as it
    is when the stages bypass the saturation): the peaks, the oversampled envelope and trace and
    the loudness. Saturating the blocks in order, each channel on a shaper of its own prepared
    and set as the stages' one, and then this, measures the bits of `approachMeasureBlock`. */
bool approachMeasureShaped (ApproachMeasure& m, const float* const* rows, int channelCount, int frames) noexcept;
} // namespace vantrel::session
