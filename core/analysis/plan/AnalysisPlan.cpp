#include "core/analysis/plan/AnalysisPlan.h"

#include "core/analysis/AnalysisPlanners.h"
#include "core/analysis/CrestAnalyzer.h"
#include "core/analysis/ForensicsAnalyzer.h"
#include "core/analysis/HumAnalyzer.h"
#include "core/analysis/LowEndAnalyzer.h"
#include "core/analysis/ObservationStore.h"
#include "core/analysis/StereoBurstAnalyzer.h"
#include "core/analysis/StereoColumns.h"
#include "core/analysis/TempoAnalyzer.h"
#include "core/analysis/TraceFootprint.h"
#include "core/measure/ClipRunAnalyzer.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/EnvelopeIndex.h"
#include "core/measure/LoudnessTraces.h"
#include "core/numeric/LoudnessHopPlan.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{

// The fixed sizes the plan charges. Each is a generous round figure for records whose exact size
// is not worth tracking here; they only have to stay above what is really taken.
constexpr std::uint64_t scratchRecordBytes = 4096;     // an item's export cursor and row buffer
constexpr std::uint64_t analyserRecordBytes = 16384;   // an analyser's own record: filters, counters, flags
constexpr std::uint64_t interpolatorBytes = 16384;     // taps and histories of one 4x true-peak interpolator
constexpr std::uint64_t waveformOverheadBytes = 4096;  // the waveform index's record beside its nodes
constexpr double workOverheadBytes = 65536.0;          // the analysis pass's own bookkeeping
constexpr double scratchOverheadBytes = 65536.0;       // the exporters' row formatting
constexpr double baseRecordBytes = 1048576.0;          // the session, its analysis items and reports
constexpr double loadOverheadBytes = 1048576.0;        // the decoder's buffers while the source loads
constexpr double memoryOverheadBytes = 16384.0;        // the analyser set's own record

// The level trace the session keeps while it measures: a fixed part, 52 bytes a frame for the
// first 2048 frames, and never less than 12288 bytes for those frames.
constexpr double levelTraceFixedBytes = 4096.0;
constexpr double levelTraceBytesPerFrame = 52.0;
constexpr double levelTraceFloorBytes = 12288.0;

constexpr std::uint64_t storeBytes = sizeof (ObservationStore);

// The kinds the analysis pass prepares, each with its own observation store while it runs.
constexpr std::uint8_t passKinds[] = { 3, 4, 5, 6, 8, 9, 10, 11, 13 };

std::uint64_t u64 (std::int64_t n) noexcept { return n > 0 ? static_cast<std::uint64_t> (n) : 0; }

bool within (double x, double lo, double hi) noexcept { return x >= lo && x <= hi; }

std::uint64_t tenMsHop (double rate) noexcept
{
    const double hop = std::floor (rate * 0.01 + 0.5);
    return hop >= 1.0 ? static_cast<std::uint64_t> (hop) : 1;
}

void allow (PlanEntry& e, std::uint64_t memoryBytes, std::uint64_t numbers) noexcept
{
    e.canRun = 1;
    e.memoryBytes = memoryBytes;
    e.numbers = numbers;
}

/** Bytes of an FFT analyser's spectrum buffers: per channel N samples (8 bytes) with a hole flag
    each, a shared window of N values and a transform of N complex values. */
std::uint64_t spectrumBufferBytes (std::uint64_t samples, std::uint64_t windowSamples) noexcept
{
    return 9 * samples + 24 * windowSamples;
}

void planLoudness (PlanEntry& e, double rate, std::uint64_t frames, const AnalysisSettings& s) noexcept
{
    LoudnessHopPlan hops;
    if (! loudnessHopPlan (rate, rate * s.traces.durationSeconds, hops))
        return;
    allow (e, sizeof (CoreLoudnessMeter) + 8 * (hops.momentarySlots + hops.shortTermSlots),
           4 * (frames / (10 * tenMsHop (rate))) + 4);
}

void planClipRuns (PlanEntry& e, double rate, std::uint64_t channels, const AnalysisSettings& s) noexcept
{
    if (! within (rate, 8000.0, 768000.0) || s.runCapacity < 0 || s.runCapacity > 16777216)
        return;
    const auto window = static_cast<std::uint64_t> (rate * 20.0 / 1000.0);
    const auto runs = static_cast<std::uint64_t> (s.runCapacity);
    const std::uint64_t queues = 2 * (window + 2) * sizeof (ClipQueueEntry);
    const std::uint64_t pending = (window / 2 + 2) * sizeof (PendingClipRun);
    allow (e, sizeof (ClipRunAnalyzer) + channels * (queues + pending) + runs * sizeof (StoredClipRun), 6 * runs);
}

