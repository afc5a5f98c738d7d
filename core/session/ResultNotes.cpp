/*
 * Turns the figures of a finished master's search into the notes shown to the user, as a message
 * id plus formatted arguments. The functions share no state: each reads the result structures it
 * is given, checks the flags and finiteness of what it would quote, and returns a message, an
 * empty optional or an empty list. The cost, damage and loudness-range notes that return a plain
 * message fall back to an "unavailable" or "unmeasured" one instead. Small helpers at the top fix
 * the unit and decimals of each kind of figure, so related notes print alike. The calls can be
 * made in any order.
 */
#include "core/session/ResultNotes.h"

#include "core/analysis/FindingMessages.h"
#include "core/chain/LoudnessModes.h"
#include "core/messages/MessageIds.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
// Base for the term that names what limited a landing: limit kinds 1 to 5 give 128 to 132, and 127
// itself stands when the kind has no term.
constexpr std::uint16_t termUnnamedLimit = 127;
constexpr std::uint16_t termVeryAnnoyingBase = 144; // 144 − grade gives the grade's word
constexpr std::uint16_t termMaxClean = 147;
constexpr std::uint16_t termMaxDense = 148;
constexpr std::uint16_t termMaxExtreme = 162;
constexpr std::uint16_t termMaxNuke = 163;

// The number helpers tie a unit to its decimals, so a figure quoted by two notes reads the same in
// both. Code that compares shown figures, such as `curve4ShortfallMessages`, relies on the one
// decimal used here.
MessageArg lufs1 (double v) noexcept { return numberArg (v, MessageUnit::lufs, 1); }
MessageArg lu1 (double v, SignStyle sign = SignStyle::plain) noexcept { return numberArg (v, MessageUnit::lu, 1, sign); }
MessageArg db1 (double v) noexcept { return numberArg (v, MessageUnit::db, 1); }
MessageArg db2 (double v) noexcept { return numberArg (v, MessageUnit::db, 2); }
MessageArg percent0 (double v, SignStyle sign = SignStyle::plain) noexcept { return numberArg (v, MessageUnit::percent, 0, sign); }

bool isCurve4 (std::uint8_t mode) noexcept
{
    return isCurve4Mode (static_cast<config::LoudnessMode> (mode));
}

// Stricter than the bare `delivered` test in most notes below: the readings must be marked valid
// as well.
bool deliveredMaster (const SearchEndResults& r) noexcept
{
    return r.readingsValid == 1 && r.delivered != 0;
}

// The enumerator is used directly as the index and nothing checks its range, so `headline` needs
// an entry for each `Headline` passed here.
const HeadlineReading& headline (const SearchEndResults& r, SearchEndResults::Headline h) noexcept
{
    return r.headline[static_cast<std::size_t> (h)];
}

bool has (const CostReadings& c, CostSlot slot) noexcept
{
    return c[slot].present();
}

// Does not look at presence; callers test the same slot with `has` first and quote the value only
// then.
double value (const CostReadings& c, CostSlot slot) noexcept
{
    return c[slot].value;
}

// A reason without a term (0 while a grade is still to come) reads as pending rather than
// stopping the program.
std::uint16_t reasonTerm (MeasureReason why) noexcept
{
    const auto reason = static_cast<std::uint8_t> (why);
    // Only 1 to 13 are passed on. A reason added beyond 13 would read as reason 1 until this bound
    // is raised with it.
    return measurementReasonTerm (reason >= 1 && reason <= 13 ? reason : std::uint8_t { 1 });
}

// The four terms are not consecutive (147, 148, 162, 163), so the mode is mapped case by case
// rather than by an offset. The default takes in any other mode too, so a caller has to know
// already that the master ran in a max mode; `maxModeMessage` checks for 1 to 4 before calling.
std::uint16_t maxModeTerm (std::uint8_t mode) noexcept
{
    switch (static_cast<config::LoudnessMode> (mode))
    {
        case config::LoudnessMode::maxClean: return termMaxClean;
        case config::LoudnessMode::maxDense: return termMaxDense;
        case config::LoudnessMode::maxExtreme: return termMaxExtreme;
        default: return termMaxNuke;
    }
}
} // namespace

