#pragma once

#include "core/analysis/AnalysisItem.h"

#include <cstdint>

namespace vantrel::session
{
struct Session;

/** One bounded step of the session's analysis pass: posts one queued source note, queues the
    source notes, starts the excursions, takes the first measurement's end (message 200), does
    one step of the current kind (prepare, one block of at most 1024 frames, a finishing step,
    at most 128 rows) or, once every kind is through, ends the analysis run (message 201).
    Does nothing without a pass record or an analyser set. */
void analysisPass (Session& session) noexcept;

/** The progress weight of a kind of the pass, from the built-in tuning; a kind the pass does not
    run stops the program. */
double analysisWeight (std::uint8_t kind) noexcept;

/** The note a source of this integrated loudness is given: 415 below the gain-only loudness,
    else 414 below the warning loudness, else 1 (none). */
std::uint16_t quietMessageId (double integratedLufs) noexcept;

/** Moves tempo ahead when nothing the chain waits for is lost by it: with the first measurement
    taken, the pass at rest at a kind before tempo that `wantedBits` (bit 1 << kind) does not
    ask for, and tempo still pending, the pass remembers where it stood and works on tempo next. */
void applyTempoShortcut (Session& session, std::uint32_t wantedBits) noexcept;

/** Ends the analysis run `id` once the pass is through: the session is analysed, the items of
    the pass and of the measurement still pending are not run (reason 8) and the generation
    rises. False, changing nothing, unless `id` is the running analysis, `key` the session's
    source key, the floating-point environment usable and the loudness measured (phase 2, 4, 9
    or 11). */
bool finishAnalysisRun (Session& session, std::uint32_t id, std::uint64_t key) noexcept;
} // namespace vantrel::session
