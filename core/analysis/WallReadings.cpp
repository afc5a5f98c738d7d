#include "core/analysis/WallReadings.h"

#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t tooShort = 4; // the `MeasureReason` of a source without a complete window
constexpr std::uint8_t noSignal = 7;
} // namespace

void resetWallResult (WallResult& result) noexcept
{
    result = WallResult {};
    result.reason = 1;
    result.secondReason = 1;
    result.emptyAboveReason = 1;
}

void recordWallReadings (ObservationStore& store, const WallResult& w, int index) noexcept
{
    const auto record = [&] (std::string_view name, double value)
    {
        recordObservation (store, name, value, index, 0, 0);
    };
    record ("wall.valid", w.valid);
    record ("wall.reason", w.reason);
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
    record ("wall.secondReason", w.secondReason);
    record ("wall.secondCutoffHz", w.secondCutoffHz);
    record ("wall.secondDropDb", w.secondDropDb);
    record ("wall.secondTransitionHz", w.secondTransitionHz);
    record ("wall.emptyAboveValid", w.emptyAboveValid);
    record ("wall.emptyAboveReason", w.emptyAboveReason);
    record ("wall.emptyAboveHz", w.emptyAboveHz);
    record ("wall.emptyAboveFractionOfNyquist", w.emptyAboveFractionOfNyquist);
    record ("wall.emptyThresholdPower", w.emptyThresholdPower);
    record ("wall.peakCellPower", w.peakCellPower);
    record ("wall.framesUsed", static_cast<double> (w.framesUsed));
    record ("wall.framesHoled", static_cast<double> (w.framesHoled));
    const std::uint8_t reason = w.valid != 0 ? 0 : (w.reason == 3 ? tooShort : noSignal);
    recordObservation (store, "wall.cutoffHz", w.cutoffHz, index, reason, w.reason);
}
} // namespace vantrel::session
