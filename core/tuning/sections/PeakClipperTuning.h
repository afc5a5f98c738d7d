#pragma once

#include "core/tuning/Binder.h"

#include <array>

namespace vantrel::session::config
{
/** The peak clipper in front of the limiter: when its excursion analysis runs, the thresholds by
    which its need is judged, and the limits of a hand-set cut. Levels in dB, times in ms. */
struct PeakClipperTuning
{
    std::array<double, 2> manualDomain {}; ///< of a hand-set cut, within 0 to 6
    double littleNeedDb = 0.0;             ///< no excursion analysis at or below this limiter need
    double shortP90Ms = 0.0;
    double shortBassShare = 0.0;
    double shortPlrDb = 0.0;               ///< above longPlrDb
    double longP90Ms = 0.0;                ///< above shortP90Ms
    double longBassShare = 0.0;            ///< above shortBassShare
    double longPlrDb = 0.0;
    double clippedPerMinute = 0.0;         ///< the clip rate that makes the clipper busy; above 0
    double shortCutDb = 0.0;               ///< above betweenCutDb
    double betweenCutDb = 0.0;             ///< within manualDomain
    double bassBelowHz = 0.0;
    double densityMinusDb = 0.0;           ///< above densityWithinDb
    double densityWithinDb = 0.0;
    double kneeDb = 0.0;
    double manualMinDb = 0.0;              ///< within manualDomain
    double manualMaxDb = 0.0;              ///< within manualDomain, above manualMinDb
    double manualStepDb = 0.0;             ///< 0 is continuous
};

/** Reads the peakClipper table. Its place ("start", "limiter" or "both") is checked and not
    kept; the engine reads it from the document. */
void bindPeakClipper (Binder& section, PeakClipperTuning& out);
} // namespace vantrel::session::config
