#include "core/tuning/sections/LowEndTuning.h"

#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }

constexpr NumberBounds frequency = closed (0.0, 1000000.0);

// The rates the analyser must serve, tried from the lowest, where a crossover runs out first.
constexpr double probeRates[] { 8000.0, 44100.0, 48000.0, 96000.0 };
constexpr int probeChannels = 2;
constexpr double referenceHz = 440.0;
constexpr std::int32_t blockCount = 65536;
constexpr int mostOrderSteps = 32;

// The octaves by which the FFT grows at a rate above fftOrderUpToHz, so that its frequency
// resolution stays what it is at that rate.
int orderSteps (double rate, double upToHz) noexcept
{
    if (! (std::isfinite (rate) && std::isfinite (upToHz) && rate > 0.0 && upToHz > 0.0 && rate > upToHz))
        return 0;
    for (int n = 1; n < mostOrderSteps; ++n)
        if (std::ldexp (upToHz, n) >= rate)
            return n;
    return mostOrderSteps;
}
} // namespace

bool bindLowEndRun (Binder& run, LowEndRunTuning& out)
{
    // Every key is read even after one fails, so one pass reports them all.
    bool whole = run.readNumber ("crossoverHz", out.crossoverHz, frequency);
    whole = run.readNumber ("lowNoteHz", out.lowNoteHz, frequency) && whole;
    whole = run.readNumber ("highNoteHz", out.highNoteHz, frequency) && whole;
    whole = run.readNumber ("noteTopHz", out.noteTopHz, frequency) && whole;
    whole = run.readInt ("fftOrder", out.fftOrder, { 0, true, 30, true }) && whole;
    whole = run.readNumber ("fftOrderUpToHz", out.fftOrderUpToHz, closed (1.0, 10000000.0)) && whole;
    whole = run.readNumber ("dutyThresholdDb", out.dutyThresholdDb, closed (-1000000.0, 1000000.0)) && whole;
    whole = run.readInt ("skipBlocks", out.skipBlocks) && whole;
    return whole;
}

void bindLowEnd (Binder& section, LowEndTuning& out)
{
    section.readNumber ("occupiedFromDuty", out.occupiedFromDuty, closed (0.0, 1.0));
    section.readNumber ("occupiedMarginWhenOnDb", out.occupiedMarginWhenOnDb, closed (0.0, 40.0));
    section.readNumber ("noteRangeShareAtLeastDb", out.noteRangeShareAtLeastDb, closed (-240.0, 0.0));
    section.readNumber ("lowestNoteFromHz", out.lowestNoteFromHz, closed (0.0, 200.0));

    bool runWhole = false;
    section.readSection ("run", false, [&out, &runWhole] (Binder& run) { runWhole = bindLowEndRun (run, out.run); });
    // A lowest note that failed to bind is planned as the field holds it, 0 (from the first note).
    if (runWhole && ! lowNoteAnalyserAccepts (out.run, out.run.crossoverHz, out.lowestNoteFromHz))
        section.refuse ("run", RefusalReason::AnalyzerRefuses);

    // The infra-low band lies below the analyser's crossover and is planned on the same run with
    // its own crossover, so it must plan too; a run that did not bind gives nothing to hold it to.
    if (section.readNumber ("infraLowCrossoverHz", out.infraLowCrossoverHz, frequency) && runWhole)
    {
        if (! (out.run.crossoverHz > out.infraLowCrossoverHz))
            section.refuse ("infraLowCrossoverHz", RefusalReason::OutOfOrder);
        else if (! lowNoteAnalyserAccepts (out.run, out.infraLowCrossoverHz, out.lowestNoteFromHz))
            section.refuse ("infraLowCrossoverHz", RefusalReason::AnalyzerRefuses);
    }
}

LowEndSettings lowNoteSettings (const LowEndRunTuning& run, double crossoverHz, double lowestNoteFromHz, double sampleRate) noexcept
{
    // Summed wide so that an order no binder bounded cannot overflow; one that leaves 32 bits
    // stays far outside what the planner takes.
    const long long order = static_cast<long long> (run.fftOrder) + orderSteps (sampleRate, run.fftOrderUpToHz);
    constexpr long long lowest = std::numeric_limits<std::int32_t>::min();
    constexpr long long highest = std::numeric_limits<std::int32_t>::max();

    LowEndSettings settings;
    settings.crossoverHz = crossoverHz;
    settings.lowNoteHz = run.lowNoteHz;
    settings.highNoteHz = run.highNoteHz;
    settings.noteTopHz = run.noteTopHz;
    settings.lowestNoteFromHz = lowestNoteFromHz;
    settings.referenceHz = referenceHz;
    settings.fftOrder = static_cast<std::int32_t> (std::clamp (order, lowest, highest));
    settings.spectrumHop = 0;
    settings.dutyThresholdDb = run.dutyThresholdDb;
    settings.skipBlocks = run.skipBlocks;
    settings.blockLimit = blockCount;
    return settings;
}

bool lowNoteAnalyserAccepts (const LowEndRunTuning& run, double crossoverHz, double lowestNoteFromHz) noexcept
{
    for (const double rate : probeRates)
        if (! planNoteFootprint (rate, probeChannels, lowNoteSettings (run, crossoverHz, lowestNoteFromHz, rate)).ok)
            return false;
    return true;
}
} // namespace vantrel::session::config
