/*
 * Binds the chain's three integers, then tests separately whether a chain with those settings can
 * be planned.
 */
#include "core/tuning/sections/ChainTuning.h"

#include "core/tuning/FootprintPlanners.h"

namespace vantrel::session::config
{
bool bindChain (Binder& root, ChainTuning& out)
{
    // Stays false if the section's callback does not run.
    bool bound = false;
    root.readSection ("chain", false, [&out, &bound] (Binder& chain) {
        // Each result gets its own variable because && between the calls would skip the later
        // reads after a failure, and their problems would go unreported.
        const bool block = chain.readInt ("internalBlock", out.internalBlock, { 1, true, 65536, true });
        const bool factor = chain.readInt ("oversampleFactor", out.oversampleFactor, { 1, true, 64, true });
        const bool taps = chain.readInt ("tapsPerPhase", out.tapsPerPhase, { 1, true, 4096, true });
        bound = block && factor && taps;
    });
    return bound;
}

bool chainPlanFits (const ChainTuning& chain, double compressorLookaheadMs, double limiterLookaheadMs, double sidechainHpfHz) noexcept
{
    // The rates the system supports, lowest first; the lowest is the hardest for the key high-pass.
    constexpr double rates[] { 8000.0, 44100.0, 48000.0, 96000.0 };
    // Four rates with two channel counts make up to eight plans; the first one refused settles the
    // answer.
    for (const double rate : rates)
        for (int channels = 1; channels <= 2; ++channels)
        {
            ChainPlanRequest request;
            request.block = chain.internalBlock;
            request.bands = 1;
            // Mono bass is requested only for two channels, while the other stages are requested
            // for both channel counts.
            request.monoBass = channels == 2 ? 1 : 0;
            request.glue = 1;
            request.oversampled = 1;
            request.limiter = 1;
            request.glueLookaheadMs = compressorLookaheadMs;
            request.limiterLookaheadMs = limiterLookaheadMs;
            request.oversampleFactor = chain.oversampleFactor;
            request.tapsPerPhase = chain.tapsPerPhase;
            request.keyHighPassHz = sidechainHpfHz;
            Footprint footprint;
            if (! planChainFootprint (rate, channels, request, footprint))
                return false;
        }
    return true;
}
} // namespace vantrel::session::config
