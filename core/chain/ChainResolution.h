#pragma once

#include "core/chain/DitherDecision.h"
#include "core/chain/GlueParams.h"
#include "core/chain/GlueStage.h"
#include "core/chain/LimiterStage.h"
#include "core/chain/MachineDetail.h"
#include "core/chain/OptionalNumber.h"
#include "core/chain/StageDecisions.h"
#include "core/chain/StageNote.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** The states of a chain resolution; the session keeps its number as its chain state. */
enum class ChainState : std::uint8_t
{
    none = 0,           ///< no source, or the stages are not placed yet
    waiting = 1,        ///< the machine waits for analyses
    waitingStopped = 2, ///< it waits, and one of those analyses was stopped
    resolved = 3,
    cannotPlace = 4     ///< the first measurement ended without loudness readings
};

/** What the chain of a session is now and why: the state and key of the resolution, the
    analyses the stages await, the stage decisions, the machine's detail for the high-pass and
    mono bass, the stage blocks the next master starts from and the notes that explain them.
    Plain data, one per session, replaced by every resolution. */
struct ChainResolution
{
    ChainState state = ChainState::none;
    std::uint64_t key = 0;              ///< the resolution key it was made for
    std::uint32_t needs = 0;            ///< items the stages await, hand values counting (bit 1 << AnalysisKind)
    std::uint32_t pending = 0;          ///< those of them not yet finished
    OptionalByte waitingOn;             ///< the AnalysisKind the chain waits for first
    OptionalByte waitingStage;          ///< the first StageKind that awaits it
    double waitingProgress = 0.0;       ///< 0..1, the progress of that analysis when known
    std::uint8_t notPlaced = 1;         ///< 1 while the session's stages are not placed
    std::uint8_t documentInForce = 0;   ///< 1 while a per-track settings document is in force
    StageDecisions decisions {};
    MachineDetail machineDetail;
    OptionalNumber inputGain;           ///< the gain that brings the source to the reference loudness
    GlueParams glue;
    SaturationLift saturation;
    LimiterStage limiter = freshLimiter();
    DitherDecision dither;
    std::array<StageNote, stageNoteCapacity> notes {};
    std::uint8_t noteCount = 0;

    /** A limiter block that has seen no readings yet. */
    static LimiterStage freshLimiter() noexcept
    {
        LimiterStage l;
        l.need.reason = NeedlesWhy::noReadings;
        return l;
    }
};
} // namespace vantrel::session
