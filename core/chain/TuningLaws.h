#pragma once

#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/CompressorTuning.h"
#include "core/tuning/sections/EngineTuning.h"

#include <string_view>

namespace vantrel::session
{
/** The static gain curve's settings. */
struct GainComputer
{
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double kneeDb = 0.0;
    double rangeDb = 0.0;   ///< the most gain the curve may take or give, dB
    config::CompressorMode mode = config::CompressorMode::downCompress;
};

/** The glue laws' values at one depth. */
struct GlueShape
{
    double depth = 0.0;
    double ratio = 1.0;
    double threshOffsetDb = 0.0;  ///< the threshold below the detector level, dB
    double kneeDb = 0.0;
    double attackMs = 0.0;
    double divisor = 1.0;         ///< beats are divided by this for the release
};

/** Evaluates a law table ("from", "to", "law") at x, which is not clamped: "linear" runs
    straight from from to to, "geometric" multiplies evenly, "byDepth" interpolates a ratio's
    slope loss 1 - 1/ratio (capped at 0.999) instead of the ratio. A missing key or an unknown
    law stops the program. */
double applyLaw (NodeRef law, double x) noexcept;

/** x clamped to limits[key]'s "min" and "max"; NaN passes through. */
double clampToLimits (NodeRef limits, std::string_view key, double x) noexcept;

/** The static curve's gain in dB at inputDb (negative is attenuation): downward compression
    above the threshold, upward compression or downward expansion below it, with a quadratic
    knee; clamped to +-range, and 0 for a NaN result or an unknown mode. */
double gainComputerDb (const GainComputer& gc, double inputDb) noexcept;

/** The net reduction of a parallel mix of a signal reduced by reductionDb with the dry signal;
    reductionDb itself when mix is exactly 1. */
double mixGainDb (double reductionDb, double mix) noexcept;

/** The glue laws at a depth, the threshold offset, knee and attack clamped to the compressor's
    limits. */
GlueShape glueAtDepth (const EngineTuning& tuning, double depth) noexcept;

/** The shape at the smallest depth (up to 1.5) whose curve reduces the detector level by at
    least reductionDb; depth 0 for a reduction not above 0 or NaN. */
GlueShape glueShapeForReduction (const EngineTuning& tuning, double reductionDb) noexcept;

/** One beat at bpm divided by the shape's divisor, in ms, before the release limits. */
double releaseBeforeLimitsMs (const GlueShape& shape, double bpm) noexcept;

/** The release for a tempo: one beat divided by the shape's divisor, clamped to the
    compressor's release limits. */
double releaseForTempo (const EngineTuning& tuning, const GlueShape& shape, double bpm) noexcept;

/** The tempo taken when the analysis found none it trusts, "compressor.tempo.bpmWhenUnsure". */
double bpmWhenUnsure (const EngineTuning& tuning) noexcept;
} // namespace vantrel::session
