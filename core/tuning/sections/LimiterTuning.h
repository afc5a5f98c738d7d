#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/sections/KnobLimits.h"
#include "core/tuning/sections/PeakClipperTuning.h"

#include <array>

namespace vantrel::session::config
{
/** The limiter at the end of the chain, its peak clipper and the limits of its two user knobs. */
struct LimiterTuning
{
    double ceilingMarginDb = 0.0;            ///< used when the ceiling is chosen, 0 to 3
    double lookaheadMs = 0.0;                ///< 0 to 20
    double releaseMs = 0.0;                  ///< at least 1
    bool dualRelease = false;                ///< two releases, the second slowReleaseMs
    double slowReleaseMs = 0.0;              ///< at least 1, not below releaseMs
    PeakClipperTuning peakClipper;
    KnobLimits releaseMsKnob;                ///< releaseMsDomain, Range, Step and Comfort
    KnobLimits lookaheadMsKnob;              ///< lookaheadMsDomain, Range, Step and Comfort
    std::array<double, 2> oversamplingDomain {}; ///< the smallest and largest factor, integers 2 to 16
};

/** Reads the limiter table with its peakClipper table and knob limits. */
void bindLimiter (Binder& section, LimiterTuning& out);
} // namespace vantrel::session::config
