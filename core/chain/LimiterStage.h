#pragma once

#include "core/chain/LimiterNeeds.h"
#include "core/chain/SessionSettings.h"
#include "core/chain/SessionTuning.h"

#include <cstdint>

namespace vantrel::session
{
/** The limiter stage of a master: its ceiling, the peak clipper's verdict and cut with who set
    it, the vinyl checks, and the release, look-ahead and oversampling it runs with. */
struct LimiterStage
{
    double ceilingDbTp = 0.0;         ///< the tp override, else the row's "tp"
    PeakClipperNeed need;             ///< the clipper's verdict on the source
    std::uint8_t needlesMode = 0;     ///< effective: 0 machine, 1 a fixed cut, 2 none
    bool cutActive = false;
    double cutDb = 0.0;               ///< 0 while the cut is inactive
    std::uint8_t provenance = 0;      ///< 0 as the machine decides, 1 set by hand, 2 changed otherwise
    bool needlesAgainstMachine = false; ///< a cut by hand where the machine would not cut
    bool vinyl = false;               ///< the target is a vinyl cut
    double rowTpDbTp = 0.0;           ///< the row's own "tp"
    bool vinylCeiling = false;        ///< a vinyl target with a ceiling above its own
    bool vinylNeedles = false;        ///< a vinyl target with the clipper cutting
    double vinylTopHz = 0.0;          ///< "observations.vinylTop.aboveHz" for vinyl targets, else 0
    double releaseMs = 0.0;
    bool dualRelease = false;
    double slowReleaseMs = 0.0;
    double lookaheadMs = 0.0;
    std::int32_t oversampling = 0;    ///< at least 2
};

/** The limiter stage for the session's target and source under these stage values. A cutShare
    hand value not above 0.0005 switches the cut off whatever the needles mode; a larger one
    switches it on at needlesDb unless the mode was set by hand. A missing "limiter.slowReleaseMs"
    (or, for a vinyl target, "observations.vinylTop.aboveHz") stops the program; a missing or
    non-boolean "limiter.dualRelease" counts as false. */
LimiterStage limiterStageTuning (const SessionTuning& tuning, const StageLayers& stages) noexcept;
} // namespace vantrel::session
