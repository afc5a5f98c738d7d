#pragma once

#include <cstdint>

namespace vantrel::session
{
struct MasterEngine;
struct RenderReadings;

/** The drive reading a knob would give in the running render: what the saturation's level
    statistics estimate its setting for the knob takes off at the render search's drive
    quantile, in dB. NaN when they cannot estimate. `engine` is the `MasterEngine`. */
double knobDriveReading (void* engine, double knob) noexcept;

/** The curve search's source measurement (`curveMeasure`) within `budget` frames: a curve-4 master
    hands over to its approach (`curveStep`); a curve-3 master starts its first render
    (`gainSearch`); a curve master scans its block peaks and then pre-rolls (`curveRender`) when it
    plans a cut, else starts its first render. 0 to go on; 2 with the engine `failed` when a render
    cannot start. */
std::int32_t curveMeasureStep (MasterEngine& engine, std::int64_t budget) noexcept;

/** The pre-roll of a curve master with a planned cut (`curveRender`): the whole chain over the
    source and its latency of silence, at the level the renders' gain searches start their stages
    from, at most `budget` and 1024 frames a call, whose output peak becomes the cut reference; then
    the first render starts (`gainSearch`). 0 to go on; 2 with the engine `failed` when the chain
    fails or the render cannot start. */
std::int32_t curveRenderStep (MasterEngine& engine, std::int64_t budget) noexcept;

/** What the engine read of the render its gain search has just finished: the cut reading of
    the landed pass, the limiter reduction's 95th percentile (the limiter reading) and maximum,
    and the saturation's drive reading for its applied setting. */
RenderReadings renderReadingsOf (const MasterEngine& engine) noexcept;

/** The end of a curve search's try after its gain search has ended, its row completed from the
    search and the engine's `readings`: 0 when the next render (or a fallback master) runs in
    `gainSearch`; once the search has chosen its render (a curve-4 one held under its loudness
    ceiling), the landing bookkeeping's answer; 2 with the engine `failed` when the run fails. */
std::int32_t curveTryEnd (MasterEngine& engine, const RenderReadings& readings) noexcept;
} // namespace vantrel::session
