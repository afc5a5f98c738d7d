/*
 * Ends a pass of the analyser and turns its running sums into results. An instance that ran its
 * own spectrum ends through finish, which derives the band figures in finishBands; one without a
 * spectrum can instead take them from a finished twin through adoptBands. Both ways close the open
 * block first, settle the energy status and set finished, after which feed takes nothing more.
 */
#include "core/analysis/LowEndAnalyzer.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
bool finite (double x) noexcept { return std::isfinite (x); }

// Judges the low band alone, over the whole pass. Having no finite frame is reported apart from
// having frames without low-band energy.
LowEndStatus energyStatusOf (const LowEndAnalyzer& a) noexcept
{
    if (a.finiteSamples == 0)
        return LowEndStatus::noFiniteSample;
    return a.lowMid.value() + a.lowSide.value() > 0.0 ? LowEndStatus::ready : LowEndStatus::noEnergy;
}
} // namespace

// The early returns leave peakBand, peakDensityBand and secondBand at the -1 that reset gave them,
// so bandStatus has to be read before any index is used.
void LowEndAnalyzer::finishBands() noexcept
{
    if (usedWindows == 0 && rejectedWindows == 0)
    {
        bandStatus = LowEndStatus::noWindow;
        return;
    }
    if (usedWindows == 0)
    {
        bandStatus = LowEndStatus::noUsableWindow;
        return;
    }
    const double u = 1.0 / static_cast<double> (usedWindows);
    totalBandEnergy = 0.0;
    bool broken = false;
    for (std::int32_t b = 0; b < noteCount; ++b)
    {
        NoteBand& n = bands[b];
        n.meanMidPower = u * bandSums[3 * b];
        n.meanSidePower = u * bandSums[3 * b + 1];
        n.meanPower = n.meanMidPower + n.meanSidePower;
        n.powerPerHz = n.widthHz > 0.0 ? n.meanPower / n.widthHz : 0.0;
        n.centroidHz = n.meanPower > 0.0 ? u * bandSums[3 * b + 2] / n.meanPower : 0.0;
        // The distance of the centroid from the note in cents: a centroid of 56 Hz in the band
        // around 55 Hz gives about 31. The band edges lie at about 50 cents either way.
        n.centroidCents = n.centroidHz > 0.0 && n.centreHz > 0.0 ? 1200.0 * portableLog2 (n.centroidHz / n.centreHz) : 0.0;
        // Bands above noteTopHz get their own means but stay out of the total, and so out of
        // bandShare and peakShare.
        if (b < topNotes)
            totalBandEnergy += n.meanPower;
        broken = broken || ! finite (n.meanPower) || ! finite (n.powerPerHz) || ! finite (n.centroidHz) || ! finite (n.centroidCents);
    }
    if (broken || ! finite (totalBandEnergy))
    {
        for (std::int32_t b = 0; b < noteCount; ++b)
            bands[b].centroidHz = bands[b].centroidCents = 0.0;
        bandStatus = LowEndStatus::notFinite;
        return;
    }
    meanWindowPower = u * windowPowerSum;
    bandShare = meanWindowPower > 0.0 ? totalBandEnergy / meanWindowPower : 0.0;
    if (totalBandEnergy <= 0.0 || bandShare <= 1e-24)
    {
        bandStatus = LowEndStatus::noEnergy;
        return;
    }

    peakBand = peakDensityBand = -1;
    // Two separate winners, because bands widen with frequency: at equal power, the 55 Hz band
    // (3.2 Hz wide) has twice the density of the 110 Hz band. On a tie the lower note stays.
    for (std::int32_t b = 0; b < topNotes; ++b)
    {
        if (peakBand < 0 || bands[b].meanPower > bands[peakBand].meanPower)
            peakBand = b;
        if (peakDensityBand < 0 || bands[b].powerPerHz > bands[peakDensityBand].powerPerHz)
            peakDensityBand = b;
    }
    secondBand = -1;
    std::int32_t background = 0;
    for (std::int32_t b = 0; b < topNotes; ++b)
    {
        if (b == peakBand)
            continue;
        if (secondBand < 0 || bands[b].meanPower > bands[secondBand].meanPower)
            secondBand = b;
        medianScratch[background++] = bands[b].powerPerHz;
    }
    peakShare = peakBand >= 0 ? bands[peakBand].meanPower / totalBandEnergy : 0.0;
    if (background > 0)
    {
        double* v = medianScratch.get();
        std::sort (v, v + background);
        // The median density without the peak band: 1, 2 and 10 give 2, while 1, 2, 3 and 10 give
        // 2.5. With a single band there is no background and the value stays 0.
        backgroundDensity = background % 2 == 1 ? v[background / 2] : (v[background / 2 - 1] + v[background / 2]) / 2.0;
    }
    bandStatus = LowEndStatus::ready;
}

