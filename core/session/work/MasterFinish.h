#pragma once

#include "core/chain/LandingPlan.h"
#include "core/engine/MasterEngine.h"
#include "core/messages/EngineMessage.h"
#include "core/session/EngineResult.h"
#include "core/session/LandingReport.h"
#include "core/session/MasterRun.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** The result notes of a finished master, in the order they are posted. */
struct MasterResultNotes
{
    static constexpr int capacity = 32;
    std::array<EngineMessage, capacity> messages {};
    std::uint8_t count = 0;

    /** Appends a note while there is room. */
    void add (const EngineMessage& message) noexcept;
};

/** Shows the glue trace of a run that kept one (its glue-trace list is not empty) through the
    glue's mix, as the master hears it: each minimum, maximum and mean above 0 of the copied
    trace of the glue's kind becomes the net reduction of the wet and dry blend (`mixGainDb` with
    the run's glue mix clamped to 0..1), in single precision. */
void mixGlueTrace (MasterRun& run, LandingReport& report) noexcept;

/** What a finished master's record keeps of its engine's result: the result block, the cost
    readings it published, the final peak check's renders and the engine's own grade. The
    readings rows are left for the finish to make. */
EngineResult engineResultOf (const MasterEngine& engine) noexcept;

/** The result notes of a finished master that went through a gain search, from its engine, its
    landing report and the result its record keeps: the level rule's too-hot note, its landing
    (or its max mode's verdict), the wall's detail, the max floor's detail, what a curve's limiter
    took and how far a curve-4 master was held under its ceiling, the peaks above the ceiling, the loudness without the quiet parts or the gap to the target, its hints, its cost
    readings when it measured them, then always its damage and its loudness-range change, and
    last its vinyl and quiet-input notes. */
MasterResultNotes masterResultNotes (const MasterEngine& engine, const LandingReport& report,
                                     const EngineResult& result) noexcept;

/** The delivery notes of a source delivered as it is: when the curve-4 level rule decided the
    landing, its quiet note (631, with 632 when it held part of the need back) or its as-is note
    (627..629); else 456 (kept unchanged) or 457 (with its gain and ceiling). `deliveredLufs`, the
    master's own reading when it has one, gives 632 how far the master stays under its target. */
LandingNotes asIsDeliveryNotes (const EnginePlan& plan, double deliveredLufs = std::numeric_limits<double>::quiet_NaN()) noexcept;
} // namespace vantrel::session
