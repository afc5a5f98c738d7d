/*
 * Judges a measured delivery render, then either corrects the gain and starts one more render or
 * records the result and finishes the engine. The corrected gain reaches the chain through its
 * stage settings. Once the second render has been measured, the retried flag closes both
 * correction branches, so that visit can only record or fail.
 */
#include "core/engine/FinalPeakCheck.h"

#include "core/engine/MasterEngine.h"
#include "core/engine/ProbeResult.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
std::int32_t fail (MasterEngine& e) noexcept
{
    e.state = EngineState::failed;
    return 2;
}

/** Renders the delivery once more with the corrected gain; a render that cannot start fails. */
std::int32_t renderAgain (MasterEngine& e) noexcept
{
    FinalPeakCheck& c = e.finalCheck;
    c.retried = 1;
    e.work.secondPhase = 1;
    e.plan.chain.stages.inputGainDb = c.gainDb;
    return e.startAsIsRender() ? 0 : fail (e);
}
} // namespace

std::int32_t finalPeakCheck (MasterEngine& e) noexcept
{
    return finalPeakCheck (e, e.measures.truePeak.truePeakMax(), e.measures.truePeak.samplePeakMax());
}

std::int32_t finalPeakCheck (MasterEngine& e, double truePeak, double samplePeak) noexcept
{
    FinalPeakCheck& c = e.finalCheck;
    if (std::isnan (truePeak) || std::isnan (samplePeak))
        return fail (e);
    const double peak = std::max (truePeak, samplePeak);
    const double peakDb = probePeakDb (peak);
    const double ceiling = e.plan.ceiling;
    StageSettings& stages = e.plan.chain.stages;
    const bool limiterOn = e.plan.chain.layout.limiter != 0 && stages.limiterBypassed == 0;
    const bool pushed = limiterOn && c.pushDb > 0.0;

    if (peakDb > ceiling - 0.01 && c.retried == 0)
    {
        // With a ceiling of -1 dB and a peak of -0.7 dB this is 0.31, which aims the next peak
        // 0.01 dB under the ceiling.
        double overshoot = std::max (0.01, peakDb - ceiling + 0.01);
        if (std::isnan (overshoot))
            overshoot = 0.01;
        c.gainDb -= overshoot;
        if (pushed)
            stages.limiter.ceilingDb -= overshoot;
        return renderAgain (e);
    }

    // An unset reading or limit is NaN, which makes the comparison false, so no raise is tried.
    if (pushed && c.retried == 0 && c.levelReading < c.levelLimit - 0.02)
    {
        const double room = std::min (c.levelLimit - c.levelReading, c.gainLimit - c.gainDb);
        if (room > 0.0)
        {
            c.gainDb += room;
            c.pushDb += room;
            c.raised = 1;
            return renderAgain (e);
        }
    }

    c.recorded = 1;
    c.loudness = c.levelReading;
    c.truePeakDb = peakDb;
    c.peak = peak;
    c.resultGainDb = c.gainDb;
    // After a retry, a peak still above the ceiling is recorded as not deliverable, yet the engine
    // finishes.
    c.withinCeiling = peakDb <= ceiling ? 1 : 0;
    c.delivered = c.withinCeiling;
    c.peakToLoudness = peakDb - c.levelReading;
    c.offsetDb = limiterOn ? stages.limiter.ceilingDb : FinalPeakCheck::nan;
    e.state = EngineState::finished;
    return 1;
}
} // namespace vantrel::session
