#pragma once

#include "core/analysis/steps/AnalysisPass.h"
#include "core/session/Session.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
struct SourceAnalysis;

/** Packs the session's finished analysis for the master sessions of the same source: the item
    headers with their readings, a deep copy of the level trace, the analysis status and the
    measurement pass count. Null, changing nothing, unless the session holds a source it analysed
    itself to the end (`analysed`, no analysis running, nothing adopted, the level trace absent or
    complete) and the package fits the session's memory and work limits. */
std::unique_ptr<SourceAnalysis> takeSourceAnalysis (const Session& session) noexcept;

/** Loads a source as a load-source request with the given tag and payload would, with `shared`
    attached while the request runs: a session not already holding the same source and plan
    adopts it when its analysis key and declared bit depth match the load's, and refuses the load
    with `rejectedContract` when they do not. A null package is ignored. The package is borrowed: its holder
    keeps it alive for as long as the session lives. */
SessionResult applyWithSharedAnalysis (Session& session, std::uint64_t tag, const LoadSourcePayload& load,
                                       const SourceAnalysis* shared) noexcept;

/** Installs the attached package at the end of a load: its item headers (the excursion item
    aside), its forensics readings copied into a store of the session's own, its level trace in
    place of the session's, and the analysed state. */
void adoptSourceAnalysis (Session& session) noexcept;

/** Restarts a stopped analysis for a master: the state the stop interrupted comes back, the
    stopped items are pending again and a new analysis id is taken and returned. 0, changing
    nothing, without a source, while an analysis runs, once analysed, with the id counter
    exhausted or in an unusable floating-point environment. */
std::uint32_t beginAnalysisRun (Session& session) noexcept;

/** Fails one work item whose driver reached a state it cannot go on from: one `failed` event
    ("sessionContract") carrying the item's last status, the item cancelled and the generation
    raised. */
void failWork (Session& session, std::uint32_t id) noexcept;

/** Stops the job `id`: the active master, the excursion analysis (its item stopped) or the
    running analysis (the session stopped, its pending items stopped, and a master still waiting
    for it cancelled with a "cancelled" note, the only event posted). Other ids change nothing. */
void cancelWork (Session& session, std::uint32_t id) noexcept;

/** Clears what a session holds of its masters when a new source is loaded: the active master,
    its status and engine step count, the queue, the status slots and the delivery rows. */
void clearMasters (Session& session) noexcept;
} // namespace vantrel::session
