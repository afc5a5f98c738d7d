/*
 * Paces the whole-signal measurement in 100 ms marks and turns the meter's recent energies and the
 * analysers' readings into published values. Feeding asks measureBlockFrames for each block, which
 * stops exactly at a mark so that loudnessMark can read the meter there. The record functions then
 * store readings together with the reason they are missing.
 */
#include "core/measure/MeasureSignal.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
double meanSquareLufs (double meanSquare) noexcept
{
    // Full-scale energy of 1.0 gives -0.691. Just above 1e-12 the result is about -120.69, which
    // judge still takes as no signal.
    return meanSquare > 1e-12 ? 10.0 * portableLog10 (meanSquare) - 0.691 : -120.0;
}

void judge (double& value, MeasureReason& reason, bool nonFinite, bool tooShort) noexcept
{
    reason = MeasureReason::none;
    // Non-finite input outranks a short source when both apply.
    if (nonFinite || tooShort)
    {
        reason = nonFinite ? MeasureReason::nonFinite : MeasureReason::tooShort;
        value = std::numeric_limits<double>::quiet_NaN();
    }
    else if (value <= -120.0)
    {
        reason = MeasureReason::noSignal;
        value = -std::numeric_limits<double>::infinity();
    }
}
} // namespace

std::uint64_t measureStepFrames (std::uint32_t sampleRate) noexcept
{
    // Rounds half up: 22050 Hz gives 221 frames per hop and 2210 per mark. The minimum of 1 keeps
    // the step above 0 even at rate 0.
    const double hop = std::floor (static_cast<double> (sampleRate) * 0.01 + 0.5);
    return 10 * static_cast<std::uint64_t> (std::max (hop, 1.0));
}

std::uint64_t measureSeriesCapacity (std::uint64_t frames, std::uint64_t stepFrames) noexcept
{
    return stepFrames == 0 ? 0 : frames / stepFrames + 1;
}

std::uint64_t measureBlockFrames (std::uint64_t framesFed, std::uint64_t frames, std::uint64_t stepFrames) noexcept
{
    if (stepFrames == 0 || framesFed >= frames)
        return 0;
    // Lies between 1 and stepFrames, so feeding always advances: with 4000 frames fed and a step
    // of 4800, 800 are left to the mark.
    const std::uint64_t toMark = stepFrames - framesFed % stepFrames;
    return std::min<std::uint64_t> ({ 1024, frames - framesFed, toMark });
}

LoudnessMark loudnessMark (const CoreLoudnessMeter& meter, std::uint64_t framesFed, std::uint64_t stepFrames) noexcept
{
    LoudnessMark mark;
    mark.momentaryLufs = meanSquareLufs (recentMean (meter, 40));
    mark.shortTermLufs = meanSquareLufs (recentMean (meter, 300));
    const bool nonFinite = meter.nonFiniteHops > 0;
    // Four steps are the 40 hops averaged above, and thirty are the 300; earlier the window is not
    // yet full.
    judge (mark.momentaryLufs, mark.momentaryReason, nonFinite, framesFed < 4 * stepFrames);
    judge (mark.shortTermLufs, mark.shortTermReason, nonFinite, framesFed < 30 * stepFrames);
    return mark;
}
void recordOptionalObservation (ObservationStore& list, std::string_view name, int index, OptionalReading value) noexcept
{
    // The detail keeps the analyser's own reason; the observation is published with its measure reason.
    const auto internal = static_cast<std::uint8_t> (value.reason);
    const MeasureReason reason = value.valid != 0 ? MeasureReason::none : measureReasonOf (internal);
    recordObservation (list, name, value.value, index, reason, internal);
}

void recordLoudnessObservation (MeasureState& m, std::string_view name, OptionalReading value) noexcept
{
    recordOptionalObservation (m.lists[0], name, -1, value);
}

void recordCountObservation (ObservationStore& list, std::string_view name, int index, std::int64_t value) noexcept
{
    // A double holds whole numbers exactly up to 2^53.
    recordObservation (list, name, static_cast<double> (value), index, MeasureReason::none, 0);
}

} // namespace vantrel::session
