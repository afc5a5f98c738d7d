#pragma once

#include "core/engine/CostReadings.h"
#include "core/engine/LandingOutcome.h"
#include "core/engine/SearchEndResults.h"
#include "core/engine/VinylCheck.h"
#include "core/grading/GradeResult.h"
#include "core/messages/EngineMessage.h"

#include <array>
#include <limits>
#include <optional>

namespace vantrel::session
{
// The notes that tell how a finished master came out: its landing, its limiter, its costs, its
// damage and its loudness-range change. Each builder reads the records the engine and the grader
// leave behind and returns a message, or none when there is nothing to say; none fails or
// allocates.

/** The four landing figures the session works out for the landing notes. */
struct LandingFigures
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    double landedLufs = nan;        ///< the search's own landed loudness; NaN unless it landed with one
    double gatedLufs = nan;         ///< the loudness without the quiet parts, on the same condition
    double budgetDb = nan;          ///< the limiter budget (P95)
    double takeDb = nan;            ///< the limiter's take against that budget; NaN when none
};

/** A dB argument with the fewest of 0, 1 or 2 decimals its value needs at hundredths. */
MessageArg trimmedDbArg (double db) noexcept;

/** What a take over `budget` shows: max (floor (10 budget) + 1, ceil (10 take)) / 10, so never a
    figure at or below the budget's first decimal. */
double overBudgetFigure (double budget, double take) noexcept;

/** The landing note of a master that is not in a max mode: 88, 618, 623, 600, 602, 89, 90, 91 or
    92 by the landing outcome; `toleranceLu` is the landing tolerance. */
std::optional<EngineMessage> landingMessage (const SearchEndResults& result, const LandingOutcome& outcome,
                                             double toleranceLu, const LandingFigures& figures) noexcept;

/** The landing note of a max-mode master, 608..616 by its mode verdict, with the mode's limiter
    budget, the limiter's take (NaN when none) and the damage guard's steps back. */
std::optional<EngineMessage> maxModeMessage (const SearchEndResults& result, double budgetDb, double takeDb,
                                             std::uint32_t guardSteps = 0) noexcept;

/** 617: a max-mode master whose first landing stopped under the mode's floor (verdict 9), with
    that landing's loudness, the floor it was brought up to, the limiter's take there (as the
    over-budget figure when it passes the budget) and the mode's budget. */
std::optional<EngineMessage> maxFloorDetailMessage (const SearchEndResults& result, double budgetDb, double takeDb,
                                                    double firstLufs, double floorLufs) noexcept;

/** "masterLandingWallDetail" (619) when the search stopped at the limiter wall with both its
    slope and its 95th percentile. */
std::optional<EngineMessage> landingWallDetailMessage (const LandingOutcome& outcome) noexcept;

/** 601: the loudness without the quiet parts against the file's reading, when they lie further
    apart than the tolerance. */
std::optional<EngineMessage> landingGateMessage (const SearchEndResults& result, double toleranceLu,
                                                 const LandingFigures& figures) noexcept;

/** 11 (short of the target) or 23 (above it) for a delivered master that missed its target. */
std::optional<EngineMessage> landingGapMessage (const SearchEndResults& result) noexcept;

/** What a curve-4 master that stays more than the tolerance under the level it was to deliver
    (its target, or the loudness ceiling it was held to) says of it: 89 with the true-peak limit
    that stopped the limiter's push short, then 11 with the master's own reading, that level and
    the shortfall. Neither for any other master. */
struct Curve4Shortfall
{
    std::optional<EngineMessage> cause;
    std::optional<EngineMessage> gap;
};
Curve4Shortfall curve4ShortfallMessages (const SearchEndResults& result, double toleranceLu) noexcept;

/** 98: no render stayed under the ceiling, so the one over it least was delivered. */
std::optional<EngineMessage> peaksAboveCeilingMessage (const SearchEndResults& result) noexcept;

