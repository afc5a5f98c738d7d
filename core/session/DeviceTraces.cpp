/*
 * Builds a master's gain traces by requesting one table per entry of `deviceCurves`, over the
 * whole master, and passing each ready one to `traceFromCurve`. Either step can drop a device, so
 * the result keeps the order but a position does not identify a device.
 */
#include "core/session/DeviceTraces.h"

#include "core/session/AnalysisTables.h"

namespace vantrel::session
{
std::vector<GainTrace> deviceTraces (Session& session, std::uint64_t masterKey, std::int32_t masterId,
                                     std::uint64_t frames, std::int32_t fallbackRate)
{
    std::vector<GainTrace> traces;
    for (const DeviceCurve& curve : deviceCurves)
    {
        AnalysisTableRequest request;
        request.kind = static_cast<AnalysisTableKind> (curve.curveKind);
        request.key = masterKey;
        request.start = 0;
        request.end = frames;
        request.points = 1000;
        request.crossover = 120.0;
        request.lowest = 20.0;
        request.highest = 250.0;
        request.master = masterId;
        const AnalysisTable table = sourceAnalysisTables (session, request);
        if (table.status != tableStatus::ready)
            continue;
        // Clamped before the cast, or a rate of -1 would become 4294967295; 0 means the curve
        // names no rate.
        const std::uint32_t rate = table.rate > 0 ? static_cast<std::uint32_t> (table.rate) : 0u;
        if (auto trace = traceFromCurve (curve.device, table.values, rate, fallbackRate, frames))
            traces.push_back (std::move (*trace));
    }
    return traces;
}
} // namespace vantrel::session