// Shows a decibel figure with no trailing zeros, at most two decimals: 3.0 prints none, 2.5 one
// and 2.25 two.
MessageArg trimmedDbArg (double db) noexcept
{
    // The clamp serves only the choice of decimals and keeps the scaled number in a range where
    // hundredths are still exact; the argument below carries the unclamped `db`.
    const double clamped = std::min (std::max (db, 0.0), 1000000.0);
    // Works on whole hundredths, so binary residue does not bring extra digits: 2.999 becomes 300
    // and shows no decimals, 2.5 becomes 250, which divides by 10 but not by 100, and shows one.
    const double r = std::floor (clamped * 100.0 + 0.5);
    std::uint8_t decimals = 0;
    if (std::fmod (r, 10.0) != 0.0)
        decimals = 2;
    else if (std::fmod (r, 100.0) != 0.0)
        decimals = 1;
    return numberArg (db, MessageUnit::db, decimals);
}

// Gives the one-decimal figure for a take that went past its budget. It is meant for a take above
// the budget: the first term alone puts the result above the budget, whatever the take, which is
// why `maxFloorDetailMessage` calls it only for a larger take.
double overBudgetFigure (double budget, double take) noexcept
{
    // Counted in whole tenths so that 2.31 shows as 2.4 and never as the 2.3 a rounding gives.
    const double tenths = std::max (std::floor (10.0 * budget) + 1.0, std::ceil (10.0 * take - 1e-9));
    // Take 2.31 on a budget of 2.3 gives max (23 + 1, ceil (23.1)) = 24, so 2.4. The 1e-9 keeps a
    // take of exactly 2.3 on a budget of 2 at 2.3 when the product lands a hair above 23. The
    // budget term covers a take that exceeds the budget by less than that margin: it still shows a
    // tenth more.
    return tenths / 10.0;
}

// Says how the search for the loudness target ended. Curve-4 masters are answered first with their
// own short set of notes; the rest go through the switch by outcome kind. An empty result means
// that a figure the note would quote is absent, or that the kind has no note.
std::optional<EngineMessage> landingMessage (const SearchEndResults& result, const LandingOutcome& outcome,
                                             double toleranceLu, const LandingFigures& figures) noexcept
{
    const MessageArg tolerance = lu1 (toleranceLu);
    const HeadlineReading& integrated = headline (result, SearchEndResults::loudness);
    const bool landedKnown = std::isfinite (figures.landedLufs);
    // The landing's own loudness wins when it is finite; the headline reading stands in otherwise,
    // and only then does its `valid` flag decide whether there is a figure to quote.
    const double achieved = landedKnown ? figures.landedLufs : integrated.value;
    const bool achievedPresent = landedKnown || integrated.valid != 0;
    const bool readings = result.readingsValid == 1;

    // The comparison depends on the order of the `Kind` enumerators: moving one, or adding one
    // before `between`, changes which curve-4 outcomes are answered here and which fall through to
    // the switch.
    if (isCurve4 (result.mode) && outcome.kind <= LandingOutcome::Kind::between)
    {
        if (! readings || ! achievedPresent)
            return std::nullopt;
        // Within this branch only an unreachable outcome with a wall is told apart. The others
        // read as reached, with no target or tolerance quoted; how far the master stayed below its
        // aim is left to `curve4ShortfallMessages`.
        if (outcome.kind == LandingOutcome::Kind::unreachable && outcome.wall != 0)
            return makeMessage1 (messageId::masterLandingWall, lufs1 (achieved));
        return makeMessage1 (messageId::masterLandingReached, lufs1 (achieved));
    }

    switch (outcome.kind)
    {
        case LandingOutcome::Kind::solved:
            if (! readings || ! achievedPresent)
                return std::nullopt;
            return makeMessage3 (messageId::masterLandingSolved, lufs1 (achieved), lufs1 (result.target), tolerance);
        case LandingOutcome::Kind::unreachable:
            // The wall is tested before the limiter budget, so an outcome that has both is
            // explained by the wall.
            if (outcome.wall != 0 && achievedPresent)
                return makeMessage1 (messageId::masterLandingWall, lufs1 (achieved));
            // A finite budget is what marks the limiter as stopped by a budget. Without one, or
            // without a loudness to quote, the outcome falls to the general note below, which
            // names only the kind of limit.
            if (outcome.limitKind == LandingOutcome::LimitKind::limiter && std::isfinite (figures.budgetDb) && readings && achievedPresent)
            {
                // Without a finite take the note can quote only the budget; with one it also shows
                // the take, raised to a tenth that is visibly above the budget.
                if (! std::isfinite (figures.takeDb))
                    return makeMessage3 (messageId::masterLandingBudget, lufs1 (result.target), lufs1 (achieved),
                                         trimmedDbArg (figures.budgetDb));
                return makeMessage4 (messageId::masterLandingOverBudget, lufs1 (result.target), lufs1 (achieved),
                                     trimmedDbArg (figures.budgetDb),
                                     db1 (overBudgetFigure (figures.budgetDb, figures.takeDb)));
            }
            {
                // A limit kind of 3 gives term 130; a kind outside 1 to 5 gives 127, so a new kind
                // stays unnamed until this range and the terms are extended.
                const auto k = static_cast<std::uint8_t> (outcome.limitKind);
                const std::uint16_t term = (k >= 1 && k <= 5) ? static_cast<std::uint16_t> (termUnnamedLimit + k)
                                                              : termUnnamedLimit;
                return makeMessage2 (messageId::masterLandingUnreachable, tolerance, termArg (term));
            }
        case LandingOutcome::Kind::passLimit:
            return makeMessage1 (messageId::masterLandingPassLimit, tolerance);
        case LandingOutcome::Kind::between:
            // The note quotes the levels on both sides of the target, so one side alone is not
            // enough.
            if (! outcome.below.present || ! outcome.above.present)
                return std::nullopt;
            return makeMessage2 (messageId::masterLandingBetween, lufs1 (outcome.below.value), lufs1 (outcome.above.value));
        case LandingOutcome::Kind::failed:
            return makeMessage (messageId::masterLandingFailed);
        default:
            return std::nullopt;
    }
}

