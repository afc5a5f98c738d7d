/*
 * Turns a wall result into named numbers in an observation store, and puts such a result back to
 * its unsearched state. Recording only reads the result: a flat run of plain readings goes in
 * first, then the cutoff, the one entry whose reason and detail tell how the search ended. Nothing
 * is kept here between calls, so a result that was reset but never searched can be recorded too,
 * and its cutoff then comes out as not valid.
 */
#include "core/analysis/WallReadings.h"

#include <string_view>

namespace vantrel::session
{
// "wall.reason" and its kin record these numbers; readers compare them as numbers.
static_assert (static_cast<int> (WallStatus::found) == 0 && static_cast<int> (WallStatus::pending) == 1
               && static_cast<int> (WallStatus::tooShort) == 3 && static_cast<int> (WallStatus::dropTooSmall) == 8
               && static_cast<int> (WallStatus::notEmptyToTop) == 12);

void resetWallResult (WallResult& result) noexcept
{
    // The whole assignment has to come first, since it would wipe the three statuses set below. A
    // status of 0 means found, so one left at zero would claim success before any search.
    result = WallResult {};
    result.reason = WallStatus::pending;
    result.secondReason = WallStatus::pending;
    result.emptyAboveReason = WallStatus::pending;
}

void recordWallReadings (ObservationStore& store, const WallResult& w, int index) noexcept
{
    const auto record = [&] (std::string_view name, double value)
    {
        // Reason none and detail 0 go with these values even when no wall was found, so a 0 here
        // says nothing by itself; "wall.valid" or the cutoff's reason tells whether it counts.
        recordObservation (store, name, value, index, MeasureReason::none, 0);
    };
    record ("wall.valid", w.valid);
    record ("wall.reason", static_cast<double> (w.reason));
    record ("wall.sharp", w.sharp);
    record ("wall.nearNyquist", w.nearNyquist);
    record ("wall.cutoffFractionOfNyquist", w.cutoffFractionOfNyquist);
    record ("wall.steepestHz", w.steepestHz);
    record ("wall.transitionEndHz", w.transitionEndHz);
    record ("wall.transitionHz", w.transitionHz);
    record ("wall.transitionClipped", w.transitionClipped);
    record ("wall.truncatedAtNyquist", w.truncatedAtNyquist);
    record ("wall.plateauPower", w.plateauPower);
    record ("wall.floorLocalPower", w.floorLocalPower);
    record ("wall.maxAbovePower", w.maxAbovePower);
    record ("wall.sufMaxPower", w.sufMaxPower);
    record ("wall.exemptedCells", w.exemptedCells);
    record ("wall.dropDb", w.dropDb);
    record ("wall.strictDropDb", w.strictDropDb);
    record ("wall.localDropDb", w.localDropDb);
    record ("wall.recoveryDb", w.recoveryDb);
    record ("wall.plateauSpreadDb", w.plateauSpreadDb);
    record ("wall.steepnessDbPerOctave", w.steepnessDbPerOctave);
    record ("wall.secondValid", w.secondValid);
    record ("wall.secondSharp", w.secondSharp);
    record ("wall.secondTransitionClipped", w.secondTransitionClipped);
    record ("wall.secondTruncatedAtNyquist", w.secondTruncatedAtNyquist);
    record ("wall.secondReason", static_cast<double> (w.secondReason));
    record ("wall.secondCutoffHz", w.secondCutoffHz);
    record ("wall.secondDropDb", w.secondDropDb);
    record ("wall.secondTransitionHz", w.secondTransitionHz);
    record ("wall.emptyAboveValid", w.emptyAboveValid);
    record ("wall.emptyAboveReason", static_cast<double> (w.emptyAboveReason));
    record ("wall.emptyAboveHz", w.emptyAboveHz);
    record ("wall.emptyAboveFractionOfNyquist", w.emptyAboveFractionOfNyquist);
    record ("wall.emptyThresholdPower", w.emptyThresholdPower);
    record ("wall.peakCellPower", w.peakCellPower);
    record ("wall.framesUsed", static_cast<double> (w.framesUsed));
    record ("wall.framesHoled", static_cast<double> (w.framesHoled));
    // The valid flag decides first and the status only sorts the failures. With valid at 0, status
    // 3 gives tooShort with detail 3, while status 8 gives noSignal with detail 8; the detail
    // keeps apart the failures that share noSignal.
    const MeasureReason reason = w.valid != 0 ? MeasureReason::none
                                              : (w.reason == WallStatus::tooShort ? MeasureReason::tooShort : MeasureReason::noSignal);
    recordObservation (store, "wall.cutoffHz", w.cutoffHz, index, reason, static_cast<std::int32_t> (w.reason));
}
} // namespace vantrel::session
