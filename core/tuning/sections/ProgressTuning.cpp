/*
 * Reads the weights and pass counts from which progress is worked out, in one branch for the
 * analysis and one for mastering. Each branch reads its numbers first and then tests a total built
 * from them, because that total serves as a divisor and single weights may be 0. The mastering
 * branch also hands a nested table to its own reader, where the steps that may not weigh 0 get a
 * higher lower limit instead of a test on a sum.
 */
#include "core/tuning/sections/ProgressTuning.h"

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr IntBounds intsWithin (std::int32_t min, std::int32_t max) noexcept { return { min, true, max, true }; }

// An analysis item may weigh 0 and so add nothing to progress; only the sum of all items is kept
// above 0.
constexpr NumberBounds weightBounds = closed (0.0, 10000000.0);
constexpr NumberBounds stepWeightBounds = closed (0.0, 1000.0);
// Whole passes, replays, the tail and the delivery steps may not weigh 0.
constexpr NumberBounds workingStepWeightBounds = closed (0.001, 1000.0);
constexpr IntBounds passCountBounds = intsWithin (1, 1000);
} // namespace

void bindProgress (Binder& section, ProgressTuning& out)
{
    section.readSection ("analysis", false, [&out] (Binder& analysis) { bindAnalysisProgress (analysis, out.analysis); });
    section.readSection ("master", false, [&out] (Binder& master) { bindMasterProgress (master, out.master); });
}

void bindAnalysisProgress (Binder& analysis, AnalysisProgressTuning& out)
{
    analysis.readNumber ("referenceSeconds", out.referenceSeconds, closed (1.0, 36000.0));
    analysis.readNumber ("estimateFromSeconds", out.estimateFromSeconds, closed (0.0, 3600.0));
    analysis.readSection ("weights", false, [&out] (Binder& weights) { bindAnalysisWeights (weights, out.weights); });

    // Progress is each item's share of the sum, so the sum must not be 0. Weights that failed
    // count with what their fields hold.
    const AnalysisWeights& w = out.weights;
    // Has to follow the weights table, as it adds up the fields stored there. Accepted weights are
    // never negative, so they add up to 0 only when each one is 0: a loudness of 5 with the rest
    // at 0 passes. A weight added to the struct belongs in this sum as well, or a table that sets
    // only that weight would be refused.
    const double sum = w.loudness + w.report + w.lowEnd120 + w.lowEnd150 + w.forensics + w.stereo + w.lowEndSweep
                     + w.stereoBursts + w.crest + w.hum + w.tempo + w.waveformIndex + w.excursionsIndex;
    if (! (sum > 0.0))
        analysis.outOfRange ("weights");
}

void bindAnalysisWeights (Binder& weights, AnalysisWeights& out)
{
    weights.readNumber ("loudness", out.loudness, weightBounds);
    weights.readNumber ("report", out.report, weightBounds);
    weights.readNumber ("lowEnd120", out.lowEnd120, weightBounds);
    weights.readNumber ("lowEnd150", out.lowEnd150, weightBounds);
    weights.readNumber ("forensics", out.forensics, weightBounds);
    weights.readNumber ("stereo", out.stereo, weightBounds);
    weights.readNumber ("lowEndSweep", out.lowEndSweep, weightBounds);
    weights.readNumber ("stereoBursts", out.stereoBursts, weightBounds);
    weights.readNumber ("crest", out.crest, weightBounds);
    weights.readNumber ("hum", out.hum, weightBounds);
    weights.readNumber ("tempo", out.tempo, weightBounds);
    weights.readNumber ("waveformIndex", out.waveformIndex, weightBounds);
    weights.readNumber ("excursionsIndex", out.excursionsIndex, weightBounds);
}

void bindMasterProgress (Binder& master, MasterProgressTuning& out)
{
    master.readNumber ("passWeight", out.passWeight, stepWeightBounds);
    master.readNumber ("measureWeight", out.measureWeight, stepWeightBounds);
    // Every accepted pass count is at least 1. The work expected with any of these counts is
    // therefore 0 only when both weights above are 0, and the one test below covers them all.
    master.readInt ("expectedPasses", out.expectedPasses, passCountBounds);
    master.readInt ("expectedPassesMaxClean", out.expectedPassesMaxClean, passCountBounds);
    master.readInt ("expectedPassesMaxDense", out.expectedPassesMaxDense, passCountBounds);
    master.readInt ("expectedPassesMaxExtreme", out.expectedPassesMaxExtreme, passCountBounds);
    master.readInt ("expectedPassesMaxNuke", out.expectedPassesMaxNuke, passCountBounds);

    // A master's progress is its done work over this expected work, which must not be 0.
    const double expected = static_cast<double> (out.expectedPasses) * out.passWeight + out.measureWeight;
    if (! (expected > 0.0))
        master.outOfRange ("passWeight");

    master.readSection ("rule4", false, [&out] (Binder& rule4) { bindRule4Progress (rule4, out.rule4); });
}

// Two weight ranges are used on purpose of the steps: converting, saturation and statistics may
// weigh 0, while the others need at least 0.001.
void bindRule4Progress (Binder& rule4, Rule4ProgressTuning& out)
{
    rule4.readNumber ("convertWeight", out.convertWeight, stepWeightBounds);
    rule4.readNumber ("saturationPassWeight", out.saturationPassWeight, stepWeightBounds);
    rule4.readNumber ("statisticsWeight", out.statisticsWeight, stepWeightBounds);
    rule4.readNumber ("wholePassWeight", out.wholePassWeight, workingStepWeightBounds);
    rule4.readNumber ("replayPassWeight", out.replayPassWeight, workingStepWeightBounds);
    rule4.readNumber ("tailWeight", out.tailWeight, workingStepWeightBounds);
    rule4.readNumber ("passRenderShare", out.passRenderShare, closed (0.0, 1.0));
    rule4.readNumber ("deliveryRenderWeight", out.deliveryRenderWeight, workingStepWeightBounds);
    rule4.readNumber ("deliveryCheckWeight", out.deliveryCheckWeight, workingStepWeightBounds);
    // Saturation may have no passes at all, but landing needs at least one.
    rule4.readInt ("saturationPasses", out.saturationPasses, intsWithin (0, 1000));
    rule4.readInt ("landingPasses", out.landingPasses, passCountBounds);
    // The reserve may be the whole of 1 but not 0, unlike the two shares beside it, which accept
    // both ends.
    rule4.readNumber ("deliveryReserve", out.deliveryReserve, closed (0.001, 1.0));
    rule4.readNumber ("impactReadShare", out.impactReadShare, closed (0.0, 1.0));
    // Read as a number and not as an integer, so a fractional count such as 1.5 is accepted.
    rule4.readNumber ("approachProbes", out.approachProbes, closed (0.0, 5.0));
}
} // namespace vantrel::session::config
