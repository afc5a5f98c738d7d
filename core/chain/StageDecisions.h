#pragma once

#include "core/analysis/AnalysisItem.h"
#include "core/chain/MachineWhy.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"
#include "core/chain/StageKind.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** One stage's decision: whether it takes part in the chain, who decided, and which analyses its
    machine values wait for. */
struct StageDecision
{
    MachineWhy machineWhy = MachineWhy::none; ///< why the machine values are what they are
    std::uint32_t needs = 0;        ///< bit 1 << AnalysisKind for each item the stage waits for
    std::uint8_t machineFlags = 0;
    std::uint8_t machineFlags2 = 0;
    std::uint8_t enabled = 0;       ///< 1 when the stage takes part in the chain
    std::uint8_t provenance = 0;    ///< 0 the machine, 1 switched by hand, 2 values set by hand
    std::uint8_t waiting = 0;       ///< non-zero while the machine values wait (bit 0 mono bass, bit 1 hpf)
};

/** The nine decisions in stage order. */
using StageDecisions = std::array<StageDecision, stageKindCount>;

/** What every rule reads: the session's tuning, whether hand values count, and the awaited
    analyses the rules add to. */
struct DecisionContext
{
    const SessionTuning& tuning;
    bool useHand = true;
    std::uint32_t needs = 0;
};

/** True when the stage suits the target and source: mono bass needs more than one channel (no
    source counts as suiting), dither a target of at most "dither.onUpToBits" bits. A kind of 9
    or more stops the program. */
bool stageApplies (const EngineTuning& tuning, TargetRowIndex row, std::int32_t channels, StageKind kind) noexcept;

/** Decides the nine stages in order; each rule writes needs, enabled and provenance and leaves
    the other fields. Returns whether bands is offered and applies. */
bool decideStages (const StageLayers& stages, StageDecisions& out, DecisionContext& context) noexcept;

/** The rules of mono bass, glue and bands; each returns whether its stage is offered and applies. */
bool decideMonoBassStage (StageKind kind, const MonoBassLayers& stage, StageDecision& out, DecisionContext& context) noexcept;
bool decideGlueStage (StageKind kind, const GlueLayers& stage, StageDecision& out, DecisionContext& context) noexcept;
bool decideBandsStage (StageKind kind, const BandsLayers& stage, StageDecision& out, DecisionContext& context) noexcept;

/** The awaited items that have not finished: all of needs without a source; a done or not-run
    excursion item is awaited while its threshold is stale, a stopped one unless it is current. */
std::uint32_t pendingAnalyses (const SessionTuning& tuning, std::uint32_t needs) noexcept;

/** True when any stage still waits for an analysis. */
bool anyStageWaiting (const StageDecisions& decisions) noexcept;

/** The decision of one stage; a kind of 9 or more stops the program. */
const StageDecision& stageDecisionAt (const StageDecisions& decisions, StageKind kind) noexcept;

/** The "analyzer" term naming an analysis in notes; none for the loudness, clip-run and trace items. */
std::optional<std::uint16_t> analyzerTermOf (AnalysisKind kind) noexcept;

/** True when the loudness item is done with a finite integrated loudness below
    "input.quiet.gainOnlyLufs"; a missing key stops the program. */
bool isQuietInput (const SessionTuning& tuning) noexcept;

/** True when the source is shorter than "input.shortSeconds". */
bool isShortInput (const SessionTuning& tuning) noexcept;

/** True when the source lasts at least "monoBass.loss.soundingAtLeastS", so a mono-bass loss can be
    heard. */
bool monoLossMeasurable (const SessionTuning& tuning) noexcept;

/** The low-end item whose crossover is exactly this frequency for the session's source: 3 at
    the low end's, 13 at the 150 Hz one's, else none. */
std::optional<AnalysisKind> lowEndItemFor (const SessionTuning& tuning, double crossoverHz) noexcept;
} // namespace vantrel::session