// Says why a max-mode master (modes 1 to 4) ended at its loudness, one note per verdict. It needs
// a delivered master with valid readings and an integrated loudness, since all of its notes quote
// that figure.
std::optional<EngineMessage> maxModeMessage (const SearchEndResults& result, double budgetDb, double takeDb,
                                             std::uint32_t guardSteps) noexcept
{
    const HeadlineReading& integrated = headline (result, SearchEndResults::loudness);
    if (result.mode < 1 || result.mode > 4 || ! deliveredMaster (result) || integrated.valid == 0)
        return std::nullopt;
    const MessageArg mode = termArg (maxModeTerm (result.mode));
    const MessageArg achieved = lufs1 (integrated.value);
    // The budget and take are checked only in the verdicts that print them, so a missing budget
    // does not silence a ceiling or true-peak note.
    switch (result.modeVerdict)
    {
        case ModeVerdict::budget:
            if (! std::isfinite (budgetDb))
                return std::nullopt;
            return makeMessage3 (messageId::masterMaxBudget, mode, achieved, trimmedDbArg (budgetDb));
        case ModeVerdict::guard: return makeMessage3 (messageId::masterMaxGuard, mode, achieved, integerArg (guardSteps));
        case ModeVerdict::guardUnmet: return makeMessage3 (messageId::masterMaxGuardUnmet, mode, achieved, integerArg (guardSteps));
        case ModeVerdict::ceiling: return makeMessage2 (messageId::masterMaxCeiling, mode, achieved);
        case ModeVerdict::passes: return makeMessage2 (messageId::masterMaxPasses, mode, achieved);
        case ModeVerdict::truePeak: return makeMessage2 (messageId::masterMaxTruePeak, mode, achieved);
        case ModeVerdict::unguarded: return makeMessage2 (messageId::masterMaxUnguarded, mode, achieved);
        case ModeVerdict::overBudget:
            if (! std::isfinite (budgetDb) || ! std::isfinite (takeDb))
                return std::nullopt;
            return makeMessage4 (messageId::masterMaxOverBudget, mode, achieved, db1 (overBudgetFigure (budgetDb, takeDb)),
                                 trimmedDbArg (budgetDb));
        case ModeVerdict::floor: return makeMessage2 (messageId::masterMaxFloor, mode, achieved);
        case ModeVerdict::none: break;
    }
    return std::nullopt;
}

// Adds figures to the floor verdict: the first loudness, the floor, the limiter's take and its
// budget. All four must be finite, as the sentence has no form with one left out.
std::optional<EngineMessage> maxFloorDetailMessage (const SearchEndResults& result, double budgetDb, double takeDb,
                                                    double firstLufs, double floorLufs) noexcept
{
    if (result.modeVerdict != ModeVerdict::floor || result.delivered == 0 || ! std::isfinite (budgetDb) || ! std::isfinite (takeDb)
        || ! std::isfinite (firstLufs) || ! std::isfinite (floorLufs))
        return std::nullopt;
    // A take past the budget is raised so that the two figures differ on screen: 2.31 against 2.3
    // shows as 2.4. A take within the budget is passed as it is and rounded to one decimal.
    const double taken = takeDb > budgetDb ? overBudgetFigure (budgetDb, takeDb) : takeDb;
    return makeMessage5 (messageId::masterMaxFloorDetail, termArg (maxModeTerm (result.mode)), lufs1 (firstLufs),
                         lufs1 (floorLufs), db1 (taken), trimmedDbArg (budgetDb));
}

