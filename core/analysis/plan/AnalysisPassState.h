#pragma once

#include "core/analysis/ObservationStore.h"
#include "core/analysis/plan/AnalyzerFinishState.h"
#include "core/analysis/plan/AnalyzerRowState.h"
#include "core/messages/EngineMessage.h"

#include <cstdint>
#include <memory>

namespace vantrel::session
{
class WorkerTeam;

/** The kinds of the analysis pass in the order it runs them; the position also picks the kind's
    name in its status note. */
inline constexpr std::uint8_t analysisOrder[9] { 3, 13, 4, 5, 6, 9, 10, 8, 11 };

/** The order position past the last kind: the pass is through. */
inline constexpr std::uint32_t analysisOrderEnd = 9;

/** Where the session's analysis pass stands for the loaded source, and what it keeps between its
    steps: each prepared kind's observation store with its value pool, the note queue, the flags of
    the steps before the first kind, and the stereo and crest sums the finishing reads. Made afresh
    for every new source; it lives beside the session's own records, so the session can own and
    free it. */
struct AnalysisPassState
{
    /** Phases of the current kind. */
    enum class Phase : std::int32_t
    {
        prepare = 0,
        feed = 1,
        finish = 2,
        rows = 3,
        crestActivity = 4,
        complete = 5
    };

    /** How far a kind's analyser was fed ahead of its own turn, by a team working several kinds
        on the same blocks. */
    enum class EarlyFeed : std::uint8_t
    {
        notAhead = 0, ///< prepared and fed in its own turn, as without a team
        riding = 1,   ///< prepared in the current kind's prepare step and fed with its blocks
        fedAhead = 2  ///< fed the whole source; its own turn only counts the blocks again
    };

    std::unique_ptr<ObservationStore> stores[14]; ///< by kind; empty until the kind is prepared
    std::unique_ptr<double[]> pools[14];          ///< each store's value pool, sized by the plan
    std::uint64_t bookedBytes = 0;                ///< what the stores and pools take
    std::uint64_t framesDone = 0;                 ///< frames of the current kind its feed steps have counted
    std::uint64_t framesFed = 0;                  ///< frames its analysers have taken: with a team, up to 32 blocks ahead
    std::uint64_t steps = 0;                      ///< calls that worked on a kind
    std::uint32_t orderIndex = 0;                 ///< position in `analysisOrder`; 9 when through
    Phase phase = Phase::prepare;
    std::uint32_t resumeIndex = analysisOrderEnd; ///< where to go on after tempo ran early; 9 for none
    std::uint8_t tempoEarly = 0;                  ///< tempo has run ahead of its place

    EngineMessage notes[8] { { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 }, { 1 } };
    std::uint32_t notesQueued = 0;
    std::uint32_t notesPosted = 0;

    std::uint8_t started = 0;           ///< the source notes are queued
    std::uint8_t excursionsStarted = 0;
    std::uint8_t chainResolved = 0;     ///< the step after the first measurement is taken
    std::uint8_t finished = 0;
    std::uint8_t lowEndTogether = 0;    ///< kinds 13 and 4 were settled together with kind 3

    AnalyzerFinishState finishing;      ///< the stores by kind, the stereo sums and the declared depth
    AnalyzerRowState rowState;          ///< the row cursor and the crest blocks' programme sums
    double activityFloorPower = 0.0;    ///< the crest programme floor as a power

    /** The session's worker team, lent: with more than one member a kind's feed steps also feed
        the later kinds that fit the memory budget, each on its own member. Null or a team of one
        works one kind at a time. */
    WorkerTeam* team = nullptr;
    EarlyFeed early[14] {};             ///< by kind

    /** With a team, the crest analyser's oversampled values of two runs of frames, one being
        written while the shares of its band split run the other; made when the crest kind is
        prepared, empty without a team. */
    std::unique_ptr<float[]> crestWork;
    std::uint64_t crestStride = 0;      ///< the values of one channel of one run
    std::uint64_t crestPending = 0;     ///< frames oversampled whose band split is still to run
    std::uint8_t crestHalf = 0;         ///< the half of `crestWork` that holds them
};
} // namespace vantrel::session
