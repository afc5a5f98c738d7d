#pragma once

#include "core/engine/CauseKind.h"
#include "core/engine/DeliveryStats.h"
#include "core/engine/ProbeResult.h"
#include "core/messages/MeasureReason.h"

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
struct Observation;

/** One headline reading of a kept master: its value counts only with `valid` set. */
struct HeadlineReading
{
    double value = std::numeric_limits<double>::quiet_NaN();
    std::uint8_t valid = 0;
};

/** One explained cause of a landing, for the master's note. */
struct CauseSlot
{
    /** The slot's value by its kind: lowEnd the low share x 100 (percent), peaks the limiter's
        largest reduction in the landing pass (dB), dull the 2-8 kHz band share x 100 (percent),
        otherwise the distance of the landed loudness to the aim (LU), chosenGain the chosen
        probe's gain (dB), keptTruePeak the kept render's true peak (dBTP). */
    CauseKind kind = CauseKind::none;
    double value = std::numeric_limits<double>::quiet_NaN();
    std::uint8_t percent = 0;
    std::uint8_t valid = 0;
};

/** The figures a cause slot takes its value from. */
struct CauseFigures
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double lowShare = nan;             ///< 0..1
    double largestReductionDb = nan;
    double bandShare = nan;            ///< 0..1
    double distanceLu = nan;           ///< absolute
    double chosenGainDb = nan;
    double truePeakDb = nan;
};

/** The change of loudness range from the source to the master. */
struct LraChange
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    double masterRange = nan;          ///< LU
    std::uint8_t masterValid = 0;
    double sourceRange = nan;          ///< LU
    std::uint8_t sourceFound = 0;
    double changeLu = nan;
    std::uint8_t changeValid = 0;
    double changePercent = nan;        ///< of the source's range
    std::uint8_t percentValid = 0;
    MeasureReason status = MeasureReason::notImplemented; ///< none computed, noSignal for a source range not above 0, else the missing reading's
};

/** What a curve master's render search says of its limiter: the work planned and taken in the
    chosen render, and why the search stopped where it did. */
struct CurveResult
{
    /** Why the render search stopped, as the master's note words it; the curve plan keeps the
        number. */
    enum class StopReason : std::uint8_t
    {
        onPlan = 0,
        missed = 1,
        saturationAtCeiling = 2,
        saturationOff = 3,
        noLever = 4,
        rendersSpent = 5,
        noPush = 6,
        fallbackLanding = 7
    };

    std::uint8_t present = 0;
    HeadlineReading limiterPlanDb;     ///< the limiter work the render aimed at (P95)
    HeadlineReading limiterTakenDb;    ///< the limiter work of the master delivered (P95)
    std::uint8_t missedPlan = 0;       ///< the limiter did not land within the tolerance of its plan
    StopReason stopReason = StopReason::onPlan;
};

/** What the rule-4 landing of a curve-4 master did with its push and its loudness ceiling. */
struct Curve4Figures
{
    /** The ways a curve-4 master is held under its loudness ceiling, in `heldLower`. */
    enum HeldLower
    {
        pushByRoom = 0,          ///< the room under the ceiling took part of the push
        keptLowered = 1,         ///< the kept master was lowered to the ceiling
        approachUnder = 2        ///< the approach stopped short of the ceiling
    };

    std::uint8_t planPresent = 0;
    double pushDb = std::numeric_limits<double>::quiet_NaN();  ///< the push the mode gives
    HeadlineReading pumpingCapDb;
    std::uint8_t pushLowered = 0;      ///< the pumping cap allows less than the mode's push
    HeadlineReading ceilingLufs;
    double heldLowerByLu = std::numeric_limits<double>::quiet_NaN(); ///< the loudness the ways in `heldLower` cost
    std::array<std::uint8_t, 3> heldLower {};
};

/** What a max mode's landing came to, each the note that tells it (the message masterMaxBudget for
    budget, and so on); none for another mode or a search that did not land. */
enum class ModeVerdict : std::uint8_t
{
    none = 0,
    budget = 1,
    guard = 2,
    guardUnmet = 3,
    ceiling = 4,
    passes = 5,
    truePeak = 6,
    unguarded = 7,
    overBudget = 8,
    floor = 9
};

/** The headline results of a kept master that the engine writes when its gain search has ended,
    copied whole by the session into the master record. */