// Quotes the slope and the 95th-percentile figure behind a wall, and stays silent unless both are
// present. The slope has no unit and gets three decimals.
std::optional<EngineMessage> landingWallDetailMessage (const LandingOutcome& outcome) noexcept
{
    if (outcome.wall == 0 || ! outcome.wallSlope.present || ! outcome.wallP95.present)
        return std::nullopt;
    return makeMessage2 (messageId::masterLandingWallDetail, numberArg (outcome.wallSlope.value, MessageUnit::none, 3),
                         db2 (outcome.wallP95.value));
}

// Points out that the gated loudness and the integrated one differ by more than the tolerance.
// With a tolerance of 0.5, -14.0 against -14.6 gives the note and -14.0 against -14.4 does not.
std::optional<EngineMessage> landingGateMessage (const SearchEndResults& result, double toleranceLu,
                                                 const LandingFigures& figures) noexcept
{
    const HeadlineReading& integrated = headline (result, SearchEndResults::loudness);
    // The comparison is written negated so that a NaN on either side counts as "no difference" and
    // gives no note.
    if (result.delivered == 0 || integrated.valid == 0 || ! std::isfinite (figures.gatedLufs)
        || ! (std::fabs (figures.gatedLufs - integrated.value) > toleranceLu))
        return std::nullopt;
    return makeMessage2 (messageId::masterLandingGate, lufs1 (figures.gatedLufs), lufs1 (integrated.value));
}

// States the distance from the target for masters other than curve 4, whose aim is a ceiling and
// is handled by `curve4ShortfallMessages`. A fallback over the ceiling is left out here and
// reported by `peaksAboveCeilingMessage`.
std::optional<EngineMessage> landingGapMessage (const SearchEndResults& result) noexcept
{
    const HeadlineReading& integrated = headline (result, SearchEndResults::loudness);
    const HeadlineReading& deviation = headline (result, SearchEndResults::deviation);
    if (result.delivered == 0 || result.noOutcome != 0 || result.fallbackOverCeiling != 0 || integrated.valid == 0
        || deviation.valid == 0 || ! std::isfinite (deviation.value) || deviation.value == 0.0 || isCurve4 (result.mode))
        return std::nullopt;
    // The sign picks the wording and the figure is printed without it: a deviation of -0.8 gives
    // the miss note with 0.8, +0.8 the above note with the same figure.
    return makeMessage3 (deviation.value < 0.0 ? messageId::masterLandingMiss : messageId::masterLandingAbove,
                         lufs1 (integrated.value), lufs1 (result.target), lu1 (std::fabs (deviation.value)));
}

// Returns either both messages, the cause and the gap, or neither; there is no path that sets only
// one.
Curve4Shortfall curve4ShortfallMessages (const SearchEndResults& result, double toleranceLu) noexcept
{
    Curve4Shortfall out;
    const HeadlineReading& integrated = headline (result, SearchEndResults::loudness);
    if (! isCurve4 (result.mode) || result.delivered == 0 || result.fallbackOverCeiling != 0 || integrated.valid == 0
        || ! std::isfinite (integrated.value) || ! std::isfinite (result.target) || ! std::isfinite (toleranceLu))
        return out;
    // A curve-4 master is planned to deliver its loudness ceiling: a fixed target's own level, a
    // mode's "up to" level (its target is the level of the row the three modes share, which none
    // of them aims at), or the lower one a Damage-stop take was asked for; 626 tells how it was held.
    const HeadlineReading& ceiling = result.curve4.ceilingLufs;
    // Without a usable ceiling reading the search target is the aim, so the note can still be
    // made.
    const double aim = ceiling.valid != 0 && std::isfinite (ceiling.value) ? ceiling.value : result.target;
    // The gap is read on the figures the note shows, so that it never quotes a shortfall of 0.0.
    const double achieved = std::round (integrated.value * 10.0) / 10.0;
    // An integrated -9.26 is read as -9.3; against an aim of -8.0 the gap is 1.3, the difference
    // of the two printed figures. The 1e-9 below keeps a gap equal to the tolerance from passing:
    // -9.0 minus -9.3 comes out slightly above 0.3 in binary.
    const double gap = std::round (aim * 10.0) / 10.0 - achieved;
    if (! (gap > toleranceLu + 1e-9))
        return out;
    // The rule gives the limiter a fixed push; past it only the true-peak ceiling holds the level.
    out.cause = makeMessage2 (messageId::masterLandingUnreachable, lu1 (toleranceLu),
                              termArg (static_cast<std::uint16_t> (termUnnamedLimit + 1)));
    out.gap = makeMessage3 (messageId::masterLandingMiss, lufs1 (integrated.value), lufs1 (aim), lu1 (gap));
    return out;
}