/** The curve limiter's note of a delivered curve master: in a curve-4 mode what the limiter took
    (624), or 625 when the pumping cap lowered the mode's push; otherwise the work planned and
    taken (620), missed with the saturation at its ceiling (621) or missed for another reason
    (622). None without a curve result or a finite take. */
std::optional<EngineMessage> curveLimiterMessage (const SearchEndResults& result) noexcept;

/** 626: how far under its loudness ceiling a delivered curve-4 master was held, when something
    held it there. */
std::optional<EngineMessage> curve4CeilingMessage (const SearchEndResults& result) noexcept;

/** The hint of one stop reason of the search (12..17 by its kind, 15 in dB for a later kind), with
    its value; none for kind 0 or a value that is not finite. */
std::optional<EngineMessage> stopReasonMessage (const CauseSlot& reason) noexcept;

/** 24, or 28 when the shape comparison is missing. */
EngineMessage shapeCostMessage (const CostReadings& costs) noexcept;
/** 25, or 28 when the crest loss is missing. */
EngineMessage crestCostMessage (const CostReadings& costs) noexcept;
/** 26, or 28 when the pumping level is missing. */
EngineMessage pumpingCostMessage (const CostReadings& costs) noexcept;
/** 93: the worst compared section and its shift. */
std::optional<EngineMessage> sectionCostMessage (const CostReadings& costs) noexcept;
/** 94: how many compared sections are flagged. */
std::optional<EngineMessage> sectionsCountMessage (const CostReadings& costs) noexcept;
/** 95: the limiter's median and 95th-percentile reduction. */
std::optional<EngineMessage> limiterCostMessage (const CostReadings& costs) noexcept;
/** 96: how often the limiter works against how much of the source is active. */
std::optional<EngineMessage> activeCostMessage (const CostReadings& costs) noexcept;
/** 97: the crest loss of the four bands. */
std::optional<EngineMessage> bandsCostMessage (const CostReadings& costs) noexcept;
/** 44: the glue's usual and largest reduction. */
std::optional<EngineMessage> glueCostMessage (const CostReadings& costs) noexcept;
/** 45: the saturation's largest and usual figure. */
std::optional<EngineMessage> saturationCostMessage (const CostReadings& costs) noexcept;

/** The damage note: 604 for an inaudible grade, 603 with the grade's word for grades 1..4, 605
    with the reason when the master was not graded. */
EngineMessage damageMessage (const GradeResult& grade) noexcept;

/** 606 with the loudness range at the input and in the master, or 607 with the reason it could
    not be compared. */
EngineMessage lraChangeMessage (const LraChange& change) noexcept;
/** Up to four departures of a vinyl master from its medium, in order. */
struct VinylDepartures
{
    std::array<EngineMessage, 4> messages {};
    std::uint8_t count = 0;
};

/** 76 when the delivered master is ready for cutting, 77 when it departs; none unless the chain
    was assessed for a vinyl target. */
std::optional<EngineMessage> vinylReadyMessage (const SearchEndResults& result, const VinylCheck& vinyl) noexcept;

/** How the master departs from its medium: the bass fold (82/83), the high-pass (84/85), the
    ceiling (86) and the needles (87), each only when it departs. */
VinylDepartures vinylDepartureMessages (const SearchEndResults& result, const VinylCheck& vinyl) noexcept;

/** 78: a master ready for cutting with its crossover, cutoff, true peak and ceiling. */
std::optional<EngineMessage> vinylCheckedMessage (const SearchEndResults& result, const VinylCheck& vinyl) noexcept;

/** 79: the target asks for vinyl but the checks could not be made, because the chain was not
    assessed (a source kept as it is, a chain given by hand) or no master was delivered. */
std::optional<EngineMessage> vinylUncheckableMessage (const SearchEndResults& result, const VinylCheck& vinyl) noexcept;

/** 80: a delivered master of a source too quiet for the machine's devices, with the source's
    loudness and the gain it was raised by. */
std::optional<EngineMessage> quietInputMessage (const SearchEndResults& result, const VinylCheck& checks) noexcept;
} // namespace vantrel::session
