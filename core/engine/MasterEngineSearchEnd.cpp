/*
 * Turns the end of the gain search into the engine's results and answers questions about the
 * chain. finishGainSearch gathers the kept master's figures into one set of facts and passes it to
 * writeSearchEnd, whose answer decides between a further trace pass and the finished state. It
 * reads search.last and search.keptResult, the same records enforceLoudnessCeiling lowers, so a
 * correction made afterwards would not reach the facts. The clipper figures and chainSummary only
 * read the chain.
 */
#include "core/engine/MasterEngine.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

// The engine's bookkeeping once its gain search has ended, and what it answers about its chain:
// the clipper's two figures and the chain summary.
namespace vantrel::session
{
namespace
{
// Needs both a place in the layout and a block size above zero; bypass is not considered here, so
// finishGainSearch tests it separately.
bool clipperOn (const MasterEngine& e) noexcept { return e.chain.layout.truePeak != 0 && e.chain.peakCut.block > 0; }
} // namespace

// The value -200.0 stands for a clipper that is off or has seen no peak, which also keeps zero out
// of the logarithm.
double MasterEngine::clipperPeakDb() const noexcept
{
    const double peak = chain.peakCut.highestPeak;
    return clipperOn (*this) && peak > 0.0 ? 20.0 * portableLog10 (std::max (peak, 1e-12)) : -200.0;
}

double MasterEngine::clipperCutP95Db() const noexcept
{
    // The clipper keeps its cuts in the same 0.1 dB bins as the limiter keeps its reductions.
    const PeakCutStage& p = chain.peakCut;
    return limiterReduction95 (p.excessHistogram.data(), PeakCutStage::histogramBins, p.framesCut, clipperOn (*this));
}

std::int32_t MasterEngine::finishGainSearch (std::int32_t outcome) noexcept
{
    // NaN says that no clipper ran, while 0.0 says that one ran without a usable or positive
    // figure. Merging the two would lose that difference.
    if (! clipperOn (*this) || chain.stages.peakClipper.bypass != 0)
        cutP95Db = std::numeric_limits<double>::quiet_NaN();
    else
    {
        const double c = clipperCutP95Db();
        cutP95Db = std::isnan (c) ? 0.0 : std::max (0.0, c);
    }

    const bool saturationRuns = chain.layout.saturation != 0 && chain.stages.saturationBypassed == 0;
    saturationDetailPresent = outcome == 1 && saturationRuns && search.keptSaturationOk != 0 ? 1 : 0;
    // Emptied when not present, so a reading from an earlier search cannot remain beside a cleared
    // flag.
    saturationDetail = saturationDetailPresent != 0 ? search.keptSaturation : SaturationReading {};

    const PassTotals& landing = search.last;
    SearchEndFacts f;
    f.outcome = outcome;
    f.landed = search.state == GainSearchState::landed ? 1 : 0;
    f.landingKind = landing.status;
    f.firstSubKind = landing.subCodes[0];
    f.fallbackMark = landing.fallbackOnly;
    f.kept = search.keptResult;
    f.target = plan.aim;
    f.ceiling = plan.ceiling;
    f.sourceLoudness = plan.sourceLufs;
    f.mode = plan.mode;
    f.causes = { landing.classification[0], landing.classification[1] };
    f.figures.lowShare = landing.bandShares[0];
    f.figures.bandShare = landing.bandShares[1];
    f.figures.largestReductionDb = landing.measurement.secondTrace.maximum;
    f.figures.distanceLu = landing.finalDistanceAbs;
    f.figures.chosenGainDb = landing.gainDb;
    f.figures.truePeakDb = search.keptResult.truePeakDb;
    f.ditherApplied = plan.chain.layout.dither != 0 && plan.chain.stages.ditherBypassed == 0 ? 1 : 0;
    f.sourceFrames = sourceFrames;
    f.engineRate = chainRate;
    f.rateDiffers = sourceRate != chainRate ? 1 : 0;
    f.statisticsSetup = deliverySetupOf (analysis.crest);
    f.secondLanding = firstLanding.secondLanding;
    f.shortfall = search.landingShortfall();

    // A true answer keeps the engine working: the state becomes tracePass and 0 is returned in
    // place of the outcome. Otherwise the range change is recorded before the state says finished.
    if (writeSearchEnd (f, results))
    {
        state = EngineState::tracePass;
        return 0;
    }
    recordLraChange();
    state = EngineState::finished;
    return outcome;
}

// Compares the range in the results with the source's, so the headline must be filled first.
// Without a job it passes on no readings and the status unsupported.
void MasterEngine::recordLraChange() noexcept
{
    const Observation* readings = job != nullptr ? job->sourceReadings : nullptr;
    std::uint64_t count = job != nullptr ? job->sourceReadingCount : 0;
    // The range is a programme reading: it lives in the second list when the job gives one.
    if (job != nullptr && job->sourceTraceReadings != nullptr && job->sourceTraceReadingCount != 0)
    {
        readings = job->sourceTraceReadings;
        count = job->sourceTraceReadingCount;
    }
    const bool present = job != nullptr && job->sourceReadingsPresent != 0;
    const MeasureReason status = job != nullptr ? job->sourceReadingsStatus : MeasureReason::unsupported;
    recordRangeChange (results.headline[SearchEndResults::loudnessRange], results.rangeStatus, readings, count, present,
                       status, results.rangeChange);
}

// An unprepared chain gives the default summary. A stage counts as on when the layout has it and
// it is not bypassed, and the figures of an inactive stage are mostly left at zero or their
// defaults.
ChainSummary MasterEngine::chainSummary() const noexcept
{
    ChainSummary out;
    const ProcessingChain& c = chain;
    if (c.prepared == 0)
        return out;
    const StageSettings& s = c.stages;
    const ChainLayout& l = c.layout;
    const bool glueOn = l.glue != 0 && s.glueRouting.glueBypassed == 0;
    const bool saturationOn = l.saturation != 0 && s.saturationBypassed == 0;
    const bool limiterOn = l.limiter != 0 && s.limiterBypassed == 0;
    const bool monoBassOn = l.monoBassA != 0 && s.monoBass.on != 0 && s.monoBassBypassed == 0;
    // Shares its bypass with the mono bass but has its own layout flag and switch, so either can
    // run alone.
    const bool highBandOn = l.monoBassB != 0 && s.monoBass.shelfOn != 0 && s.monoBassBypassed == 0;

    out.latencyFrames = c.latency;
    out.blockFrames = c.block;
    out.glueLatency = glueOn && c.glue.prepared != 0 ? c.glue.latency() : 0;
    out.saturationLatency = saturationOn ? c.saturationLatency : 0;
    out.limiterLatency = limiterOn ? c.limiter.latency() : 0;
    out.limiterLookahead = limiterOn && c.limiter.isPrepared() ? c.limiter.lookahead() : 0;
    // The limiter's factor takes precedence; the layout's factor is reported only when saturation
    // runs without the limiter.
    out.oversampling = limiterOn ? (c.limiter.isPrepared() ? c.limiterFactor : 0) : saturationOn ? l.oversamplingFactor : 0;
    out.clipperLatency = c.peakCutLatency;
    out.processingLatency = out.saturationLatency + out.glueLatency + out.clipperLatency;
    if (limiterOn && l.oversamplingFactor > 0)
    {
        // The oversampling filters' own delay at the base rate, rounded down.
        const std::int32_t f = l.oversamplingFactor;
        // A factor of 4 with 12 taps per phase gives (4 * 13 - 1) / 8, which is 51 / 8 and rounds
        // down to 6 frames.
        out.processingLatency += (f * (l.tapsPerPhase + 1) - 1) / (2 * f);
    }
    const LimiterSettings& limiter = c.limiterSettings;
    if (limiterOn)
    {
        out.limiterCeilingDb = limiter.ceilingDb;
        out.limiterReleaseMs = limiter.releaseMs;
        out.limiterSlowReleaseMs = limiter.dualRelease ? limiter.slowReleaseMs : 0.0;
        // The headroom is held to 0..12 dB: a ceiling of -1.0 with 2.5 gives 1.5, and with 15.0
        // gives 11.0.
        out.limiterThresholdDb = limiter.ceilingDb + std::clamp (limiter.cutHeadroomDb, 0.0, 12.0);
    }
    out.monoBassOn = monoBassOn ? 1 : 0;
    out.monoBassHz = monoBassOn ? s.monoBass.hz : 0.0f;
    out.monoBassWidth = monoBassOn ? s.monoBass.width : 0.0f;
    out.glueMixShare = glueOn ? s.glueRouting.glueMix : 0.0;
    if (highBandOn)
    {
        // Reported within fixed limits: a shelf set to 2000 Hz and 8 dB appears as 3000 Hz and 6
        // dB.
        out.highBandHz = std::clamp (static_cast<double> (s.monoBass.shelfHz), 3000.0, 12000.0);
        out.highBandDb = std::clamp (static_cast<double> (s.monoBass.shelfGainDb), 0.0, 6.0);
    }
    return out;
}
} // namespace vantrel::session
