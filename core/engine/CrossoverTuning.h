#pragma once

#include "core/analysis/LinkwitzRileyCrossover.h"

namespace vantrel::session
{
/** Tunes one of the engine's fourth-order Linkwitz-Riley crossovers to a frequency, each section
    at its own rate, between 1 Hz and 0.49 of that rate, with the platform's tangent (the engine's
    filters use the standard functions; the analysis crossover keeps its portable design). The
    frequency is stored as given and the states are kept, so it may move while running. */
void crossoverSetFrequency (LinkwitzRileyCrossover& crossover, float hz) noexcept;
} // namespace vantrel::session
