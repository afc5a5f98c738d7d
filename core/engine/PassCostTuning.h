#pragma once

#include "core/analysis/CostSettings.h"
#include "core/tuning/sections/CostTuning.h"

namespace vantrel::session
{
/** The thirteen cost values the engine's level statistics and cost measures use. They are the
    cost measures' own settings record (`CostSettings`), so that the render search hands them on
    without a second copy of the fields; the name `CostTuning` belongs to the bound section. */
using PassCostTuning = CostSettings;

/** The thirteen values of the bound cost table: its activity and quiet limits, its sections and
    its pumping values. */
PassCostTuning readCostTuning (const config::CostTuning& cost) noexcept;
} // namespace vantrel::session
