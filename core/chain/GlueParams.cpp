/*
 * Works out the glue compressor's settings from a wanted reduction, the measured levels and the
 * tempo. Measured levels are first shifted by the gain that brings the programme to the reference
 * loudness, and the threshold is built on those shifted values. The release follows from a tempo,
 * either the detected one or a tuned substitute, and is then held to limits. Values that cannot be
 * derived stay absent instead of taking a number.
 */
#include "core/chain/GlueParams.h"

#include "core/analysis/AnalysisItem.h"
#include "core/chain/ItemReadings.h"
#include "core/numeric/PortableMath.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr double trustedHeadlineLabel = 3.0;

const AnalysisItem* doneItem (std::span<const AnalysisItem> items, std::size_t kind) noexcept
{
    if (kind >= items.size() || items[kind].state != ItemState::done)
        return nullptr;
    return &items[kind];
}

OptionalNumber present (double v) noexcept
{
    return { v, true };
}

NodeRef glueNode (const EngineTuning& t, std::string_view key) noexcept
{
    return t.tuning.child ("glue").child (key);
}
} // namespace

// Everything hangs on the integrated loudness: without it no level is given. A reference of -14
// and a reading of -20 give a gain of 6 dB, so a true peak of -3 becomes +3. Peak and short-term
// level are filled independently, and the items are found by their fixed positions 0 and 2.
InputLevels inputLevels (const EngineTuning& tuning, std::span<const AnalysisItem> items) noexcept
{
    InputLevels levels;
    const auto* loudness = doneItem (items, 0);
    const auto integrated = finiteReading (loudness, "integratedLufs");
    if (! integrated.present)
        return levels;

    const double gain = tuning.tuning.child ("input").child ("referenceLufs").number() - integrated.value;
    levels.gainDb = present (gain);
    if (const auto tp = finiteReading (loudness, "truePeakDb"); tp.present)
        levels.truePeakDb = present (tp.value + gain);
    if (const auto p95 = finiteReading (doneItem (items, 2), "shortTermP95"); p95.present)
        levels.shortTermP95Db = present (p95.value + gain);
    return levels;
}

// Returns the first reading that is valid, finite and above 0; later ones of the same name are not
// looked at.
OptionalNumber headlineBpm (const AnalysisItem* tempo) noexcept
{
    if (tempo == nullptr || tempo->state != ItemState::done || tempo->readings == nullptr)
        return {};
    for (std::uint64_t i = 0; i < tempo->readingCount; ++i)
    {
        const auto& r = tempo->readings[i];
        if (r.name == "headlineBpm" && r.valid != 0 && std::isfinite (r.value) && r.value > 0.0)
            return present (r.value);
    }
    return {};
}

TempoChoice compressorTempo (const EngineTuning& tuning, const AnalysisItem& tempo) noexcept
{
    TempoChoice t;
    // No tempo is settled yet, so only the reason is passed on and found keeps its initial value.
    // The caller then decides about a fallback.
    if (tempo.state == ItemState::pending || tempo.state == ItemState::stopped)
    {
        t.reason = tempo.reason;
        return t;
    }

    const bool done = tempo.state == ItemState::done;
    const auto headline = headlineBpm (&tempo);
    bool trusted = false;
    if (done && tempo.readings != nullptr)
        for (std::uint64_t i = 0; i < tempo.readingCount; ++i)
            if (tempo.readings[i].name == "headlineLabel" && tempo.readings[i].valid != 0)
                trusted = tempo.readings[i].value == trustedHeadlineLabel; // the last one decides

    t.found = true;
    // The label alone is not enough: without a usable headline the tuned tempo is taken.
    if (trusted && headline.present)
    {
        t.detected = true;
        t.bpm = headline.value;
        return t;
    }
    t.bpm = bpmWhenUnsure (tuning);
    // A finished item with a headline that was not trusted gives no reason; one without a headline
    // counts as no signal. Other states pass on their own reason.
    t.reason = done ? (headline.present ? MeasureReason::none : MeasureReason::noSignal) : tempo.reason;
    return t;
}

GlueParams glueParamsForReduction (const EngineTuning& tuning, double reductionDb, bool noTempoFallback,
                                   const InputLevels& levels, const AnalysisItem* tempo) noexcept
{
    GlueParams p;
    p.depthDb = reductionDb;
    const auto shape = glueShapeForReduction (tuning, reductionDb);
    p.ratio = present (shape.ratio);
    p.kneeDb = present (shape.kneeDb);
    p.attackMs = present (shape.attackMs);

    // With a short-term level of -12, a detector offset of 3 and a threshold offset of -2, the
    // detector sits at -9 and the threshold at -11.
    if (levels.shortTermP95Db.present)
    {
        p.detectorDb = present (glueNode (tuning, "detectorOverP95Db").number() + levels.shortTermP95Db.value);
        p.thresholdDb = present (p.detectorDb.value + shape.threshOffsetDb);
    }

    const TempoChoice t = tempo != nullptr ? compressorTempo (tuning, *tempo) : TempoChoice {};
    if (t.found)
    {
        p.bpm = present (t.bpm);
        p.tempoDetected = t.detected;
        // Keeps the measured tempo alongside the substitute that is used in its place.
        if (! t.detected)
            p.headlineBpm = headlineBpm (tempo);
    }
    else if (noTempoFallback)
        return p;
    else
        p.bpm = present (bpmWhenUnsure (tuning));

    p.releaseMs = present (releaseBeforeLimitsMs (shape, p.bpm.value));
    p.releaseUsedMs = present (clampToLimits (tuning.tuning.child ("compressor").child ("limits"), "release", p.releaseMs.value));
    p.releaseClamped = p.releaseUsedMs.value != p.releaseMs.value;
    return p;
}

// Replaces the shape and release with fixed tuned values, taken without the limits. The tempo
// fields are cleared because the release no longer depends on them; depth, detector and threshold
// stay.
void applyGlueTicked (const EngineTuning& tuning, GlueParams& params) noexcept
{
    const NodeRef ticked = glueNode (tuning, "ticked");
    params.ratio = present (ticked.child ("ratio").number());
    params.kneeDb = present (ticked.child ("kneeDb").number());
    params.attackMs = present (ticked.child ("attackMs").number());
    params.releaseMs = present (ticked.child ("releaseMs").number());
    params.releaseUsedMs = params.releaseMs;
    params.releaseClamped = false;
    params.tempoDetected = false;
    params.bpm = {};
    params.headlineBpm = {};
}

// Works on linear gains. At a peak of 0 dB the lift equals the drive, and lower peaks are lifted
// more: a drive of 6.02 dB at a peak of -6.02 dB gives 2 × 1 + 1 = 3, about 9.54 dB. A drive of 0
// gives 0, and any drive above it keeps the logarithm's argument above 1.
double saturationLiftDb (double driveDb, double peakDb) noexcept
{
    return 20.0 * portableLog10 (portableExp10 (-peakDb / 20.0) * (portableExp10 (driveDb / 20.0) - 1.0) + 1.0);
}
} // namespace vantrel::session
