/*
 * Books the memory of an as-is render, or sets a status that refuses it. planAsIsRun needs the
 * run's rate, frames and kind fixed in the plan beforehand; it collects byte terms from the
 * converter, chain and damage helpers into one checked sum, and beside it keeps the largest single
 * term for the peak. The memory fields and the accepting status are written together at the end of
 * each path, so a refused plan gets no new figures.
 */
#include "core/session/work/MasterPlanRun.h"

#include "core/chain/ChainWorkArea.h"
#include "core/chain/ConverterStages.h"
#include "core/grading/DamagePlan.h"
#include "core/measure/LimiterWaves.h"
#include "core/numeric/LoudnessHopPlan.h"
#include "core/session/Session.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace vantrel::session::detail
{
namespace
{
// An as-is run holds little beside its engine: its records are booked at 150000 bytes, or at the
// engine's holder should that outgrow them.
constexpr std::uint64_t asIsRecordBytes = std::max<std::uint64_t> (150000, engineHolderBytes);

std::uint64_t hopBytes (double rate, std::int64_t frames, bool& ok) noexcept
{
    // A failed hop plan also yields 0 bytes, so the caller has to read ok rather than the size.
    // Each slot takes 8 bytes.
    LoudnessHopPlan hops;
    ok = loudnessHopPlan (rate, static_cast<double> (frames), hops);
    return ok ? 8 * (hops.momentarySlots + hops.shortTermSlots) : 0;
}

/** Writes the damage plan and adds its memory; its largest area joins the peak. */
void addDamage (const Session& s, MasterPlan& plan, PlanBytes& memory, std::uint64_t& peak) noexcept
{
    // The grader gets a copy of the layout: its own chains never dither.
    plan.damage = damagePlan (static_cast<std::int32_t> (std::min<std::uint32_t> (wholeRate (s.sampleRate), 2147483647)), static_cast<std::int64_t> (s.frames),
                              static_cast<std::int32_t> (s.channels), plan.chain.layout, s.teamMembers());
    // An invalid damage plan adds nothing and does not refuse the run.
    if (plan.damage.valid == 0)
        return;
    memory.add (gradingBytes (plan.damage));
    peak = std::max (peak, plan.damage.largestPartBytes);
}

} // namespace

bool converterBytes (const Session& s, const MasterPlan& plan, std::uint64_t& bytes) noexcept
{
    bytes = 0;
    // Equal rates need no converter: 0 bytes and true. That is why failure is told by the return
    // value and not by the size.
    if (static_cast<double> (plan.runRate) == s.sampleRate)
        return true;
    const ConverterFootprint f = converterFootprint (s.sampleRate, plan.runRate, static_cast<std::int32_t> (s.channels), feederBlock);
    if (f.valid == 0)
        return false;
    bytes = f.stateBytes + f.bufferBytes;
    return true;
}

std::uint64_t planProduct (std::uint64_t x, std::uint64_t y) noexcept
{
    std::uint64_t p = 0;
    return __builtin_mul_overflow (x, y, &p) ? std::numeric_limits<std::uint64_t>::max() : p;
}

std::uint64_t chainWorkBytes (double rate, std::uint32_t channels, const ChainLayout& layout) noexcept
{
    Footprint f;
    if (! planChainFootprint (rate, static_cast<int> (channels), chainPlanRequest (layout), f))
        return 0;
    return gradingWorkAreaBytes (f);
}

void planAsIsRun (const PlanInputs& in, MasterPlan& plan) noexcept
{
    const Session& s = in.session;
    // Four bytes for each sample of each channel: 2 channels of 48000 frames make 8 × 48000 =
    // 384000.
    const std::uint64_t samples = planProduct (4 * std::uint64_t { s.channels }, static_cast<std::uint64_t> (plan.runFrames));

    // The fixed sizes are taken off the limit instead of being added to samples, because
    // planProduct may have returned the largest 64-bit value and an addition would wrap.
    if (samples > PlanBytes::largest - engineRecordBytes - 48 - 32768)
    {
        plan.status = rejectedTooLong;
        return;
    }

    std::uint64_t peak = std::max (samples, engineRecordBytes);

    if (plan.asIsKind == 1)
    {
        plan.memoryBytes = samples + asIsRecordBytes;
        plan.peakWorkBytes = peak + 4096;
        plan.status = notRejected;
        return;
    }

    if (s.channels > 16)
        return;

    const std::uint64_t chainBytes = chainWorkBytes (plan.runRate, s.channels, plan.chain.layout);
    std::uint64_t converter = 0;

    // chainWorkBytes signals failure with 0 and converterBytes with false; both mean the run
    // cannot be planned at this rate.
    if (chainBytes == 0 || ! converterBytes (s, plan, converter))
    {
        plan.status = rejectedOutOfDomain;
        return;
    }

    PlanBytes memory;
    memory.add (samples);
    const std::uint64_t channelBytes = channelScratchBytes * s.channels;
    const std::uint64_t statisticsBytes = 2312 * std::uint64_t { s.channels } + 16384;

    // The terms add up in memory, while the peak takes only the largest. For 2 channels the last
    // two are 8192 and 2312 × 2 + 16384 = 21008 bytes.
    for (const std::uint64_t term : { chainBytes, converter, channelBytes, statisticsBytes })
    {
        memory.add (term);
        peak = std::max (peak, term);
    }

    // With a team, the render's limiter works through waves handed over in a room of a wave.
    const ChainLayout& layout = plan.chain.layout;
    if (layout.limiter != 0)
    {
        const LimiterLayout limiter = chainLimiterLayout (layout);
        const auto channels = static_cast<int> (s.channels);
        // The waves count towards memory only; the peak is left as it is.
        memory.add (LimiterWaves::bytes (plan.runRate, layout.block, channels, limiter, s.teamMembers()))
            .add (LimiterWaves::waveBytes (plan.runRate, layout.block, channels, limiter, s.teamMembers()));
    }

    if (plan.approach != 0 || plan.asIsPushDb > 0.0)
    {
        bool ok = false;
        const std::uint64_t hops = hopBytes (plan.runRate, plan.runFrames, ok);
        if (! ok)
        {
            plan.status = rejectedOutOfDomain;
            return;
        }
        memory.add (hops);
        peak = std::max (peak, hops);
    }

    if (plan.landingDecided != 0 || plan.approach != 0)
        addDamage (s, plan, memory, peak);

    memory.add (asIsRecordBytes);

    // The overflow flag sticks, so this one check covers every addition above, those in addDamage
    // included.
    if (memory.overflow)
    {
        plan.status = rejectedTooLong;
        return;
    }

    plan.memoryBytes = memory.value;
    plan.peakWorkBytes = peak + 4096;
    plan.status = notRejected;
}
} // namespace vantrel::session::detail