void planTraces (PlanEntry& e, double rate, std::int32_t channels, const AnalysisSettings& s) noexcept
{
    const TraceFootprint f = traceFootprint (rate, s.blockFrames, channels, s.traces);
    LoudnessHopPlan hops;
    if (! f.valid || ! loudnessHopPlan (rate, rate * s.traces.durationSeconds, hops))
        return;
    const std::uint64_t tail = u64 (f.stepFrames) * 2 * (sizeof (double) + sizeof (std::int32_t));
    const std::uint64_t meter = 8 * (hops.momentarySlots + hops.shortTermSlots);
    const std::uint64_t truePeak = 4096 * sizeof (float) + u64 (channels) * interpolatorBytes;
    allow (e, sizeof (LoudnessTraces) + tail + 4 * u64 (f.scratchFloats) + 8 * f.traceRows + meter + truePeak, 0);
}

void planLowEnd (PlanEntry& e, double rate, std::int32_t channels, const LowEndSettings& s) noexcept
{
    const NoteFootprint f = planNoteFootprint (rate, channels, s);
    if (! f.ok)
        return;
    const std::uint64_t spectrum = 8 * f.spectrumSamples + f.spectrumHoles + 8 * f.windowValues + 16 * f.workValues
                                   + 8 * f.spectrumPowers;
    // Each note band is one record holding its table entry and its results.
    const std::uint64_t notes = sizeof (NoteBand) * f.bands + sizeof (NoteBinEntry) * f.bandWeights + 4 * f.bandWeightCounts
                                + 8 * (f.bandSums + f.latestPowers + f.dutyCounts + f.dutyLevelSums + f.medianScratch);
    static_assert (sizeof (LowEndAnalyzer) <= analyserRecordBytes);
    allow (e, analyserRecordBytes + spectrum + sizeof (LowEndBlock) * f.blockRows + notes, 8 * f.blockRows + 16 * f.bands + 100);
}

void planForensics (PlanEntry& e, double rate, std::int32_t channels, const ForensicsSettings& s) noexcept
{
    const ForensicsFootprint f = forensicsFootprint (rate, channels, s);
    if (! f.valid)
        return;
    const auto n = u64 (f.geometry.windowSamples);
    const auto bins = u64 (f.geometry.bins);
    // Per channel a power spectrum and its compensated sum; then the average, the four cell
    // arrays with a sorting scratch of one value per cell and the distinct-value tables of
    // 32-bit entries. The grid records and the wall results live in the analyser's own record.
    const std::uint64_t bytes = spectrumBufferBytes (f.samples, n) + 24 * f.spectra + 8 * bins + 8 * f.cellValues
                                + 8 * u64 (f.geometry.cells) + 4 * f.gridEntries;
    allow (e, sizeof (ForensicsAnalyzer) + bytes, u64 (channels) * (bins + 27));
}

void planStereo (PlanEntry& e, std::uint64_t frames, const AnalysisSettings& s) noexcept
{
    if (frames < 1 || frames > (std::uint64_t { 1 } << 53) || s.stereoColumns < 1 || s.stereoColumns > 1048576)
        return;
    const std::uint64_t columns = std::min (frames, static_cast<std::uint64_t> (s.stereoColumns));
    // The record and its three arrays of one float per column.
    allow (e, sizeof (StereoColumns) + 3 * sizeof (float) * columns, 3 * columns);
}

void planWaveform (PlanEntry& e, const AnalysisFormat& format) noexcept
{
    const EnvelopePlan plan = envelopePlan (format.sampleRate, format.channels, format.frames);
    if (! plan.ok)
        return;
    allow (e, plan.memory, 0);
    e.workBytes = plan.memory + waveformOverheadBytes;
}

void planBursts (PlanEntry& e, double rate, const BurstSettings& s) noexcept
{
    const AnalysisFootprint f = planAnalysisFootprint (rate, 1, s);
    if (! f.ok)
        return;
    // The mid and the side detector each hold the baseline, its sorted copy and flags, a burst
    // and a partner record per burst kept, and their one channel's energy; the analyser's own
    // record holds both detectors with their filters and onset histograms.
    const std::uint64_t detector = 8 * (f.baselineValues + f.sortedValues) + f.baselineFlags
                                   + f.eventCapacity * (sizeof (BurstEvent) + sizeof (BurstPartner))
                                   + f.channels * sizeof (BurstChannelEnergy);
    allow (e, sizeof (StereoBurstAnalyzer) + 2 * detector, 32 * (u64 (s.eventCapacity) + 64));
}

void planCrest (PlanEntry& e, double rate, std::int32_t channels, std::uint64_t frames, const CrestSettings& s) noexcept
{
    // The band meter's planner applies exactly the crest analyser's limits on rate, hop, block
    // and band edges, and gives its hop count.
    const BandMeterFootprint f = planBandMeterFootprint (rate, channels, static_cast<std::int64_t> (frames), s);
    if (! f.ok)
        return;
    // The analyser reports exactly what it allocates: the window traces and hop table, one
    // chunk of oversampled scratch per channel and its oversampler.
    static_assert (sizeof (CrestAnalyzer) <= analyserRecordBytes);
    allow (e, analyserRecordBytes + CrestAnalyzer::bufferBytes (f), 16 * f.hops);
}

