/*
 * Reports how the total reduction of a master was divided between glue, saturation, peak cut and
 * limiter, against the shares set by hand. It gathers each stage's reduction, scales the asked
 * shares to fit within 1 and has a verdict made for the first three stages. Those verdicts are
 * then refined in order: first the saturation's drive, then how the rebalancing settled. The
 * limiter gets whatever share remains.
 */
#include "core/engine/ShareReport.h"

#include "core/engine/MasterEngine.h"
#include "core/engine/ShareVerdict.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
/** A reduction as a share of the total takes: the reading's value when valid, NaN and negatives as 0. */
double partOf (const Reading& r) noexcept
{
    return r.status == readingValid && std::isfinite (r.value) && r.value > 0.0 ? r.value : 0.0;
}

double atLeastZero (double v) noexcept { return std::isfinite (v) && v > 0.0 ? v : 0.0; }

/** A stop of 7 (short of its share) told apart by how the rebalancing left that stage. */
void settledStop (DeviceShare& d, RebalanceState::Settle settled, std::uint8_t gaveUp) noexcept
{
    // Other stops already name a definite cause and must survive.
    if (d.stop != 7)
        return;
    if (settled == RebalanceState::Settle::reached)
        d.stop = 12;
    else if (settled == RebalanceState::Settle::gaveUp)
        d.stop = gaveUp;
}
} // namespace

DeviceShares shareReport (const MasterEngine& e, const CostReadings& c) noexcept
{
    DeviceShares out;
    const EnginePlan& p = e.plan;
    if (p.handSharesSet == 0)
        return out;

    const StageSettings& stages = e.chain.targetStages;
    const ChainLayout& layout = e.chain.layout;
    const bool glueRan = layout.glue != 0 && stages.glueRouting.glueBypassed == 0;
    const bool saturationRan = layout.saturation != 0 && stages.saturationBypassed == 0;

    const double g = partOf (c[glueReductionTop]);
    const double s = partOf (c[saturationRatioTwo]);
    const double q = atLeastZero (e.search.keptResult.limiterReduction95);
    const double l = partOf (c[limiterReductionTop]);
    const double clip = e.cutP95Db;
    const bool clipped = std::isfinite (clip);
    // With a finite clip of 2 dB and q of 0.5 dB, the cut gets 2 and the limiter side 0.5; without
    // one, q itself is the cut's part and nothing is extra.
    const double cutPart = clipped ? clip : q;
    const double extraPart = clipped ? q : 0.0;
    const double total = s + g + cutPart + l + extraPart;

    double sum = 0.0;
    for (const double share : { p.glueShareHand, p.saturationShareHand, p.cutShareHand })
        if (! std::isnan (share))
            sum += std::clamp (share, 0.0, 1.0);
    // Shares of 0.6, 0.5 and 0.4 add up to 1.5, so each is scaled by 2/3; sums up to 1 stay as
    // they are.
    const double scale = sum > 1.0 ? 1.0 / sum : 1.0;

    const PeakClipperBlock& clipper = stages.peakClipper;
    // NaN marks that neither form of cut was active; the empty depth then also tells the verdict
    // that the stage did not run.
    const double cutDepth = clipped ? clipper.cutDb : stages.limiter.peakCut ? stages.limiter.cutHeadroomDb : std::nan ("");
    const std::optional<double> depth = std::isnan (cutDepth) ? std::nullopt : std::optional<double> (cutDepth);

    DeviceShare& glue = out.entries[DeviceShares::glue];
    DeviceShare& saturation = out.entries[DeviceShares::saturation];
    DeviceShare& cut = out.entries[DeviceShares::peakCut];
    DeviceShare& limiter = out.entries[DeviceShares::limiter];
    glue = shareVerdict (scale, total, p.glueShareHand, g, glueRan, stages.glueRouting.glueMix, mixedShare);
    saturation = shareVerdict (scale, total, p.saturationShareHand, s, saturationRan,
                               static_cast<double> (stages.saturation.mix), mixedShare);
    cut = shareVerdict (scale, total, p.cutShareHand, cutPart, depth.has_value(), depth, peakCutShare);

    // The saturation's drive on the scale of its law; at its cap a short share is the cap's doing.
    const double x = p.driveRatio;
    const double d = static_cast<double> (stages.saturation.liftDb);
    if (saturationRan && std::isfinite (x) && x > 0.0)
    {
        // A lift of about 6.02 dB has gain 2; with a ratio of 0.5 that is (2 - 1) / 0.5 + 1 = 3,
        // or about 9.54 dB.
        saturation.drive = 20.0 * portableLog10 ((portableExp10 (d / 20.0) - 1.0) / x + 1.0);
        // A mix at 100 % falls short either with the lift within 0.05 dB of the steered drive, or
        // below it. The second case becomes 7, which the settling step below may still refine, so
        // this must run first.
        if (saturation.stop == 1)
            saturation.stop = std::isfinite (p.steeredDriveDb) && d >= p.steeredDriveDb - 0.05 ? 10 : 7;
    }

    const std::array<RebalanceState::Settle, 3>& settled = e.store.landingSettled;
    settledStop (glue, settled[0], 11);
    settledStop (saturation, settled[1], 11);
    settledStop (cut, settled[2], 13);

    // Asked shares adding up to 0.7 leave 0.3 for the limiter; scaled sums leave about 0.
    const double asked = 1.0 - scale * sum;
    limiter.asked = std::isfinite (asked) && asked > 0.0 ? asked : 0.0;
    if (total > 0.0)
        limiter.took = (l + extraPart) / total;
    limiter.gain = l;
    limiter.stop = 8;

    out.totalReduction = total;
    // A negative count would wrap to a huge unsigned number.
    out.rebalances = static_cast<std::uint32_t> (std::max (0, e.store.landingRebalances));
    if (clipped)
        out.regrownPeaks = q;
    out.planned = true;
    return out;
}
} // namespace vantrel::session
