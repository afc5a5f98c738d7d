/*
 * Evaluates the tuning's laws and the static compressor curve, and inverts that curve to find the
 * glue settings for a wanted reduction. glueAtDepth turns one depth into a shape through applyLaw
 * and the limits; glueShapeForReduction bisects over depth, running each trial shape through
 * gainComputerDb. The release functions then combine a shape's divisor with a tempo. No state is
 * kept between calls.
 */
#include "core/chain/TuningLaws.h"

#include "core/numeric/PortableMath.h"
#include "core/tuning/TuningTrap.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
NodeRef limitsOf (const EngineTuning& t) noexcept
{
    return t.tuning.child ("compressor").child ("limits");
}

/** The knee's share of an overshoot o: 0 below the knee, o above it, quadratic inside. */
double kneeCurve (double o, double kneeDb) noexcept
{
    const double w = kneeDb * 0.5;
    if (o <= -w)
        return 0.0;
    if (o >= w)
        return o;
    // The parabola meets both neighbours without a step: with a 6 dB knee w is 3, so o = -3 gives
    // 0, o = 0 gives 9 / 12 = 0.75 and o = 3 gives 36 / 12 = 3.
    return (o + w) * (o + w) / (2.0 * kneeDb);
}

double overshoot (double o, double kneeDb) noexcept
{
    return kneeDb <= 0.0 ? (o > 0.0 ? o : 0.0) : kneeCurve (o, kneeDb);
}
} // namespace

double applyLaw (NodeRef law, double x) noexcept
{
    const double from = law.child ("from").number();
    const double to = law.child ("to").number();
    const NodeRef kind = law.child ("law");
    if (kind.kind() != 0)
        tuningTrap();

    const auto name = kind.text();
    if (name == "linear")
        return from + (to - from) * x;
    // From 10 to 40, x = 0.5 gives 10 * 2^(0.5 * 2) = 20. Both ends must be non-zero and of the
    // same sign for the logarithm to be finite.
    if (name == "geometric")
        return from * portableExp2 (x * portableLog2 (to / from));
    if (name == "byDepth")
    {
        // Ratios 2 and 4 have slope losses 0.5 and 0.75; x = 0.5 gives 0.625, a ratio of about
        // 2.67 where a linear run gives 3.
        const double lossFrom = 1.0 - 1.0 / from;
        const double lossTo = 1.0 - 1.0 / to;
        double d = lossFrom + (lossTo - lossFrom) * x;
        // The cap keeps the ratio finite (at most 1000); NaN stays NaN.
        if (d > 0.999)
            d = 0.999;
        return 1.0 / (1.0 - d);
    }
    tuningTrap();
}

double clampToLimits (NodeRef limits, std::string_view key, double x) noexcept
{
    const NodeRef entry = limits.child (key);
    const double high = entry.child ("max").number();
    const double low = entry.child ("min").number();
    if (x > high)
        return high;
    if (x < low)
        return low;
    return x;
}

double gainComputerDb (const GainComputer& gc, double inputDb) noexcept
{
    // The share of each decibel of overshoot that the ratio removes: 0.75 at 4:1, so 8 dB over a
    // hard knee gives -6 dB.
    const double slopeLoss = 1.0 - 1.0 / gc.ratio;
    double y = 0.0;
    switch (gc.mode)
    {
        case config::CompressorMode::downCompress:
            y = -overshoot (inputDb - gc.thresholdDb, gc.kneeDb) * slopeLoss;
            break;
        case config::CompressorMode::upCompress:
            y = overshoot (gc.thresholdDb - inputDb, gc.kneeDb) * slopeLoss;
            break;
        case config::CompressorMode::downExpand:
            y = -(gc.ratio - 1.0) * overshoot (gc.thresholdDb - inputDb, gc.kneeDb);
            break;
        default:
            return 0.0;
    }
    if (y > gc.rangeDb)
        y = gc.rangeDb;
    if (y < -gc.rangeDb)
        y = -gc.rangeDb;
    // NaN slips through both range tests, since comparisons with it are false, and is caught only
    // here.
    return std::isnan (y) ? 0.0 : y;
}

double mixGainDb (double reductionDb, double mix) noexcept
{
    if (mix == 1.0)
        return reductionDb;
    // The two signals add as linear amplitudes: 20 dB of reduction at mix 0.5 gives 0.5 * 0.1 +
    // 0.5 = 0.55, a net 5.19 dB.
    return -20.0 * portableLog10 (mix * portableExp10 (-reductionDb / 20.0) + (1.0 - mix));
}

GlueShape glueAtDepth (const EngineTuning& tuning, double depth) noexcept
{
    const NodeRef glue = tuning.tuning.child ("glue");
    const NodeRef limits = limitsOf (tuning);
    GlueShape s;
    s.depth = depth;
    s.ratio = applyLaw (glue.child ("ratio"), depth);
    s.threshOffsetDb = clampToLimits (limits, "threshOffset", applyLaw (glue.child ("threshOffset"), depth));
    s.kneeDb = clampToLimits (limits, "knee", applyLaw (glue.child ("knee"), depth));
    s.attackMs = clampToLimits (limits, "attack", applyLaw (glue.child ("attack"), depth));
    s.divisor = applyLaw (glue.child ("divisor"), depth);
    return s;
}

GlueShape glueShapeForReduction (const EngineTuning& tuning, double reductionDb) noexcept
{
    // Written as a negation so that NaN takes this branch too.
    if (! (reductionDb > 0.0))
        return glueAtDepth (tuning, 0.0);

    double lo = 0.0;
    double hi = 1.5;
    // The bisection relies on the reduction growing with depth. It ends when no double lies
    // between lo and hi, or after 200 steps. A reduction that no tried depth reaches leaves hi at
    // 1.5.
    for (int i = 0; i < 200; ++i)
    {
        const double mid = lo + (hi - lo) * 0.5;
        if (! (mid > lo && mid < hi))
            break;
        const auto shape = glueAtDepth (tuning, mid);
        GainComputer gc;
        // The detector level is taken as 0 dB, so the offset serves as the threshold: -10 at 2:1
        // without a knee gives 5 dB of reduction.
        gc.thresholdDb = std::isfinite (shape.threshOffsetDb) ? shape.threshOffsetDb : 0.0;
        gc.ratio = std::isfinite (shape.ratio) && shape.ratio > 1.0 ? shape.ratio : 1.0;
        gc.kneeDb = std::isfinite (shape.kneeDb) && shape.kneeDb > 0.0 ? shape.kneeDb : 0.0;
        // The default range of 0 would clamp every gain to 0 and the search would learn nothing.
        gc.rangeDb = 400.0;
        gc.mode = config::CompressorMode::downCompress;
        if (reductionDb > -gainComputerDb (gc, 0.0))
            lo = mid;
        else
            hi = mid;
    }
    // The upper end, so the reduction at the detector level reaches the wanted one.
    return glueAtDepth (tuning, hi);
}

double releaseBeforeLimitsMs (const GlueShape& shape, double bpm) noexcept
{
    // At 120 bpm a beat is 500 ms, and a divisor of 4 leaves 125 ms.
    return 60000.0 / bpm / shape.divisor;
}

double releaseForTempo (const EngineTuning& tuning, const GlueShape& shape, double bpm) noexcept
{
    return clampToLimits (limitsOf (tuning), "release", releaseBeforeLimitsMs (shape, bpm));
}

double bpmWhenUnsure (const EngineTuning& tuning) noexcept
{
    return tuning.tuning.child ("compressor").child ("tempo").child ("bpmWhenUnsure").number();
}
} // namespace vantrel::session