// Only for a fallback master delivered over its ceiling. Peak and ceiling both get two decimals,
// so a small excess remains visible.
std::optional<EngineMessage> peaksAboveCeilingMessage (const SearchEndResults& result) noexcept
{
    const HeadlineReading& peak = headline (result, SearchEndResults::truePeak);
    if (result.fallbackOverCeiling == 0 || peak.valid == 0)
        return std::nullopt;
    return makeMessage2 (messageId::masterPeaksAboveCeiling, numberArg (peak.value, MessageUnit::dbtp, 2),
                         numberArg (result.ceiling, MessageUnit::dbtp, 2));
}

// Compares what the limiter took with what the curve planned for it. Curve-4 masters return from
// their own branch before the plan is read, so they need no `limiterPlanDb`.
std::optional<EngineMessage> curveLimiterMessage (const SearchEndResults& result) noexcept
{
    const CurveResult& curve = result.curve;
    const HeadlineReading& taken = curve.limiterTakenDb;
    if (curve.present == 0 || result.delivered == 0 || taken.valid == 0 || ! std::isfinite (taken.value))
        return std::nullopt;
    if (isCurve4 (result.mode))
    {
        const Curve4Figures& c4 = result.curve4;
        // The capped wording quotes the push and the cap that lowered it, so it needs a plan, a
        // lowered push and both figures; failing any of these the note gives the take alone.
        if (c4.planPresent != 0 && c4.pushLowered != 0 && c4.pumpingCapDb.valid != 0 && std::isfinite (c4.pumpingCapDb.value)
            && std::isfinite (c4.pushDb))
            return makeMessage3 (messageId::masterCurve4LimiterCapped, db2 (taken.value), trimmedDbArg (c4.pushDb),
                                 trimmedDbArg (c4.pumpingCapDb.value));
        return makeMessage1 (messageId::masterCurve4Limiter, db2 (taken.value));
    }
    const HeadlineReading& plan = curve.limiterPlanDb;
    if (plan.valid == 0 || ! std::isfinite (plan.value))
        return std::nullopt;
    // A kept plan gives the plain note whatever the stop reason; only a missed one asks whether
    // saturation at the ceiling was the cause.
    const std::uint16_t id = curve.missedPlan == 0                                     ? messageId::masterCurveLimiter
                             : curve.stopReason == CurveResult::StopReason::saturationAtCeiling ? messageId::masterCurveLimiterCeiling
                                                                                      : messageId::masterCurveLimiterMissed;
    return makeMessage2 (id, db2 (plan.value), db2 (taken.value));
}

// Tells by how much a curve-4 ceiling was held lower. Any one of the three `heldLower` flags is
// enough, and the note does not say which.
std::optional<EngineMessage> curve4CeilingMessage (const SearchEndResults& result) noexcept
{
    const Curve4Figures& c4 = result.curve4;
    const HeadlineReading& ceiling = c4.ceilingLufs;
    const bool held = c4.heldLower[0] != 0 || c4.heldLower[1] != 0 || c4.heldLower[2] != 0;
    if (! isCurve4 (result.mode) || result.curve.present == 0 || result.delivered == 0 || c4.planPresent == 0
        || ceiling.valid == 0 || ! std::isfinite (ceiling.value) || ! std::isfinite (c4.heldLowerByLu) || ! held)
        return std::nullopt;
    // One decimal only when the ceiling's tenths digit, rounded half up, is not 0.
    const double tenths = std::floor (ceiling.value * 10.0 + 0.5);
    // A ceiling of -8.5 gives -85 tenths, last digit 5, and shows one decimal; -8.04 gives -80 and
    // shows none, reading as -8.
    const std::uint8_t decimals = std::fmod (std::fabs (tenths), 10.0) != 0.0 ? 1 : 0;
    return makeMessage2 (messageId::masterCurve4Ceiling, numberArg (ceiling.value, MessageUnit::lufs, decimals),
                         lu1 (std::max (0.0, c4.heldLowerByLu)));
}

