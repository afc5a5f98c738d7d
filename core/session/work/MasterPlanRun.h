#pragma once

#include "core/chain/LandingRules.h"
#include "core/chain/SessionSettings.h"
#include "core/session/MasterPayload.h"
#include "core/session/MasterPlan.h"
#include "core/tuning/sections/EngineTuning.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;
}

// The last steps of the master plan builder, after the run's rate and frames are fixed: the
// memory of an as-is render, and the landing, steering and memory of a master through the chain.
namespace vantrel::session::detail
{
/** What the earlier steps of the builder worked out. */
struct PlanInputs
{
    const Session& session;
    const MasterPayload& payload;
    const SessionSettings& settings;
    const EngineTuning& tuning;
    double aim;
    double ceiling;
    double reference;
    double tolerance;
    double peakMargin;
    double ceilingMargin;
    double sourcePeakDb;
    std::uint32_t outputBits;
    std::uint8_t mode;
    LandingRules rules;           ///< the curve-4 rules at the own level (no rule for other modes)
};

/** Sizes an as-is render (kind 1 copies, kind 2 renders once through the limiter or dither). */
void planAsIsRun (const PlanInputs& in, MasterPlan& plan) noexcept;

/** Sizes the traces, fills the gain search and steers the shares of a master through the chain,
    and plans its memory. */
void planChainRun (const PlanInputs& in, MasterPlan& plan) noexcept;
} // namespace vantrel::session::detail
