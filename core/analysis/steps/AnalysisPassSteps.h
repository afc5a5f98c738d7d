#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/analysis/AnalysisSettings.h"
#include "core/analysis/plan/AnalysisPassState.h"
#include "core/messages/MeasureReason.h"
#include "core/numeric/WorkerTeam.h"
#include "core/session/Session.h"

#include <cstdint>

namespace vantrel::session
{
// What the steps of the analysis pass share across its files (the pass itself, its preparing and
// its feeding): the block they step by, the kinds as the bytes its tables hold them in, the
// memory each kind books, and the steps one file hands to another.
namespace analysispass
{
inline constexpr std::uint64_t blockFrames = 1024;
inline constexpr std::uint64_t blocksPerTeamCall = 32;
inline constexpr std::uint32_t tempoPosition = 8;
// Each prepared kind books its store and value pool, and a fixed share for its scratch records.
inline constexpr std::uint64_t bookingBytes = 8192;
inline constexpr std::uint64_t storeBytes = sizeof (ObservationStore);

inline constexpr std::uint8_t lowEnd = static_cast<std::uint8_t> (AnalysisKind::lowEnd120);
inline constexpr std::uint8_t lowEnd150 = static_cast<std::uint8_t> (AnalysisKind::lowEnd150);
inline constexpr std::uint8_t infraLow = static_cast<std::uint8_t> (AnalysisKind::lowEnd120Second);
inline constexpr std::uint8_t stereo = static_cast<std::uint8_t> (AnalysisKind::stereo);
inline constexpr std::uint8_t crest = static_cast<std::uint8_t> (AnalysisKind::crest);
inline constexpr std::uint8_t tempo = static_cast<std::uint8_t> (AnalysisKind::tempo);

inline bool isLowEnd (std::uint8_t kind) noexcept
{
    return kind == lowEnd || kind == lowEnd150 || kind == infraLow;
}

inline AnalysisFormat formatOf (const Session& s) noexcept
{
    return { s.channels, s.frames, static_cast<std::uint32_t> (s.sampleRate) };
}

inline std::uint64_t saturatingAdd (std::uint64_t a, std::uint64_t b) noexcept
{
    return a > ~std::uint64_t { 0 } - b ? ~std::uint64_t { 0 } : a + b;
}

inline std::uint64_t saturatingMul (std::uint64_t a, std::uint64_t b) noexcept
{
    return b != 0 && a > ~std::uint64_t { 0 } / b ? ~std::uint64_t { 0 } : a * b;
}

/** Whether the item is done or not run: nothing more comes of it. */
inline bool settled (const AnalysisItem& item) noexcept
{
    return item.state == ItemState::done || item.state == ItemState::notRun;
}

/** The kind's item done, or not run for the reason. */
inline void settleItem (Session& s, std::uint8_t kind, MeasureReason reason) noexcept
{
    AnalysisItem& item = s.items[kind];
    item.state = reason == MeasureReason::none ? ItemState::done : ItemState::notRun;
    item.reason = reason;
}

/** Whether the pass feeds on a team of two or more members. */
inline bool teamed (const AnalysisPassState& pass) noexcept
{
    return pass.team != nullptr && pass.team->members() > 1;
}

/** Settles the current kind's summary, reports it and moves on to the next kind. */
void finishAnalysisItem (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept;

/** Phase 0 of a kind's turn: the kind's plan, its memory and its analyser; with a team, the kinds
    still to come that the budget holds beside it are prepared ahead. */
void prepareStep (Session& s, AnalysisPassState& pass, std::uint8_t kind, const AnalysisSettings& settings) noexcept;

/** Phase 1 of a kind's turn: the next block of at most 1024 frames, fed now unless a team fed it
    with those before (with the kinds riding along, the low-end kind's three analysers and the
    crest analyser's band split as tasks of their own); after the last block the pass finishes
    the kind. */
void feedStep (Session& s, AnalysisPassState& pass, std::uint8_t kind) noexcept;
} // namespace analysispass
} // namespace vantrel::session
