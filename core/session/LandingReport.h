#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/engine/LandingOutcome.h"

#include <cstdint>

namespace vantrel::session
{
struct GainSearch;
struct MasterRun;

/** The session's record of how the active master landed, built from its gain search once the
    search has ended and copied into the master record when the master finishes: the landing
    outcome with its pass records and the two summary traces, whether the landing asks for its
    output to be delivered, the limiter wall the search may have stopped at, and the passes the
    master's readings show. A new report (at begin, at the start of a run and after completion)
    has kind 4 and everything else clear. */
struct LandingReport
{
    LandingOutcome::Kind kind = LandingOutcome::Kind::otherEnd; ///< the landing kind, as the outcome's
    LandingOutcome outcome;
    std::uint8_t deliverPcm = 0;        ///< the landing asks for the rendered output to be kept
    std::uint8_t wall = 0;              ///< the search stopped at the limiter wall
    OptionalNumber wallSlope;           ///< LU per dB of cut
    OptionalNumber wallP95;             ///< the limiter's 95th percentile there, dB
    std::uint32_t readingPasses = 0;    ///< the landing passes the master's readings show
    std::uint8_t tracesCopied = 0;      ///< every point of the view traces has been copied
};

/** The most items one step of a landing report copies. */
inline constexpr std::uint64_t landingReportStepItems = 1024;

/** Begins `report` from the ended gain search: its outcome, with the search's probe rows
    converted into the run's pass-record store after the `passOffset` records already there and
    `work` added to the search's own work count. A landing that ended by a cancel or a failure
    does not ask for its output. False, with the report at its default, when the outcome cannot
    be taken (see `landingOutcome`) or the run has no pass-record store for the rows. */
bool beginLandingReport (const GainSearch& search, std::uint32_t passOffset, std::uint64_t work, MasterRun& run,
                         LandingReport& report) noexcept;

/** Copies at most `budget` more points of each of the landed pass's view traces into the run's
    trace lists (the first two with the report's outcome, the third and fourth with the run's
    own headers), moving `counter` on. True once every point is copied (at once when the search
    kept no traces). False, with `counter` unmoved, when a trace does not fit its list. */
bool stepLandingReport (const GainSearch& search, MasterRun& run, LandingReport& report, std::uint64_t& counter,
                        std::uint64_t budget) noexcept;
} // namespace vantrel::session