struct SearchEndResults
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    /** The order of `headline`. */
    enum Headline
    {
        loudness = 0,            ///< LUFS
        truePeak = 1,            ///< dBTP
        loudnessRange = 2,       ///< LU
        peakToLoudness = 3,      ///< dB
        gainApplied = 4,         ///< the master's loudness less the source's (dB)
        deviation = 5            ///< the master's loudness less the target (LU)
    };

    std::array<HeadlineReading, 6> headline {};
    std::uint8_t readingsValid = 0;
    MeasureReason readingsStatus = MeasureReason::none; ///< none measured, tooShort nothing measured, nonFinite failed, noSignal no block at all
    MeasureReason rangeStatus = MeasureReason::none;    ///< of the loudness range: none measured, tooShort none, nonFinite failed, noSignal not applicable
    MeasureReason plrStatus = MeasureReason::none;      ///< of the peak-to-loudness ratio, the same codes
    double target = nan;               ///< the target loudness in force
    double ceiling = nan;              ///< the true-peak ceiling in force
    std::uint8_t withinCeiling = 0;
    std::uint8_t fallbackOverCeiling = 0;
    std::uint8_t delivered = 0;
    std::uint8_t noOutcome = 0;        ///< the landing kind is 0
    std::array<CauseSlot, 2> causes {};
    std::array<HeadlineReading, 8> sourceReadings {};
    std::uint8_t mode = 0;
    ModeVerdict modeVerdict = ModeVerdict::none;
    std::uint8_t route = 0;            ///< 0: the master went through the chain
    std::uint8_t ditherApplied = 0;
    LraChange rangeChange;
    DeliveryStats delivery;            ///< its status and reason, and its header when a trace pass follows
    CurveResult curve;                 ///< a curve master's render search
    Curve4Figures curve4;              ///< a curve-4 master's push and ceiling
};

/** What the search-end bookkeeping reads of a finished search and its plan. */
struct SearchEndFacts
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    std::int32_t outcome = 2;          ///< 1 landed, 2 ended without landing
    std::uint8_t landed = 0;           ///< the search ended in its landed phase
    std::int32_t landingKind = 0;      ///< the landing kind, or the end code
    std::int32_t firstSubKind = 0;
    std::uint8_t fallbackMark = 0;
    ProbeResult kept;                  ///< the probe result of the kept render
    double target = nan;               ///< the plan's target loudness
    double ceiling = nan;
    double sourceLoudness = 0.0;       ///< the source's integrated loudness from the plan
    std::array<HeadlineReading, 8> sourceReadings {};
    std::uint8_t mode = 0;             ///< the loudness mode
    std::uint8_t suppressNote = 0;
    std::array<CauseKind, 2> causes {}; ///< the search's cause and second cause
    CauseFigures figures;
    std::uint8_t ditherApplied = 0;
    double shortfall = nan;            ///< the max modes' shortfall of the landing; NaN when none
    std::uint8_t secondLanding = 0;    ///< a second landing brought a max-mode master up to the floor
    std::int64_t sourceFrames = 0;
    double engineRate = 0.0;
    std::uint8_t rateDiffers = 0;
    std::array<double, 4> statisticsSetup { 120.0, 6000.0, 4.0, -40.0 };
};

/** The cause slot of `kind` with its value from `figures`: empty for none, an unknown kind or a
    value that is not a number; the low end and dull kinds are percentages of their shares. */
CauseSlot causeSlot (CauseKind kind, const CauseFigures& figures) noexcept;

/** Writes the headline readings, the ceiling checks, the causes, the mode verdict and the
    delivery statistics' status of a finished search into `out`. True when a trace pass follows
    (the search landed and its outcome is not 2): the delivery statistics are then not made for
    reason 1 with their header filled; otherwise they failed for reason 8. */
bool writeSearchEnd (const SearchEndFacts& facts, SearchEndResults& out) noexcept;

/** The change of loudness range from the source's to the master's, into `change`. The source's
    range is the last of `count` readings named exactly "lraLu" (`readings` may be null when
    `count` is 0); with no such reading its status is `unsupported`. Without readings at all
    (`present` clear) the source's status is `readingsStatus`. */
void recordRangeChange (const HeadlineReading& masterRange, MeasureReason masterStatus, const Observation* readings,
                        std::uint64_t count, bool present, MeasureReason readingsStatus, LraChange& change) noexcept;
} // namespace vantrel::session