// Turns the stop cause into a hint. The single `value` has no unit of its own: the kind decides
// whether it is a percentage, dB, LU or dBTP.
std::optional<EngineMessage> stopReasonMessage (const CauseSlot& reason) noexcept
{
    if (reason.kind == CauseKind::none || ! std::isfinite (reason.value))
        return std::nullopt;
    switch (reason.kind)
    {
        case CauseKind::lowEnd: return makeMessage1 (messageId::masterHintSubBass, numberArg (reason.value, MessageUnit::percent, 1));
        case CauseKind::peaks: return makeMessage1 (messageId::masterHintPeaks, db1 (reason.value));
        case CauseKind::dull: return makeMessage1 (messageId::masterHintDark, numberArg (reason.value, MessageUnit::percent, 1));
        case CauseKind::otherwise: return makeMessage1 (messageId::masterHintDemand, lu1 (reason.value));
        case CauseKind::chosenGain: return makeMessage1 (messageId::masterHintGainRange, db1 (reason.value));
        case CauseKind::keptTruePeak: return makeMessage1 (messageId::masterHintTruePeak, numberArg (reason.value, MessageUnit::dbtp, 1));
        // Shares its message with `otherwise`, but the value is shown in dB instead of LU.
        default: return makeMessage1 (messageId::masterHintDemand, db1 (reason.value));
    }
}

// This and the next two always return a message, with a missing reading stated as unavailable. The
// cost notes after them return nothing instead.
EngineMessage shapeCostMessage (const CostReadings& c) noexcept
{
    return has (c, shapeComparison) ? makeMessage1 (messageId::masterCostShape, lu1 (value (c, shapeComparison)))
                                    : makeMessage (messageId::masterCostUnavailable);
}

EngineMessage crestCostMessage (const CostReadings& c) noexcept
{
    return has (c, impactLossWhole) ? makeMessage1 (messageId::masterCostCrest, db1 (value (c, impactLossWhole)))
                                    : makeMessage (messageId::masterCostUnavailable);
}

EngineMessage pumpingCostMessage (const CostReadings& c) noexcept
{
    return has (c, limiterPumping) ? makeMessage1 (messageId::masterCostPumping, db1 (value (c, limiterPumping)))
                                   : makeMessage (messageId::masterCostUnavailable);
}

// Names the section with the worst reading. The index, the list and the rate are all checked
// before the section is read, so an index outside the list or a rate of 0 gives no note and no
// division by zero.
std::optional<EngineMessage> sectionCostMessage (const CostReadings& c) noexcept
{
    if (! has (c, worstSectionValue) || c.worstSectionNamed == 0 || c.worstSection < 0
        || static_cast<std::uint64_t> (c.worstSection) >= c.run.sectionCount || c.run.sections == nullptr
        || c.run.outputRate == 0)
        return std::nullopt;
    const Section& section = c.run.sections[c.worstSection];
    const double rate = static_cast<double> (c.run.outputRate);
    // Section bounds are frame counts at the output rate: a start of 480000 at 48000 Hz is shown
    // as 10 s.
    return makeMessage3 (messageId::masterCostSection, lu1 (value (c, worstSectionValue), SignStyle::explicitSign),
                         numberArg (static_cast<double> (section.start) / rate, MessageUnit::s, 0),
                         numberArg (static_cast<double> (section.end) / rate, MessageUnit::s, 0));
}

// Counts the sections whose `compared` flag is set. A list without any still gives a note with 0;
// only a missing or empty list gives none.
std::optional<EngineMessage> sectionsCountMessage (const CostReadings& c) noexcept
{
    if (c.run.sectionCount == 0 || c.run.sections == nullptr)
        return std::nullopt;
    std::int64_t flagged = 0;
    for (std::uint64_t i = 0; i < c.run.sectionCount; ++i)
        flagged += c.run.sections[i].compared != 0 ? 1 : 0;
    return makeMessage1 (messageId::masterCostSections, integerArg (flagged));
}

// Median and top reduction are quoted as a pair, so one missing reading drops the whole note. The
// active, bands, glue and saturation notes below follow the same rule.
std::optional<EngineMessage> limiterCostMessage (const CostReadings& c) noexcept
{
    if (! has (c, limiterReductionMedian) || ! has (c, limiterReductionTop))
        return std::nullopt;
    return makeMessage2 (messageId::masterCostLimiter, db1 (value (c, limiterReductionMedian)),
                         db1 (value (c, limiterReductionTop)));
}

