#include "core/tuning/sections/StereoBurstsTuning.h"

#include "core/tuning/FootprintPlanners.h"

namespace vantrel::session::config
{
namespace
{
// Each key alone is only kept finite and sane; whether the values work together is the planner's
// question, asked once all of them bound.
constexpr NumberBounds wide { -1000000000.0, true, 1000000000.0, true };
} // namespace

bool bindStereoBursts (Binder& section, StereoBurstsTuning& out)
{
    bool bound = section.readNumber ("bandLowHz", out.bandLowHz, wide);
    bound = section.readNumber ("bandHighHz", out.bandHighHz, wide) && bound;
    bound = section.readNumber ("hopMs", out.hopMs, wide) && bound;
    bound = section.readNumber ("baselineMs", out.baselineMs, wide) && bound;
    bound = section.readNumber ("enterDb", out.enterDb, wide) && bound;
    bound = section.readNumber ("exitDb", out.exitDb, wide) && bound;
    bound = section.readInt ("eventCapacity", out.eventCapacity) && bound;
    return bound;
}

bool stereoBurstsPlanFits (const StereoBurstsTuning& bursts) noexcept
{
    BurstSettings settings;
    settings.bandLowHz = bursts.bandLowHz;
    settings.bandHighHz = bursts.bandHighHz;
    settings.hopMs = bursts.hopMs;
    settings.baselineMs = bursts.baselineMs;
    settings.enterDb = bursts.enterDb;
    settings.exitDb = bursts.exitDb;
    settings.eventCapacity = bursts.eventCapacity;
    // 8000 Hz is left out on purpose: the watched band, up to 9000 Hz, could never fit below its
    // Nyquist frequency.
    constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
    for (const double rate : rates)
        if (! planAnalysisFootprint (rate, 1, settings).ok)
            return false;
    return true;
}
} // namespace vantrel::session::config
