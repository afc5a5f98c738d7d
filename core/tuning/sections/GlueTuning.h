#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/sections/KnobLimits.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::session::config
{
/** How a law moves its quantity from glue depth 0 to full depth: 1 - 1/value evenly (byDepth),
    the value evenly (linear) or its logarithm evenly (geometric). */
enum class LawKind : std::uint8_t { byDepth = 0, linear = 1, geometric = 2 };

/** One law of the glue stage: its quantity at depth 0 and at full depth, and how it moves. */
struct TuningLaw
{
    double from = 0.0;
    double to = 0.0;
    LawKind law = LawKind::linear;
};

/** The glue set for one named target. */
struct GlueTarget
{
    std::string key; ///< a row key of the targets document
    double value = 0.0;
};

/** The glue stage: the glue knob in dB, the compressor of a ticked stage, the glue of named
    targets, the laws from glue depth to compressor settings, the mix knob, and the limits of the
    compressor knobs a user may set by hand. */
struct GlueTuning
{
    /** The compressor that goes with a ticked stage. */
    struct Ticked
    {
        double ratio = 0.0;
        double kneeDb = 0.0;
        double attackMs = 0.0;
        double releaseMs = 0.0;
    };

    std::array<double, 2> domain {};   ///< dB, a rising pair within 0 to 6
    double default_ = 0.0;             ///< the key default: the glue when nothing else sets it
    double whenTicked = 0.0;           ///< the glue of a ticked stage given no value
    Ticked ticked;
    std::vector<GlueTarget> byTarget;  ///< in document order
    TuningLaw ratio;
    TuningLaw threshOffset;
    TuningLaw attack;
    TuningLaw knee;
    TuningLaw divisor;
    double knobMinDb = 0.0;
    double knobMaxDb = 0.0;            ///< above knobMinDb
    double knobStepDb = 0.0;           ///< 0 is continuous
    double detectorOverP95Db = 0.0;    ///< the detector's offset over the short-term P95 level
    std::array<double, 2> mixDomain {};
    std::array<double, 2> mixRange {};
    double mix = 0.0;                  ///< the default mix, within mixRange
    double mixStep = 0.0;
    Comfort comfort;                   ///< of the glue knob, within domain
    Comfort mixComfort;                ///< within mixDomain
    KnobLimits thresholdDbKnob;
    KnobLimits ratioKnob;
    KnobLimits kneeDbKnob;
    KnobLimits attackMsKnob;
    KnobLimits releaseMsKnob;
};

/** Reads the glue table. targetKeys are the target rows a byTarget key must name; when null the
    keys go unchecked. A byTarget entry that fails is left out of the list. */
void bindGlue (Binder& section, GlueTuning& out, const std::vector<std::string>* targetKeys);
} // namespace vantrel::session::config