void LowEndAnalyzer::finish() noexcept
{
    if (prepared == 0 || finished != 0)
        return;
    // The last block is usually short. If the pass ended exactly on a block border, both counts
    // are zero and no empty block is added.
    if (finiteInBlock + holesInBlock > 0)
        closeBlock (static_cast<std::int64_t> (finiteInBlock + holesInBlock));
    if (withSpectrum != 0)
    {
        spectrum.closed = 1;
        // The frames after the last window, or all of them if no window was completed: 100000
        // frames with the last window ending at 98304 leave 1696.
        tailUncoveredSamples = spectrum.windowIndex >= 0 ? spectrum.pushed - spectrum.windowEnd : spectrum.pushed;
        finishBands();
    }
    energyStatus = energyStatusOf (*this);
    finished = 1;
}

bool LowEndAnalyzer::adoptBands (const LowEndAnalyzer& source) noexcept
{
    // The frames fed are not compared, so the caller has to pair two instances that analysed the
    // same source.
    if (prepared == 0 || withSpectrum != 0 || finished != 0 || source.finished == 0 || source.withSpectrum == 0
        || &source == this || channels != source.channels || sampleRate != source.sampleRate
        || noteCount != source.noteCount || topNotes != source.topNotes || firstCountedNote != source.firstCountedNote
        || (std::int64_t { 1 } << settings.fftOrder) != source.spectrum.windowLength
        || hopSamples() != source.hopSamples() || binHz != source.binHz)
        return false;
    // The last check; nothing in this instance has changed up to here.
    for (std::int32_t b = 0; b < noteCount; ++b)
        if (bands[b].note != source.bands[b].note || bands[b].centreHz != source.bands[b].centreHz
            || bands[b].widthHz != source.bands[b].widthHz)
            return false;

    if (finiteInBlock + holesInBlock > 0)
        closeBlock (static_cast<std::int64_t> (finiteInBlock + holesInBlock));
    // The band sums and latest powers are not copied: without a spectrum, this instance holds only
    // one-element arrays for them.
    std::copy_n (source.bands.get(), noteCount, bands.get());
    std::copy_n (source.dutyCounts.get(), noteCount, dutyCounts.get());
    std::copy_n (source.dutyLevelSums.get(), noteCount, dutyLevelSums.get());
    dutyWindows = source.dutyWindows;
    usedWindows = source.usedWindows;
    rejectedWindows = source.rejectedWindows;
    windowPowerSum = source.windowPowerSum;
    meanWindowPower = source.meanWindowPower;
    bandShare = source.bandShare;
    lastWindowPower = source.lastWindowPower;
    peakBand = source.peakBand;
    peakDensityBand = source.peakDensityBand;
    secondBand = source.secondBand;
    backgroundDensity = source.backgroundDensity;
    peakShare = source.peakShare;
    totalBandEnergy = source.totalBandEnergy;
    bandStatus = source.bandStatus;
    tailUncoveredSamples = source.tailUncoveredSamples >= 0 ? source.tailUncoveredSamples
                                                            : source.spectrum.pushed - source.spectrum.windowEnd;
    energyStatus = energyStatusOf (*this);
    finished = 1;
    return true;
}
} // namespace vantrel::session