std::optional<EngineMessage> activeCostMessage (const CostReadings& c) noexcept
{
    if (! has (c, limiterActiveShare) || ! has (c, sourceActiveShare))
        return std::nullopt;
    // Shares are stored as fractions and scaled here: 0.25 becomes 25 percent.
    return makeMessage2 (messageId::masterCostActive, percent0 (value (c, limiterActiveShare) * 100.0),
                         percent0 (value (c, sourceActiveShare) * 100.0));
}

std::optional<EngineMessage> bandsCostMessage (const CostReadings& c) noexcept
{
    if (! has (c, impactLossLow) || ! has (c, impactLossLowMid) || ! has (c, impactLossHighMid) || ! has (c, impactLossHigh))
        return std::nullopt;
    return makeMessage4 (messageId::masterCostBands, db1 (value (c, impactLossLow)), db1 (value (c, impactLossLowMid)),
                         db1 (value (c, impactLossHighMid)), db1 (value (c, impactLossHigh)));
}

std::optional<EngineMessage> glueCostMessage (const CostReadings& c) noexcept
{
    if (! has (c, glueReductionTop) || ! has (c, glueReductionMax))
        return std::nullopt;
    return makeMessage2 (messageId::masterGlue, db1 (value (c, glueReductionTop)), db1 (value (c, glueReductionMax)));
}

std::optional<EngineMessage> saturationCostMessage (const CostReadings& c) noexcept
{
    if (! has (c, saturationRatioOne) || ! has (c, saturationRatioTwo))
        return std::nullopt;
    return makeMessage2 (messageId::masterSaturation, db1 (value (c, saturationRatioOne)),
                         db1 (value (c, saturationRatioTwo)));
}

// Reports the damage grade, or the reason there is none. A grade of 1 to 5 also needs the worst
// position and the below-floor share; without them the result counts as unmeasured, even for grade
// 5, whose note quotes neither.
EngineMessage damageMessage (const GradeResult& g) noexcept
{
    if (g.status == GradeStatus::graded && g.grade >= 1 && g.grade <= 5 && g.worstStartSeconds.present
        && g.belowFloorShare.present)
    {
        const std::int64_t graded = g.gradedWindows;
        // The total includes the ungraded windows: 180 graded and 20 ungraded read as 180 of 200.
        // The cast comes before the addition so that the sum is formed in 64 bits.
        const std::int64_t windows = static_cast<std::int64_t> (g.gradedWindows) + g.ungradedWindows;
        if (g.grade == 5)
            return makeMessage2 (messageId::masterDamageInaudible, integerArg (graded), integerArg (windows));
        // Grade 5 has already returned, so the term runs from 143 for grade 1 down to 140 for
        // grade 4.
        return makeMessage5 (messageId::masterDamage, termArg (static_cast<std::uint16_t> (termVeryAnnoyingBase - g.grade)),
                             numberArg (g.worstStartSeconds.value, MessageUnit::s, 0),
                             percent0 (g.belowFloorShare.value * 100.0), integerArg (graded), integerArg (windows));
    }
    return makeMessage1 (messageId::masterDamageUnmeasured, termArg (reasonTerm (g.reason)));
}

// All four flags must be set, because the note prints source range, master range and both forms of
// the change. Otherwise the status is turned into a reason, with an unknown one read as pending.
EngineMessage lraChangeMessage (const LraChange& c) noexcept
{
    if (c.sourceFound != 0 && c.masterValid != 0 && c.changeValid != 0 && c.percentValid != 0)
        return makeMessage4 (messageId::masterLraChange, lu1 (c.sourceRange), lu1 (c.masterRange),
                             percent0 (c.changePercent, SignStyle::explicitSign), lu1 (c.changeLu, SignStyle::explicitSign));
    return makeMessage1 (messageId::masterLraUnmeasured, termArg (reasonTerm (c.status)));
}
namespace
{
// The common gate of the vinyl notes: the check was made, vinyl was wanted and a master was
// delivered. `vinylUncheckableMessage` uses its opposite, so a master wanted for vinyl gets either
// the ready-or-departs note or the uncheckable one, not both.
bool vinylChecked (const SearchEndResults& result, const VinylCheck& vinyl) noexcept
{
    return vinyl.assessed != 0 && vinyl.wanted != 0 && result.delivered != 0;
}

MessageArg hz0 (double v) noexcept { return numberArg (v, MessageUnit::hz, 0); }
MessageArg dbtp1 (double v) noexcept { return numberArg (v, MessageUnit::dbtp, 1); }
} // namespace

