#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/engine/CauseKind.h"
#include "core/engine/CopiedTracePoint.h"
#include "core/engine/PassRecord.h"
#include "core/engine/TraceHeader.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
struct GainSearch;

/** What the session keeps of a master's gain search once it has landed or ended: how it ended,
    the levels around the aim, the landed figures, the pass records it added to the run record
    and the two summary traces of the landed pass. Read by the landing messages. */
struct LandingOutcome
{
    /** How the search ended; the session keeps the number with the master. */
    enum class Kind : std::uint8_t
    {
        solved = 0,
        unreachable = 1,
        passLimit = 2,
        between = 3,
        otherEnd = 4,
        cancelled = 5,
        failed = 6
    };

    /** What kept an unreachable search from its aim, the search's sub-kind; the landing message
        names each by its term. */
    enum class LimitKind : std::uint8_t
    {
        none = 0,
        truePeak = 1,
        limiter = 2,
        peakToLoudness = 3,
        loudnessRange = 4,
        gain = 5
    };

    Kind kind = Kind::solved;
    CauseKind firstStopKind = CauseKind::none; ///< the search's cause when it is a known kind, else none
    CauseKind secondStopKind = CauseKind::none;
    LimitKind limitKind = LimitKind::none; ///< for unreachable, else none
    OptionalNumber below;               ///< for between: the quieter of the two nearest levels, LUFS
    OptionalNumber above;
    std::uint8_t resultValid = 0;
    std::array<OptionalNumber, 4> results {};     ///< gain, limiter ceiling, loudness, distance to the aim
    std::array<OptionalNumber, 3> moreResults {}; ///< low share, band share, mean limiter reduction
    std::uint32_t probes = 0;
    std::uint64_t work = 0;
    const PassRecord* passRecords = nullptr;
    std::uint32_t passRecordCount = 0;
    std::array<TraceHeader, 2> summaries {};      ///< filled only by `copySearchTraces`
    std::uint8_t searchFlag = 0;        ///< the search kept only a fallback best
    std::uint8_t wall = 0;              ///< the search stopped at the limiter wall
    OptionalNumber wallSlope;           ///< LU per dB of cut
    OptionalNumber wallP95;             ///< the limiter's 95th percentile there, dB
};

/** The most pass records a run record holds. */
inline constexpr std::uint32_t passRecordCapacity = 32;

/** The outcome kind of a search's end code: 0 and 1 as they are, 3 between, 4 the pass limit,
    9 cancelled, 2 and 6 to 8 failed, 5, 10 and any other code another end. */
LandingOutcome::Kind landingKindOf (std::int32_t endCode) noexcept;

/** Writes the outcome of `search` into `out` and its probe rows, as pass records, into `store`
    after the `stored` records already there. False, changing nothing, when the search made more
    than 12 probes or holds fewer rows than probes, when the rows would not fit within 32 records
    or the store's capacity, or when a valid result has a landed figure that is not finite. The
    summary traces stay cleared. */
bool landingOutcome (const GainSearch& search, std::uint32_t stored, std::uint64_t work, PassRecord* store,
                     std::uint32_t capacity, LandingOutcome& out) noexcept;

/** Converts every probe row of `search` into `store` from its start. False, writing nothing,
    when the search holds more than 12 rows or the store cannot hold them. */
bool zoneRecordsCopy (const GainSearch& search, PassRecord* store, std::uint32_t capacity) noexcept;

/** Room for the copied rows of one trace; a capacity of 0 leaves an optional trace out. */
struct TraceRows
{
    CopiedTracePoint* rows = nullptr;
    std::uint64_t capacity = 0;
};

/** The views the four copied traces come from, in the order of `copySearchTraces`: the limiter's
    gain and the peak cut, which every master has and whose headers the outcome keeps, then the
    glue and the saturation, which a run traces only when those stages work. */
inline constexpr std::array<std::uint8_t, 4> copiedTraceViews { 1, 2, 0, 3 };

/** Copies the four reduction traces of the landed pass in the order of `copiedTraceViews`, at
    most `budget` points of each per call, into `rows` (the limiter and peak-cut traces into the
    outcome's summaries, the glue and saturation traces beside them in `third` and `fourth`),
    turning sums into means. `progress` is the next point and moves on. The low byte
    of the answer is 1 once every point is copied, the rest holds the progress. 0, copying
    nothing, when the first two traces differ in points or frames, an optional one differs from
    the first, or a trace does not fit its rows. */
std::uint64_t copySearchTraces (const GainSearch& search, const std::array<TraceRows, 4>& rows, std::uint32_t rate,
                                LandingOutcome& out, TraceHeader& third, TraceHeader& fourth, std::uint64_t& progress,
                                std::uint64_t budget) noexcept;
} // namespace vantrel::session