void planHum (PlanEntry& e, double rate, std::int32_t channels, const HumSettings& s) noexcept
{
    const HumFootprint f = humFootprint (rate, channels, s);
    if (! f.valid)
        return;
    const auto c = u64 (channels);
    // The sample window with its spectra, and exactly the analyser's own buffers: the channel
    // records, the quiet and stretch sums, the stretches, the harmonic slots, the floor scratch
    // and the hum bands.
    static_assert (sizeof (HumAnalyzer) <= analyserRecordBytes);
    const std::uint64_t bytes = spectrumBufferBytes (f.samples, u64 (f.geometry.windowSamples)) + 8 * f.spectra
                                + HumAnalyzer::bufferBytes (f, s);
    allow (e, analyserRecordBytes + bytes, c * (72 + 26 * u64 (s.harmonics) + 5 * u64 (s.stretchCapacity)));
}

void planTempo (PlanEntry& e, double rate, std::int32_t channels, std::uint64_t frames, const TempoSettings& s) noexcept
{
    const TempoFootprint f = tempoFootprint (rate, channels, frames, s);
    if (! f.valid)
        return;
    // The analyser mixes to mono, so its buffers follow the onset curve, the lags and the
    // segments alone; it reports exactly what it allocates for them.
    static_assert (sizeof (TempoAnalyzer) <= analyserRecordBytes);
    allow (e, analyserRecordBytes + TempoAnalyzer::bufferBytes (f), 6 * u64 (f.segments) + 10);
}
} // namespace

AnalysisPlan analysisPlan (const AnalysisFormat& format, const AnalysisSettings& settings) noexcept
{
    AnalysisPlan plan;
    plan.settings = settings;

    const std::uint64_t channelCount = format.channels;
    const std::uint64_t frames = format.frames;
    if ((channelCount != 1 && channelCount != 2) || format.sampleRate < 8000 || frames == 0
        || frames > ((std::uint64_t { 1 } << 51) - 1) / channelCount || frames > ((std::uint64_t { 1 } << 62) - 1) / channelCount)
    {
        plan.status = rejectedTooLong;
        return plan;
    }

    const double rate = static_cast<double> (format.sampleRate);
    const auto channels = static_cast<std::int32_t> (channelCount);
    const AnalysisSettings& s = plan.settings;
    PlanEntry* e = plan.entries;
    planLoudness (e[0], rate, frames, s);
    planClipRuns (e[1], rate, channelCount, s);
    planTraces (e[2], rate, channels, s);
    planLowEnd (e[3], rate, channels, s.lowEnd[0]);
    planLowEnd (e[4], rate, channels, s.lowEnd[1]);
    planForensics (e[5], rate, channels, s.forensics);
    planStereo (e[6], frames, s);
    planWaveform (e[7], format);
    planBursts (e[8], rate, s.bursts);
    planCrest (e[9], rate, channels, frames, s.crest);
    planHum (e[10], rate, channels, s.hum);
    planTempo (e[11], rate, channels, frames, s.tempo);
    planLowEnd (e[13], rate, channels, s.lowEnd[2]);

    double numbers = 0.0;
    double work = workOverheadBytes;
    for (int kind = 0; kind < 14; ++kind)
    {
        if (kind != 7 && kind != 12)
            e[kind].workBytes = storeBytes + scratchRecordBytes + 8 * e[kind].numbers;
        numbers += static_cast<double> (e[kind].numbers);
        if (kind != 7)
            work += static_cast<double> (e[kind].workBytes);
    }

    double memory = memoryOverheadBytes;
    for (const auto kind : passKinds)
        memory += static_cast<double> (e[kind].memoryBytes + storeBytes);
    for (int kind = 0; kind <= 2; ++kind)
        memory += static_cast<double> (e[kind].memoryBytes);
    const double traceFrames = static_cast<double> (std::min<std::uint64_t> (frames, 2048));
    memory += levelTraceFixedBytes + std::max (traceFrames * levelTraceBytesPerFrame, levelTraceFloorBytes);

    plan.sourceBytes = 4.0 * static_cast<double> (channelCount) * static_cast<double> (frames);
    plan.valueBytes = 8.0 * numbers + static_cast<double> (e[7].workBytes);
    plan.memoryBytes = memory;
    plan.workBytes = work;
    plan.scratchBytes = 6.0 * (work - 8.0 * numbers) + 8.0 * numbers + scratchOverheadBytes;
    plan.baseBytes = baseRecordBytes;
    plan.loadPeak = 2.0 * plan.sourceBytes + plan.baseBytes + loadOverheadBytes;
    plan.analysisPeak = plan.memoryBytes + plan.valueBytes + plan.sourceBytes + plan.workBytes + plan.scratchBytes
                        + plan.baseBytes;
    plan.peakBytes = ieeeMax (plan.loadPeak, plan.analysisPeak);
    plan.largestBlock = ieeeMax (ieeeMax (plan.sourceBytes, plan.valueBytes), ieeeMax (plan.memoryBytes, plan.scratchBytes));

    if (! std::isfinite (plan.peakBytes) || plan.peakBytes >= 9007199254740992.0 || plan.largestBlock > 18446744073709551616.0)
        plan.status = rejectedTooLong;
    return plan;
}
} // namespace vantrel::session
