#pragma once

#include "core/tuning/Binder.h"

#include <cstdint>

namespace vantrel::session::config
{
/** The stereo-burst analysis: the band it watches, its hop and baseline, the levels at which a
    burst is entered and left, and how many bursts it keeps. */
struct StereoBurstsTuning
{
    double bandLowHz = 0.0;
    double bandHighHz = 0.0;
    double hopMs = 0.0;
    double baselineMs = 0.0;
    double enterDb = 0.0;         ///< over the baseline
    double exitDb = 0.0;          ///< over the baseline
    std::int32_t eventCapacity = 0;
};

/** Reads the stereoBursts table; each key is held only to wide bounds of its own. True when all
    seven keys bound without a problem, which is when stereoBurstsPlanFits may be asked. */
bool bindStereoBursts (Binder& section, StereoBurstsTuning& out);

/** True when the stereo-burst analyser plans with these values for one channel at 44100, 48000
    and 96000 Hz. */
bool stereoBurstsPlanFits (const StereoBurstsTuning& bursts) noexcept;
} // namespace vantrel::session::config
