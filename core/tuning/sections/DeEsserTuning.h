#pragma once

#include "core/tuning/Binder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel::session::config
{
/** The de-esser knob: an equaliser band with a detector, depth and loudness-change limits. */
struct DeEsserTuning
{
    bool offered = false;
    bool automatic = false;
    double manualDepthDb = 0.0;        ///< within depthDb
    std::int32_t band = 0;             ///< the chain's equaliser band, 0 to 23
    double q = 0.0;
    double atk = 0.0;
    double rel = 0.0;
    double offsetDb = 0.0;
    double ratioSlope = 0.0;
    double minDepthDb = 0.0;
    double maxDepthDb = 0.0;           ///< above minDepthDb
    double confidenceAbove = 0.0;
    double minDeltaLufs = 0.0;
    double maxDeltaLufs = 0.0;         ///< above minDeltaLufs
    double centreStepHz = 0.0;
    double widthStepOct = 0.0;
    double depthStepDb = 0.0;
    std::array<double, 2> centreHz {};
    std::array<double, 2> widthOct {};
    std::array<double, 2> depthDb {};
    std::vector<double> witnessQuantiles; ///< strictly rising, 0 to 1
};

/** Reads the deEsser table, claiming its band in usedBands. */
void bindDeEsser (Binder& section, DeEsserTuning& out, std::vector<std::int32_t>& usedBands);
} // namespace vantrel::session::config
