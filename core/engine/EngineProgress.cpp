/*
 * Estimates how far a curve master has come, as a fraction and as pass counts. It reduces the
 * pre-render work to a share, adds the weighted share to the passes done, and maps that sum
 * through `unitCurve` from a baseline. Because the baseline and the last figure are kept in the
 * render search, a call also updates state, and successive calls depend on each other.
 */
#include "core/engine/EngineProgress.h"

#include "core/chain/ModeLaws.h"
#include "core/engine/MasterEngine.h"
#include "core/tuning/sections/EngineTuning.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
double clampShare (double done, double total) noexcept
{
    return total > 0.0 ? std::clamp (done / total, 0.0, 1.0) : 0.0;
}

std::uint64_t units (double frames) noexcept
{
    // A part unit counts as a whole one: 1025 frames make 2 units.
    return frames > 0.0 ? static_cast<std::uint64_t> (std::ceil (frames / 1024.0)) : 0;
}

// Maps work done `i` against expected work `b`, which must be above 0. With `b` = 10, 5 gives 0.4,
// 10 gives 0.8, 10.5 gives 0.85, 11 gives 0.9 and 12 gives 0.95, so the curve has no jump where
// the expectation is passed.
double unitCurve (double i, double b) noexcept
{
    if (i <= b)
        return 0.8 * i / b;
    i -= b;
    if (i > 2048.0)
        return 1.0;
    double j = 0.2;
    while (i >= 1.0 && j > 0.0)
    {
        j /= 2.0;
        i -= 1.0;
    }
    return 1.0 - (1.0 - 0.5 * i) * j;
}
} // namespace

EngineProgress masterProgress (MasterEngine& e, double startFraction, double weight) noexcept
{
    EngineProgress out;
    // Only NaN differs from itself; it is replaced here because a clamp would let it through.
    const double start = std::clamp (startFraction == startFraction ? startFraction : 0.0, 0.0, 1.0);
    if (e.renderSearch == nullptr)
    {
        out.fraction = start;
        return out;
    }
    RenderSearch& r = *e.renderSearch;
    const double w = weight == weight ? weight : 0.0;

    const auto sourceFrames = static_cast<double> (e.sourceFrames);
    const double runFrames = static_cast<double> (e.outFrames) + (e.chain.prepared != 0 ? static_cast<double> (e.chain.latency) : 0.0);
    // Pre-render work after the scan has two parts when the source needs a rate conversion,
    // otherwise just the pre-roll.
    const double u = e.sourceRate == e.chainRate ? 1.0 : 2.0;

    double o = 1.0;
    const bool planned = r.plannedCut > 0.0;
    if (e.state == EngineState::curveMeasure)
        o = sourceFrames > 0.0 ? std::clamp (static_cast<double> (r.scanPosition) / sourceFrames, 0.0, 1.0) : 0.0;
    else if (planned)
    {
        double t = u;
        if (e.state == EngineState::curveRender)
            t = r.conversionPending != 0
                    ? clampShare (static_cast<double> (e.converter.conversion.consumed), sourceFrames)
                    : clampShare (static_cast<double> (r.preRollFrames), runFrames) + (u == 2.0 ? 1.0 : 0.0);
        // The scan counts 1 and the rest up to 1 more. With a conversion finished and the pre-roll
        // half done, `t` is 1.5 and `o` is 1.75.
        o = t / u + 1.0;
    }
    const bool preRoll = e.state == EngineState::curveMeasure || planned;
    out.workUnits = units (sourceFrames);
    if (preRoll)
        out.workUnits += (u == 2.0 ? units (sourceFrames) : 0) + units (runFrames);

    const std::int32_t made = std::clamp (r.renderCount, 0, RenderSearch::mostRenders);
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < made; ++i)
        sum += static_cast<std::uint32_t> (std::max (0, r.rows[static_cast<std::size_t> (i)].probeCount));
    const auto cur = static_cast<std::uint32_t> (std::max (0, e.search.rowCount));
    const bool searching = e.state == EngineState::gainSearch && e.search.isRunning();
    const auto fallbackPasses = [&e] { return expectedPasses (engineTuning()->tuning, baseMaxMode (e.plan.mode)); };
    // The next render is expected to take as many passes as the latest one made, or the profile's
    // count before there is one, and at least 1.
    const auto renderPasses = [&r, made] {
        return made > 0 ? static_cast<std::uint32_t> (std::max (1, r.rows[static_cast<std::size_t> (made - 1)].probeCount))
                        : static_cast<std::uint32_t> (std::max (1, r.profile.passes));
    };
    if (searching)
    {
        out.passesDone = sum + (cur >= 1 ? cur : 0);
        out.passesExpected = sum + (r.fallback != 0 ? fallbackPasses() : renderPasses());
    }
    else if (r.fallback != 0)
    {
        out.passesDone = sum + (cur >= 1 ? cur : 0);
        out.passesExpected = sum + fallbackPasses();
    }
    else if (e.state == EngineState::curveMeasure || e.state == EngineState::curveRender)
    {
        out.passesDone = sum;
        out.passesExpected = sum + renderPasses();
    }
    else
        out.passesDone = out.passesExpected = sum;
    // A search that outruns its estimate raises the expectation, so done never exceeds expected.
    out.passesExpected = std::max (out.passesExpected, out.passesDone);

    if (r.curveRulesPresent != 0 && e.approach != nullptr)
    {
        out.fraction = e.approachProgress (start);
        return out;
    }

    double m = 0.0;
    if (searching)
    {
        // In these states the newest row is still being worked on: 3 rows at phase progress 0.4
        // count as 2.4 passes.
        if (e.search.state >= GainSearchState::startProbe && e.search.state <= GainSearchState::probeGating)
            m = std::max (0.0, (cur >= 2 ? static_cast<double> (cur - 1) : 0.0)
                                   + std::clamp (MasterEngine::phaseProgress (e.search), 0.0, 1.0));
        else
            m = static_cast<double> (cur);
    }
    const double h = o * w + static_cast<double> (sum) + m;
    if (r.progressKept == 0)
    {
        r.progressKept = 1;
        r.progressBase = 0.0;
        r.progressCount = out.passesExpected;
        r.progressPreRoll = preRoll ? 1 : 0;
        r.progressStart = start;
        r.progressLast = start;
    }
    const double i = std::max (0.0, h - r.progressBase);
    // This is the work expected from the baseline on: 8 passes, a weight of 2, a pre-roll and a
    // base of 0 give 12. The lower bound keeps the division in `unitCurve` defined.
    const double b = std::max (1e-9, static_cast<double> (r.progressCount) + (r.progressPreRoll != 0 ? 2.0 : 1.0) * w - r.progressBase);
    const double l = unitCurve (i, b);
    // A fallback clears the render totals: the figure already shown still stands.
    out.fraction = std::max (r.progressStart + (1.0 - r.progressStart) * l, r.progressLast);
    r.progressLast = out.fraction;
    // The new baseline is taken after the figure is computed with the old one, so the next call
    // starts from the fraction just shown and spreads only the remaining work over what is left.
    if (out.passesExpected != r.progressCount || (preRoll ? 1 : 0) != r.progressPreRoll)
    {
        r.progressStart = out.fraction;
        r.progressBase = h;
        r.progressCount = out.passesExpected;
        r.progressPreRoll = preRoll ? 1 : 0;
    }
    return out;
}
} // namespace vantrel::session