std::optional<EngineMessage> vinylReadyMessage (const SearchEndResults& result, const VinylCheck& vinyl) noexcept
{
    if (! vinylChecked (result, vinyl))
        return std::nullopt;
    return makeMessage (vinyl.safe != 0 ? messageId::masterVinylReady : messageId::masterVinylDeparts);
}

// Lists each way the master departs from the vinyl targets, in a fixed order: bass fold,
// high-pass, ceiling, needles. An empty list means no departure flag was set or the check does not
// apply.
VinylDepartures vinylDepartureMessages (const SearchEndResults& result, const VinylCheck& vinyl) noexcept
{
    VinylDepartures out;
    if (! vinylChecked (result, vinyl))
        return out;
    // Appends without a bounds check. At most four messages are added below, so `messages` must
    // hold four, and a further check needs a larger array.
    const auto add = [&out] (const EngineMessage& m) { out.messages[out.count++] = m; };
    // A frequency above 0 means a fold is in place but falls short, so its figures are set against
    // the target's; otherwise the note says there is none and gives only the target. The high-pass
    // below is treated the same way.
    if (vinyl.monoBassShort != 0)
        add (vinyl.monoBassHz > 0.0 ? makeMessage4 (messageId::masterVinylFoldDeparts, hz0 (vinyl.monoBassHz),
                                                    percent0 (vinyl.monoBassWidth * 100.0), hz0 (vinyl.targetMonoBassHz),
                                                    percent0 (vinyl.widthBound * 100.0))
                                    : makeMessage1 (messageId::masterVinylNoFold, hz0 (vinyl.targetMonoBassHz)));
    if (vinyl.hpfShort != 0)
        add (vinyl.hpfHz > 0.0 ? makeMessage4 (messageId::masterVinylHighPassDeparts, hz0 (vinyl.hpfHz), integerArg (vinyl.hpfSlope),
                                               hz0 (vinyl.targetHpfFloorHz), integerArg (vinyl.targetHpfSlope))
                               : makeMessage2 (messageId::masterVinylNoHighPass, hz0 (vinyl.targetHpfFloorHz),
                                               integerArg (vinyl.targetHpfSlope)));
    if (vinyl.ceilingAbove != 0)
        add (makeMessage2 (messageId::masterVinylCeilingDeparts, dbtp1 (vinyl.ceilingDbTp), dbtp1 (vinyl.targetTpDbTp)));
    if (vinyl.needlesOn != 0)
        add (makeMessage1 (messageId::masterVinylNeedlesDeparts, db1 (vinyl.limiterVinylTop)));
    return out;
}

// Quotes the figures of a master that met the vinyl targets. It needs `safe`, so it can appear
// beside the ready note but not beside the departs one.
std::optional<EngineMessage> vinylCheckedMessage (const SearchEndResults& result, const VinylCheck& vinyl) noexcept
{
    const HeadlineReading& peak = headline (result, SearchEndResults::truePeak);
    if (! vinylChecked (result, vinyl) || vinyl.safe == 0 || peak.valid == 0)
        return std::nullopt;
    return makeMessage4 (messageId::masterVinylChecked, hz0 (vinyl.monoBassHz), hz0 (vinyl.hpfHz), dbtp1 (peak.value),
                         dbtp1 (result.ceiling));
}

std::optional<EngineMessage> vinylUncheckableMessage (const SearchEndResults& result, const VinylCheck& vinyl) noexcept
{
    if (vinyl.wanted == 0 || vinylChecked (result, vinyl))
        return std::nullopt;
    return makeMessage (messageId::masterVinylUncheckable);
}

// Notes a quiet source and the gain it was given. It reads the same check record but not `wanted`,
// so it also applies to masters not meant for vinyl.
std::optional<EngineMessage> quietInputMessage (const SearchEndResults& result, const VinylCheck& checks) noexcept
{
    const HeadlineReading& gain = headline (result, SearchEndResults::gainApplied);
    if (checks.assessed == 0 || checks.quietInput == 0 || result.delivered == 0 || gain.valid == 0)
        return std::nullopt;
    return makeMessage2 (messageId::masterQuietInput, lufs1 (checks.sourceLufs),
                         numberArg (gain.value, MessageUnit::db, 1, SignStyle::explicitSign));
}
} // namespace vantrel::session
