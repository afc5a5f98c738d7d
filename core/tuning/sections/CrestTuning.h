#pragma once

#include "core/tuning/Binder.h"

#include <cstdint>
#include <vector>

namespace vantrel::session::config
{
/** The crest analysis: three band edges, its hop grid and its floors. */
struct CrestTuning
{
    std::vector<double> bandEdgesHz; ///< three rising crossover edges
    double hopMs = 0.0;              ///< on a 10 ms step
    std::int32_t blockHops = 0;      ///< hops that make one block
    double bandShareFloorDb = 0.0;
    double floorDb = 0.0;
    double belowMeanSquareDb = 0.0;
    double noProgrammeDb = 0.0;
};

/** Reads the crest table. True when the keys the analyser is planned with bound: three band
    edges, hopMs (also when it is off its step), blockHops and the two floors, which is when
    crestPlanFits may be asked. */
bool bindCrest (Binder& section, CrestTuning& out);

/** True when the crest analyser's band meter plans with these values for one channel and a
    minute of frames at 8000, 44100, 48000 and 96000 Hz; false unless there are three edges. */
bool crestPlanFits (const CrestTuning& crest) noexcept;
} // namespace vantrel::session::config
