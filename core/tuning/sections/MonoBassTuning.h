#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/sections/HzComfort.h"

#include <array>
#include <string_view>

namespace vantrel::session::config
{
/** A frequency zone of the mono-bass stage. */
struct MonoBassZone
{
    double fromHz = 0.0;
    double toHz = 0.0; ///< above fromHz
};

/** The mono-bass stage. */
struct MonoBassTuning
{
    /** When the loss of making the low band mono warns and switches the stage off. */
    struct Loss
    {
        double warnFromDb = 0.0;
        double offAboveDb = 0.0; ///< at least warnFromDb
        double soundingWithinDb = 0.0;
        double soundingAtLeastS = 0.0;
    };

    /** The named crossover zones. */
    struct Zones
    {
        MonoBassZone club;
        MonoBassZone vinyl;
    };

    std::array<double, 2> frequencyDomain {}; ///< Hz of the crossover knob
    std::array<double, 2> lowWidthDomain {};
    double lowWidth = 0.0;
    std::array<double, 2> lowWidthRange {};
    double lowWidthStep = 0.0;
    std::array<double, 2> frequencyRange {};
    double frequencyStep = 0.0;               ///< 0 is continuous
    Loss loss;
    Zones zones;
    HzComfort comfort;
};

/** Reads the monoBass table: the width knob first, then the crossover knob, the loss, the comfort
    band and the zones, each bounded by the knob it depends on, or fixed bounds when that failed. */
void bindMonoBass (Binder& section, MonoBassTuning& out);

/** Reads the required zone table key of zones: fromHz, then toHz above it, both within bounds. */
void bindMonoBassZone (Binder& zones, std::string_view key, MonoBassZone& out, const NumberBounds& bounds);
} // namespace vantrel::session::config
