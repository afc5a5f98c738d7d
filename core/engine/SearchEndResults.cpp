/*
 * Turns the facts of a finished gain search into the headline record of the kept master, and
 * compares the loudness range of source and master. writeSearchEnd fills the readings first,
 * because the ceiling checks, the delivered mark and the causes are built on them, then adds the
 * mode verdict and the delivery status. recordRangeChange works apart from it and takes the
 * master's range as an argument. A missing figure is carried as an invalid value with a status,
 * not as an error.
 */
#include "core/engine/SearchEndResults.h"

#include "core/analysis/Observation.h"
#include "core/chain/LoudnessModes.h"

#include <cmath>
#include <string_view>

namespace vantrel::session
{
namespace
{
// A NaN or infinite value is passed on as it is with valid 0, so readers must test valid before
// using value.
HeadlineReading reading (double value) noexcept
{
    return { value, static_cast<std::uint8_t> (std::isfinite (value) ? 1 : 0) };
}

/** The mode verdict of a landed max-mode master. */
ModeVerdict maxModeVerdict (const SearchEndFacts& f) noexcept
{
    // The first match wins, so a fallback landing reports truePeak even when its shortfall is
    // finite.
    if (f.fallbackMark != 0)
        return ModeVerdict::truePeak;
    if (std::isfinite (f.shortfall))
        return ModeVerdict::overBudget;
    // Must come before the plain landingKind 0 test, which would otherwise answer ceiling for
    // these masters too.
    if (f.secondLanding != 0 && f.landingKind == 0)
        return ModeVerdict::floor;
    if (f.landingKind == 0)
        return ModeVerdict::ceiling;
    return f.landingKind == 1 && f.firstSubKind == 2 ? ModeVerdict::budget : ModeVerdict::passes;
}
} // namespace

CauseSlot causeSlot (CauseKind kind, const CauseFigures& figures) noexcept
{
    CauseSlot slot;
    double value = CauseFigures::nan;
    bool percent = false;
    switch (kind)
    {
        // Shares become percentages here: a lowShare of 0.42 gives the value 42 with percent set.
        case CauseKind::lowEnd: value = figures.lowShare * 100.0; percent = true; break;
        case CauseKind::peaks: value = figures.largestReductionDb; break;
        case CauseKind::dull: value = figures.bandShare * 100.0; percent = true; break;
        case CauseKind::otherwise: value = figures.distanceLu; break;
        case CauseKind::chosenGain: value = figures.chosenGainDb; break;
        case CauseKind::keptTruePeak: value = figures.truePeakDb; break;
        default: return slot;
    }
    // Only NaN empties the slot; an infinite figure would still be marked valid.
    if (std::isnan (value))
        return slot;
    return { kind, value, static_cast<std::uint8_t> (percent ? 1 : 0), 1 };
}

bool writeSearchEnd (const SearchEndFacts& f, SearchEndResults& out) noexcept
{
    out.target = f.target;
    out.ceiling = f.ceiling;
    out.sourceReadings = f.sourceReadings;
    out.route = 0;
    out.ditherApplied = f.ditherApplied;
    out.noOutcome = f.landingKind == 0 ? 1 : 0;

    const ProbeResult& k = f.kept;
    // Faulty blocks or non-finite samples do not invalidate the readings below, but they keep both
    // ceiling marks, and so delivered, at 0.
    const bool clean = k.faultyBlocks == 0 && k.nonFiniteSamples == 0;
    // Cleared before the test, so a kept render without usable loudness or true peak leaves six
    // invalid readings and no marks.
    out.headline = {};
    out.withinCeiling = out.fallbackOverCeiling = out.delivered = 0;
    if (k.valid != 0 && std::isfinite (k.loudness) && std::isfinite (k.truePeakDb))
    {
        using H = SearchEndResults;
        out.headline[H::loudness] = reading (k.loudness);
        out.headline[H::truePeak] = reading (k.truePeakDb);
        out.headline[H::gainApplied] = reading (k.loudness - f.sourceLoudness);
        out.headline[H::deviation] = reading (k.loudness - f.target);
        out.readingsValid = 1;
        out.readingsStatus = MeasureReason::none;
        out.headline[H::peakToLoudness] = reading (k.peakToLoudness);
        out.plrStatus = std::isfinite (k.peakToLoudness) ? MeasureReason::none : MeasureReason::nonFinite;
        const bool rangeMeasured = k.longEnough != 0 && std::isfinite (k.loudnessRange);
        out.headline[H::loudnessRange] = rangeMeasured ? reading (k.loudnessRange) : HeadlineReading {};
        out.rangeStatus = rangeMeasured ? MeasureReason::none : k.nonFiniteSamples > 0 ? MeasureReason::nonFinite : MeasureReason::tooShort;
        // A peak equal to the ceiling is within it: with a ceiling of -1.0, a peak of -1.0 passes
        // and -0.9 can count only as a fallback over the ceiling. A NaN ceiling fails both
        // comparisons, so nothing is delivered.
        out.withinCeiling = f.ceiling >= k.truePeakDb && clean ? 1 : 0;
        out.fallbackOverCeiling = f.fallbackMark != 0 && clean && f.ceiling < k.truePeakDb ? 1 : 0;
        out.delivered = f.landed != 0 && (out.withinCeiling != 0 || out.fallbackOverCeiling != 0) ? 1 : 0;
    }
    else
    {
        out.readingsValid = 0;
        // Non-finite samples take precedence over a short measurement; noSignal is left for a
        // render with no block.
        out.readingsStatus = k.nonFiniteSamples > 0 ? MeasureReason::nonFinite : k.blocks > 0 ? MeasureReason::tooShort : MeasureReason::noSignal;
        out.rangeStatus = out.plrStatus = out.readingsStatus;
    }

    // A master that missed its target says why, unless its mode aims elsewhere or it landed
    // without a loudness outcome to explain.
    out.causes = {};
    const auto mode = static_cast<config::LoudnessMode> (f.mode);
    const HeadlineReading& deviation = out.headline[SearchEndResults::deviation];
    const bool explained = f.landingKind == 0 || (f.landingKind == 1 && f.firstSubKind == 2);
    if (! isMaxMode (mode) && ! isCurve4Mode (mode) && ! explained && f.suppressNote == 0 && deviation.valid != 0
        && deviation.value != 0.0)
    {
        out.causes[0] = causeSlot (f.causes[0], f.figures);
        out.causes[1] = causeSlot (f.causes[1], f.figures);
        // Without a usable first cause the distance to the target stands in, so a deviation of
        // -0.8 is told as 0.8. The second slot stays as it was found.
        if (out.causes[0].valid == 0)
            out.causes[0] = { CauseKind::otherwise, std::abs (deviation.value), 0, 1 };
    }

    out.mode = f.mode;
    if (isMaxMode (mode) && f.landed != 0)
        out.modeVerdict = maxModeVerdict (f);

    if (f.outcome != 2 && f.landed != 0)
    {
        out.delivery.sourceFrames = f.sourceFrames;
        out.delivery.setup = f.statisticsSetup;
        // The range is tested before the cast because converting a double that does not fit 32
        // bits is undefined. NaN fails the test and gives 0; 44100.5 is cut to 44100.
        out.delivery.sourceRate = f.engineRate > 0.0 && f.engineRate < 4294967296.0 ? static_cast<std::uint32_t> (f.engineRate) : 0;
        out.delivery.rateDiffers = f.rateDiffers;
        out.delivery.mark (DeliveryStatus::notMade, DeliveryReason::noFloorKnown);
        return true;
    }
    out.delivery.mark (DeliveryStatus::failed, DeliveryReason::noTracePass);
    return false;
}

void recordRangeChange (const HeadlineReading& masterRange, MeasureReason masterStatus, const Observation* readings,
                        std::uint64_t count, bool present, MeasureReason readingsStatus, LraChange& change) noexcept
{
    change = LraChange {};
    change.masterRange = masterRange.value;
    change.masterValid = masterRange.valid;

    MeasureReason sourceStatus = readingsStatus;
    if (present)
    {
        sourceStatus = MeasureReason::unsupported;
        // The loop does not stop at a match: the last one decides, and an unusable later reading
        // withdraws a good earlier one. A null list is skipped and stays unsupported.
        for (std::uint64_t i = 0; readings != nullptr && i < count; ++i)
        {
            const Observation& o = readings[i];
            if (o.name != std::string_view ("lraLu"))
                continue;
            if (o.valid != 0 && std::isfinite (o.value))
            {
                change.sourceRange = o.value;
                change.sourceFound = 1;
                sourceStatus = MeasureReason::none;
            }
            else
            {
                change.sourceRange = LraChange::nan;
                change.sourceFound = 0;
                // An unusable reading that names no reason becomes nonFinite, so a missing source
                // range is not reported as none.
                sourceStatus = o.reason != MeasureReason::none ? o.reason : MeasureReason::nonFinite;
            }
        }
    }

    // Tested before the source, so the master's status is the one told when both ranges are
    // missing.
    if (change.masterValid == 0)
    {
        change.status = masterStatus;
        return;
    }
    if (change.sourceFound == 0)
    {
        change.status = sourceStatus;
        return;
    }
    change.changeLu = change.masterRange - change.sourceRange;
    change.changeValid = 1;
    // A source of 8 LU and a master of 6 LU give -2 LU and -25 percent. With a source of 0 the
    // change in LU stays valid, but there is no percentage to divide out.
    if (change.sourceRange > 0.0)
    {
        change.changePercent = change.changeLu * 100.0 / change.sourceRange;
        change.percentValid = 1;
        change.status = MeasureReason::none;
    }
    else
        change.status = MeasureReason::noSignal;
}
} // namespace vantrel::session
