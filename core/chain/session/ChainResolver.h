#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/SessionSettings.h"

namespace vantrel::session
{
struct Session;

/** Works out the machine values of all nine stages into the settings for the session's target
    and source, and drops the hand values of stages the session does not offer. */
void resolveChainStages (const Session& session, SessionSettings& settings) noexcept;

/** Brings the session's chain resolution up to date: when the resolution key has changed (or
    nothing was resolved yet) the state, the awaited analyses, the decisions, the machine detail,
    the stage blocks, the notes and the graded findings are made afresh and counted; on every
    call the document flag, the progress of the awaited analysis and the waiting note are
    refreshed. Also keeps the session's chain state, awaited analysis bits and waiting flag in
    step with the resolution. */
void resolveChain (Session& session) noexcept;

/** Fills the session's two EQ curves from its stage settings at the source's rate (A the whole
    band list, B without the high-pass) once the source analysis is in place; before that it
    leaves them as they are. */
void updateEqCurves (Session& session) noexcept;

/** At the end of the first measurement: when it gave loudness readings, places the stages (the
    stage-settings flag and the stages-placed flag), works out their machine values, resolves the
    chain and refreshes the EQ curves. Returns whether the stages are placed. */
bool placeStages (Session& session) noexcept;
} // namespace vantrel::session
