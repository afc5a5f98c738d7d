/*
 * Builds a processing chain for a rate, channel count and layout, and re-arms it between passes.
 * Preparation asks the footprint planner first, then readies the stages the layout switches on,
 * gathering the latency of each as it goes; the total and the crossfade windows are derived from
 * those. It ends by applying the pending settings and rolling once, so a new chain and a chain
 * between passes go through the same reset code. The roll uses the frame count of the pass just
 * closed to decide how much state is cleared.
 */
#include "core/engine/ProcessingChain.h"

#include "core/engine/FilterDesign.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace vantrel::session
{
namespace
{
bool on (std::uint8_t flag) noexcept
{
    return flag != 0;
}

/** The settings the glue takes at its preparation, before the pending ones are applied. */
GlueSettings gluePreparationSettings (double lookaheadMs) noexcept
{
    // Only the look-ahead comes from the caller. It has to be in place at this point because the
    // chain reads the glue's latency right after configuring it with these settings.
    GlueSettings s;
    s.curve.detectorRms = 0;
    s.curve.unlinked = 0;
    s.curve.rmsWindowMs = 5.0;
    s.curve.mode = 0;
    s.curve.thresholdDb = -18.0;
    s.curve.ratio = 2.0;
    s.curve.kneeDb = 6.0;
    s.curve.rangeDb = 60.0;
    s.curve.attackMs = 10.0;
    s.curve.releaseMs = 100.0;
    s.curve.makeupDb = 0.0;
    s.curve.autoMakeup = 0;
    s.lookaheadMs = lookaheadMs;
    return s;
}
} // namespace

void chainStateDefaults (ProcessingChain& chain) noexcept
{
    // The stages own buffers and the limiter has no assignment, so the record is built again in
    // its place: every member takes its default and every buffer it held is released.
    std::destroy_at (&chain);
    // Borrowed pointers such as the trace statistics, the block sink and a staged capture return
    // to null as well, so they must be attached again, and the chain must be prepared again before
    // it processes.
    std::construct_at (&chain);
}

bool prepareChain (ProcessingChain& chain, double rate, int channels, const ChainLayout& layout) noexcept
{
    // Cleared first, so that every early return below leaves the chain unprepared. The zeroed
    // frame count makes the roll at the end treat the chain as fresh and restart the stages before
    // the limiter too.
    chain.prepared = 0;
    chain.framesThisPass = 0;
    chain.lastPassRan = 0;

    Footprint footprint;
    if (! planChainFootprint (rate, channels, chainPlanRequest (layout), footprint))
        return false;
    chain.layout = layout;
    chain.sampleRate = rate;
    chain.channels = channels;
    chain.block = layout.block;
    // The ramp length in frames: 48000 Hz gives 1440.
    chain.thirtyMs = static_cast<std::int32_t> (std::lround (rate * 0.03));
    try
    {
        // The function is noexcept, so an allocation failure that escaped would end the program;
        // it is turned into a refusal here.
        chain.mainBuffer.assign (footprint.blockSamples, 0.0f);
        if (layout.hpfHz > 0.0)
            chain.hpfBuffer.assign (footprint.keyHighPassSamples, 0.0f);
        else
            chain.hpfBuffer.resize (0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (on (layout.bands))
    {
        // The bank is kept from an earlier preparation; its bands are prepared anew.
        try
        {
            if (chain.bandBank == nullptr)
                chain.bandBank = std::make_unique<BandBank>();
            if (! chain.bandBank->prepare (rate, layout.block, channels))
                return false;
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    else
    {
        chain.bandBank.reset();
    }

    if (on (layout.monoBassA) || on (layout.monoBassB))
        if (! chain.monoBass.prepare (rate, channels))
            return false;

    chain.glueLatency = 0;
    if (on (layout.glue))
    {
        // The rings hold at least 1 ms, so a look-ahead set later within that needs no memory.
        if (! chain.glue.prepare (rate, layout.block, channels, std::max (1.0, layout.glueLookaheadMs)))
            return false;
        // The configured look-ahead is the layout's own, even when the rings were sized for the 1
        // ms minimum. The latency is read after this call, and the dry delay is sized from it.
        chain.glueSettings = gluePreparationSettings (layout.glueLookaheadMs);
        chain.glue.configure (chain.glueSettings);
        chain.glueLatency = chain.glue.latency();
        if (! chain.glueDelay.prepare (channels, layout.block, chain.glueLatency + 2))
            return false;
    }

    chain.saturationLatency = 0;
    if (on (layout.saturation))
    {
        if (! chain.shaper.prepare (rate, layout.block, channels, layout.oversamplingFactor, layout.tapsPerPhase, 0))
            return false;
        chain.saturationLatency = chain.shaper.latency();
        if (! chain.saturationDelay.prepare (channels, layout.block, chain.saturationLatency + 2))
            return false;
    }

    chain.limiterFactor = 1;
    // At least one frame, so the crossfade length is never zero; 48000 Hz gives 480.
    chain.tenMs = std::max (1, static_cast<int> (std::lround (rate * 0.01)));
    // Needs the saturation latency found above. With the stage off the latency is 0 and the window
    // 1; a latency of 32 gives 65.
    chain.saturationWindow = 2 * chain.saturationLatency + 1;

    chain.limiterLatency = 0;
    int oversamplerLatency = 0, lookahead = 0;
    if (on (layout.limiter))
    {
        try
        {
            if (! chain.limiter.prepare (rate, layout.block, channels, chainLimiterLayout (layout)))
                return false;
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        // The limiter may accept the layout and still report itself unprepared. That does not fail
        // the chain: the factor becomes 0, the latency stays 0, and the delay line is prepared all
        // the same.
        if (chain.limiter.isPrepared())
        {
            lookahead = chain.limiter.lookahead();
            // The part of the limiter's latency beyond its look-ahead, never negative. A latency
            // of 300 with a look-ahead of 240 leaves 60, and the window below becomes 2 x 60 + 1 +
            // 240 = 361.
            oversamplerLatency = std::max (0, chain.limiter.latency() - lookahead);
            chain.limiterFactor = std::max (2, layout.oversamplingFactor);
            chain.limiterLatency = lookahead + oversamplerLatency;
        }
        else
        {
            chain.limiterFactor = 0;
        }
        if (! chain.limiterDelay.prepare (channels, layout.block, chain.limiterLatency + 2))
            return false;
    }
    chain.limiterWindow = 2 * oversamplerLatency + 1 + lookahead;

    if (on (layout.dither))
        if (! chain.dither.prepare (rate, channels))
            return false;

    if (layout.hpfHz > 0.0)
    {
        // Designed once and copied to all sixteen channel slots, whatever the channel count. The
        // filter states are zeroed by the roll below.
        const BiquadSection section = matchedHighPass (layout.hpfHz, rate, 0.7071067811865476);
        for (KeyHighPass& k : chain.hpf)
            k.section = section;
    }

    chain.peakCutLatency = 0;
    if (on (layout.truePeak))
    {
        if (! chain.peakCut.prepare (rate, layout.block, channels, layout.oversamplingFactor, layout.tapsPerPhase))
            return false;
        chain.peakCutLatency = chain.peakCut.latency;
    }

    // Stages that are switched off contribute the 0 set above. The bands, the mono bass and the
    // dither add no term.
    chain.latency = layout.block + chain.peakCutLatency + chain.limiterLatency + chain.saturationLatency + chain.glueLatency;
    // The update runs before the roll because the roll settles each gain ramp on the target it
    // finds. The prepared flag is raised last, once nothing can fail any more.
    chain.updateStages();
    chain.rollPassTotals();
    chain.prepared = 1;
    return true;
}

void ProcessingChain::rollPassTotals() noexcept
{
    // Two rolls in a row are not the same as one: the second sees no frames, so it restarts the
    // stages before the limiter and sets the last pass's count to 0.
    lastPassRan = framesThisPass > 0 ? 1 : 0;
    framesLastPass = lastPassRan != 0 ? framesThisPass : 0;
    framesThisPass = 0;
    if (traceStatistics != nullptr)
        traceStatistics->reset();
    // Frames still waiting for a full block are discarded here, so a caller that wants them must
    // push them through before rolling.
    std::fill (mainBuffer.begin(), mainBuffer.end(), 0.0f);
    position = 0;

    // Only a chain that is fresh, or whose last pass ran nothing, restarts the stages before the
    // limiter: after a real pass they carry over, so the next pass continues where it left off.
    if (lastPassRan == 0)
    {
        saturationHistogram.clear();
        if (bandBank != nullptr)
            bandBank->reset();
        if ((on (layout.monoBassA) || on (layout.monoBassB)) && monoBass.prepared != 0)
            monoBass.applySettings();
        if (on (layout.glue))
        {
            glue.reset();
            glueDelay.clear();
        }
        if (on (layout.saturation) && shaper.prepared != 0)
        {
            shaper.reset();
            saturationDelay.clear();
        }
        if (on (layout.truePeak) && peakCut.block > 0)
            peakCut.reset();
        for (KeyHighPass& k : hpf)
            k.states = {};
        std::fill (hpfBuffer.begin(), hpfBuffer.end(), 0.0f);
    }

    // Unlike the stages above, the limiter restarts on every roll, together with its dry delay, so
    // that both begin the pass empty and aligned.
    if (on (layout.limiter) && limiter.isPrepared())
    {
        limiter.reset();
        limiterDelay.clear();
    }
    if (on (layout.dither) && dither.ready != 0)
        dither.seed();

    for (GainRamp* ramp : { &inputGainRamp, &secondGainRamp, &glueMixRamp })
        setGainTarget (*ramp, ramp->target, 0, true);
    saturationFade = {};
    limiterFade = {};
    rampsAtOnce = 1;
    settingsApplied = 1;
    appliedOnce = 0;

    // A staged capture is replayed by the pass that starts now, and only by it.
    replayCache = stagedFrames > 0 ? 1 : 0;
    // Copied before the staging is cleared. Because the staging is then empty, a further roll
    // without a new capture switches the replay off.
    cacheChannels = replayCache != 0 ? stagedChannels : std::array<const float*, 16> {};
    cacheFrames = replayCache != 0 ? stagedFrames : 0;
    cacheReadPos = 0;
    stagedChannels = {};
    stagedFrames = 0;
}
} // namespace vantrel::session
