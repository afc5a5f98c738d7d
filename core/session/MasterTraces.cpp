#include "core/session/MasterTraces.h"

#include "core/chain/EqBandList.h"
#include "core/engine/MasterEngine.h"
#include "core/session/MasterRecord.h"
#include "core/session/Session.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <span>

namespace vantrel::session
{
namespace
{
constexpr auto eqPoints = static_cast<std::uint32_t> (eqCurvePointCount);

std::uint32_t rateOf (double rate) noexcept
{
    return rate > 0.0 && rate < 4294967296.0 ? static_cast<std::uint32_t> (rate) : 0;
}

/** The limiter's and the peak cut's reduction traces, which the landing report copied with its
    outcome; the glue's and the saturation's stay with the run, where the report put them. */
void keepReductionTraces (MasterRecord& record) noexcept
{
    if (record.hasLanding == 0 || record.landing.tracesCopied == 0)
        return;
    record.traces.limiter = record.landing.outcome.summaries[0];
    record.traces.peakCut = record.landing.outcome.summaries[1];
}

/** The output's level rows, turned from the engine's one block per channel into steps of one row
    per channel, and the level statistics of each step. */
void keepLevelRows (MasterRecord& record, MasterRun& run, const MasterEngine& engine) noexcept
{
    const EngineRunStore& s = engine.store;
    const auto channels = static_cast<std::uint64_t> (std::clamp (s.tracedChannels, 0, 2));
    const auto steps = static_cast<std::uint64_t> (EngineRunStore::traceRowsPerChannel);
    if (channels == 0 || s.traceRows.length() < channels * steps || s.tracePosition < engine.outFrames
        || run.buffers.traceSamples.length() < channels * steps)
        return;
    TraceRow* into = run.buffers.traceSamples.data();
    for (std::uint64_t k = 0; k < steps; ++k)
        for (std::uint64_t c = 0; c < channels; ++c)
            into[k * channels + c] = s.traceRows[c * steps + k];
    record.traces.levelRows = into;
    record.traces.levelRowCount = channels * steps;
    record.traces.levelChannels = static_cast<std::uint32_t> (channels);

    if (s.spectralOn == 0 || s.spectralCount != steps || s.spectralRows.length() < steps || run.buffers.traceFrames.length() < steps)
        return;
    EnvelopeNode* stats = run.buffers.traceFrames.data();
    for (std::uint64_t k = 0; k < steps; ++k)
        std::copy (s.spectralRows[k].begin(), s.spectralRows[k].end(), stats[k].signals);
    run.traces.levelStats = stats;
    run.traces.levelStatCount = steps;
}

/** The output's loudness series, as far as the run's block lists hold them. */
void keepLoudness (MasterRun& run, const MasterEngine& engine) noexcept
{
    const LoudnessTraceSet& l = engine.store.loudness;
    MasterRunBuffers& b = run.buffers;
    if (l.hopFrames <= 0 || l.shortTerm == nullptr)
        return;
    const std::uint64_t room = l.momentary != nullptr ? std::min (b.blockValues.length(), b.blockValuesSecond.length())
                                                      : b.blockValuesSecond.length();
    const std::uint64_t n = std::min (l.count, room);
    if (n == 0)
        return;
    std::copy (l.shortTerm, l.shortTerm + n, b.blockValuesSecond.data());
    run.traces.shortTerm = b.blockValuesSecond.data();
    if (l.momentary != nullptr)
    {
        std::copy (l.momentary, l.momentary + n, b.blockValues.data());
        run.traces.momentary = b.blockValues.data();
    }
    run.traces.blockCount = n;
    run.traces.blockFrames = static_cast<std::uint64_t> (l.hopFrames);
}

void keepEqCurves (MasterRecord& record, MasterRun& run, double sourceRate) noexcept
{
    const EngineTuning* tuning = engineTuning();
    if (tuning == nullptr || run.buffers.eqCurves.length() < 2 * eqPoints)
        return;
    const std::span<CurvePoint> points (run.buffers.eqCurves.data(), 2 * eqPoints);
    // A curve that leaves a band out is still the curve the view draws, as for the session's own.
    eqCurveFull (record.request.settings.stages, *tuning, sourceRate, points.first (eqPoints));
    eqCurveWithoutHighPass (record.request.settings.stages, *tuning, sourceRate, points.last (eqPoints));
    record.traces.eqCurves = points.data();
    record.traces.eqPointCount = eqPoints;
}
} // namespace

void keepMasterTraces (MasterRecord& record, MasterRun& run, const MasterEngine& engine, double sourceRate,
                       std::uint64_t sourceFrames) noexcept
{
    record.traces = MasterTraces {};
    const TraceHeader glue = run.traces.glue;
    const TraceHeader saturation = run.traces.saturation;
    run.traces = MasterRunTraces {};
    run.traces.glue = glue;
    run.traces.saturation = saturation;
    record.traces.sourceFrames = sourceFrames;
    record.traces.sourceRate = rateOf (sourceRate);
    record.traces.runFrames = static_cast<std::uint64_t> (std::max (engine.outFrames, 0));
    record.traces.runRate = engine.chainRate;
    keepReductionTraces (record);
    keepLevelRows (record, run, engine);
    keepLoudness (run, engine);
    keepEqCurves (record, run, sourceRate);
}
} // namespace vantrel::session
