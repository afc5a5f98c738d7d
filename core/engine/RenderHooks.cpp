/*
 * Measures audio blocks on their way to the limiter and revises the peak cut from a recorded
 * reduction trace. The block entry points check the block against the stages' capacity, copy it to
 * scratch, shape it unless bypassed, and then update peak, envelope, trace and loudness; blocks
 * that are already shaped skip the copy and the shaper. These measurements accumulate in
 * EngineStages, so blocks must arrive in stream order. Separately, cutTraceHook stores the level
 * and lets cutTraceCallback compare the trace's analysis with the cut in force, returning true
 * when it has changed the cut.
 */
#include "core/engine/RenderHooks.h"

#include "core/engine/ReductionAnalysis.h"
#include "core/numeric/PeakScan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel::session
{
namespace
{
/** The block fits the stages: 1 or 2 channels, none missing, 1 .. block capacity frames. */
bool fitsStages (const EngineStages& s, const float* const* channels, std::int32_t c, std::int32_t n) noexcept
{
    const auto block = static_cast<std::uint64_t> (s.blockCapacity);
    // Scratch holds the channels one after another, a full block capacity apart whatever n is, so
    // its length is checked against the capacity and not the frame count.
    if (channels == nullptr || c < 1 || c > 2 || n <= 0 || n > s.blockCapacity
        || s.scratch.length() < static_cast<std::uint64_t> (c) * block)
        return false;
    for (std::int32_t i = 0; i < c; ++i)
        if (channels[i] == nullptr)
            return false;
    return true;
}

/** What the measurement takes of a block once it is saturated (or left as it is): the peaks,
    the oversampled envelope and trace, and the loudness. */
bool measureShaped (EngineStages& s, const float* const* rows, std::int32_t c, std::int32_t n, double* peak,
                    GrTraceStats* trace) noexcept
{
    const auto block = static_cast<std::uint64_t> (s.blockCapacity);

    // The peaks pass NaNs over and are taken inline: std::fmax is a library call per sample.
    float a = 0.0f;
    for (std::int32_t i = 0; i < c; ++i)
        a = std::max (a, largestMagnitude (rows[i], n));
    // std::fmax returns the other operand when one is NaN, so a peak that starts as NaN takes the
    // first block's value.
    s.runningPeak = std::fmax (s.runningPeak, static_cast<double> (a));
    if (peak != nullptr)
        *peak = std::fmax (*peak, static_cast<double> (a));

    // The oversampled channel-max peak of every frame: the envelope the pump model reads.
    const std::int32_t d = std::max (1, s.factor);
    const auto over = static_cast<std::uint64_t> (n) * static_cast<std::uint64_t> (d);
    // The envelope is optional: without storage or a slot length it is skipped, and the peaks and
    // loudness are still taken.
    const bool keepsEnvelope = s.envelope.length() > 0 && s.envelopeBlock > 0 && s.frameScratch.length() >= over;
    if ((keepsEnvelope || trace != nullptr) && s.frameScratch.length() >= over)
    {
        // The second entry stays null for mono; the loops below stop at c and do not read it.
        std::array<const float*, 2> up { rows[0], c > 1 ? rows[1] : nullptr };
        if (d > 1)
        {
            // Rows in the oversampled scratch lie capacity times factor apart. The running peak
            // has already been updated when this or a later step fails.
            if (s.oversampledScratch.length() < static_cast<std::uint64_t> (c) * block * static_cast<std::uint64_t> (d))
                return false;
            std::array<float*, 2> to { s.oversampledScratch.data(), s.oversampledScratch.data() + block * static_cast<std::uint64_t> (d) };
            if (s.oversampler.mode == 0)
                s.oversampler.resampler.upsample (rows, c, n, to.data());
            else if (s.oversampler.cascade != nullptr)
                s.oversampler.cascade->upsample (rows, c, n, to.data());
            else
                return false;
            up = { to[0], to[1] };
        }
        float* frame = s.frameScratch.data();
        for (std::uint64_t j = 0; j < over; ++j)
        {
            float m = 0.0f;
            // The comparison v > m is false for a NaN, so such samples are passed over, and the
            // frame's peak starts from 0.
            for (std::int32_t i = 0; i < c; ++i)
                if (const float v = std::fabs (up[static_cast<std::size_t> (i)][j]); v > m)
                    m = v;
            frame[j] = m;
        }
        if (trace != nullptr)
            trace->add (frame, static_cast<std::int64_t> (over));
        // A slot may span blocks because its fill count and index live in the stages. With 4
        // values per slot, a block of 6 closes one slot and leaves the next at a fill of 2 for the
        // following block. Values past the last slot are dropped.
        for (std::uint64_t j = 0; keepsEnvelope && j < over && s.envelopeCount < s.envelope.length(); ++j)
        {
            float& value = s.envelope.data()[s.envelopeCount];
            value = s.envelopeFill == 0 ? frame[j] : std::max (value, frame[j]);
            if (++s.envelopeFill == s.envelopeBlock)
            {
                s.envelopeFill = 0;
                ++s.envelopeCount;
            }
        }
    }
    return s.loudness.process (rows, c, n);
}

/** The measurement both hooks share; `peak` and `trace` may be null. */
bool measure (EngineStages& s, const float* const* channels, std::int32_t c, std::int32_t n, bool shape, double* peak,
              GrTraceStats* trace) noexcept
{
    if (! fitsStages (s, channels, c, n))
        return false;
    const auto block = static_cast<std::uint64_t> (s.blockCapacity);
    // The shaper works in place, so it gets a copy and the caller's channels stay unchanged.
    std::array<float*, 2> rows { s.scratch.data(), s.scratch.data() + block };
    for (std::int32_t i = 0; i < c; ++i)
        std::copy (channels[i], channels[i] + n, rows[static_cast<std::size_t> (i)]);
    // A shaper failure returns before any measurement has been updated.
    if (shape && ! s.shaper.process (rows.data(), c, n))
        return false;
    return measureShaped (s, rows.data(), c, n, peak, trace);
}
} // namespace

bool cutTraceCallback (RenderSearch& search, CutState& cut) noexcept
{
    const bool rule4 = search.curveRulesPresent != 0;
    // Under the curve rules a cut that holds is final. Before the first stage is marked done, one
    // stored offset is enough, and later calls leave it alone.
    if (rule4 && (cut.holds() || (search.rule4FirstDone == 0 && ! std::isnan (search.cutOffsetDb))))
        return false;

    const GrTraceStats& trace = search.cutTrace;
    const std::int64_t used = trace.usedColumns();
    const ReductionAnalysis a = analyseReductionTrace (search.profile, trace.columns.data(), static_cast<std::uint64_t> (used),
                                                       search.columnSeconds, search.profile.cutEventsPerSecond, search.cutWork);
    // Without a usable peak or level, both the search's last reading and the cut keep their
    // values.
    if (std::isnan (a.peakDb) || std::isnan (cut.levelDb))
        return false;

    search.cutAnalysis = a;
    search.cutOffsetDb = a.peakDb - cut.levelDb;
    search.cutDepthDb = a.cutDepthDb;
    // The first reading under the curve rules is recorded with no depth and is not applied to the
    // cut.
    if (rule4 && search.rule4FirstDone == 0)
    {
        search.cutDepthDb = 0.0;
        return false;
    }
    // What counts is the offset less the depth. A held 8 - 2 = 6 against a new 8.3 - 2.1 = 6.2
    // stays as it is at a tolerance of 0.3, though the search still keeps the new reading.
    if (cut.holds()
        && std::abs (search.cutOffsetDb - search.cutDepthDb - (cut.offsetDb - cut.depthDb)) <= search.profile.cutToleranceDb)
        return false;
    cut.offsetDb = search.cutOffsetDb;
    cut.depthDb = search.cutDepthDb;
    ++search.cutUpdates;
    return true;
}

bool cutTraceHook (void* user, double inputGainDb) noexcept
{
    if (user == nullptr)
        return false;
    auto& search = *static_cast<RenderSearch*> (user);
    // The level must be stored before the call, since the offset is the trace's peak less this
    // level. The user pointer must refer to a RenderSearch.
    search.cut.levelDb = inputGainDb;
    return cutTraceCallback (search, search.cut);
}

bool preLimiterHook (EngineStages& stages, const float* const* channels, std::int32_t channelCount,
                     std::int32_t frames) noexcept
{
    // Null peak and trace leave the running peak, the envelope and the loudness as the results.
    return measure (stages, channels, channelCount, frames, stages.shaperBypassed == 0, nullptr, nullptr);
}

// The context must point to an ApproachMeasure. Its peak and trace, where present, are updated
// along with the stages' own measurements.
bool approachMeasureBlock (void* context, const float* const* channels, int channelCount, int frames) noexcept
{
    auto* m = static_cast<ApproachMeasure*> (context);
    if (m == nullptr || m->stages == nullptr)
        return false;
    return measure (*m->stages, channels, channelCount, frames, m->stages->shaperBypassed == 0, m->peak, m->trace);
}

// Takes rows the caller has already shaped and reads them in place. The capacity check is the same
// as for unshaped blocks, including the scratch size.
bool approachMeasureShaped (ApproachMeasure& m, const float* const* rows, int channelCount, int frames) noexcept
{
    if (m.stages == nullptr || ! fitsStages (*m.stages, rows, channelCount, frames))
        return false;
    return measureShaped (*m.stages, rows, channelCount, frames, m.peak, m.trace);
}
} // namespace vantrel::session
