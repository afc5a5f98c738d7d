#pragma once

#include "core/tuning/Binder.h"

#include <cstdint>
#include <vector>

namespace vantrel::session::config
{
/** The pumping measure of the cost statistics. */
struct CostPumpingTuning
{
    double highPassHz = 0.0;
    double lowPassHz = 0.0;      ///< above highPassHz, below half of minTraceRateHz
    double settleSeconds = 0.0;
    double minTraceRateHz = 0.0;
};

/** The cost statistics by sections of a track. */
struct CostSectionsTuning
{
    double changeLu = 0.0;
    double minSeconds = 0.0;
    double masterShorterByAtMost = 0.0;
    double minComparedShare = 0.0;
    std::int32_t worstNamedAbove = 0;
    double quantile = 0.0;
};

/** The damage grading of a master. */
struct CostDamageTuning
{
    double windowSeconds = 0.0;
    double hopSeconds = 0.0;              ///< a whole 1 to 4 hops make a window
    std::vector<double> gradeFloorsOdg;   ///< the ODG floors of grades 5, 4, 3 and 2, falling
    double referenceBelowDb = 0.0;
    std::int32_t resamplerTaps = 0;
};

/** The statistics that describe what a master cost the music. */
struct CostTuning
{
    double activityBelowIntegratedLu = 0.0;
    double activityFloorLufs = 0.0;
    double limiterActiveInputDb = 0.0;
    double firstBlockSeconds = 0.0;
    double blockSeconds = 0.0;
    double histogramStepDb = 0.0;
    double absoluteGateLufs = 0.0;
    double relativeGateLu = 0.0;
    double tooQuietBelowLufs = 0.0;
    double grWindowSeconds = 0.0;
    std::int32_t grTraceBucketsMin = 0;
    std::int32_t grTraceBucketsMax = 0;    ///< not below grTraceBucketsMin
    std::vector<double> printedQuantiles;  ///< always 0.5 and 0.95
    CostPumpingTuning pumping;
    CostSectionsTuning sections;
    CostDamageTuning damage;
};

/** Reads the cost table: its keys, then the required tables pumping, damage and sections, in
    this order. */
void bindCost (Binder& section, CostTuning& out);

/** Reads cost.pumping; lowPassHz must lie above highPassHz (else OutOfOrder) and below half of
    minTraceRateHz (else AboveNyquist). */
void bindCostPumping (Binder& pumping, CostPumpingTuning& out);

/** Reads cost.damage; a window must be a whole 1 to 4 hops (else OutOfRange at hopSeconds) and
    the four grade floors must fall strictly (else OutOfOrder). */
void bindCostDamage (Binder& damage, CostDamageTuning& out);

/** Reads cost.sections. */
void bindCostSections (Binder& sections, CostSectionsTuning& out);
} // namespace vantrel::session::config
