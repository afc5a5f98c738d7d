#include "core/session/work/MasterPlanRun.h"

#include "core/chain/ChainWorkArea.h"
#include "core/chain/ConverterStages.h"
#include "core/grading/DamagePlan.h"
#include "core/numeric/LoudnessHopPlan.h"
#include "core/session/Session.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace vantrel::session::detail
{
namespace
{
constexpr std::uint64_t largestBytes = (std::uint64_t { 1 } << 53) - 1;

constexpr std::uint8_t refusedRange = 14;
constexpr std::uint8_t refusedTooLarge = 18;

// The engine's own records, which the memory figures count beside the planned buffers: until the
// engine that holds them is built, these are the sizes it is planned with.
constexpr std::uint64_t engineRecordBytes = 117184;
constexpr std::uint64_t graderRecordBytes = 94136;
constexpr std::uint64_t channelScratchBytes = 4096;
constexpr std::uint64_t asIsRecordBytes = 150000;
constexpr std::int32_t feederBlock = 1024;

/** A byte sum checked against 2^53 - 1 before every addition; an overflow sticks. */
struct Bytes
{
    std::uint64_t value = 0;
    bool overflow = false;

    Bytes& add (std::uint64_t x) noexcept
    {
        if (overflow || x > largestBytes || value > largestBytes - x)
            overflow = true;
        else
            value += x;
        return *this;
    }
};

/** x × y, or a value past 2^53 - 1 that makes the sum overflow. */
std::uint64_t times (std::uint64_t x, std::uint64_t y) noexcept
{
    std::uint64_t p = 0;
    return __builtin_mul_overflow (x, y, &p) ? std::numeric_limits<std::uint64_t>::max() : p;
}

bool rateDiffers (const Session& s, const MasterPlan& plan) noexcept
{
    return static_cast<double> (plan.runRate) != s.sampleRate;
}

/** The converter's bytes from the source rate to the run rate; false when it cannot be planned. */
bool converterBytes (const Session& s, const MasterPlan& plan, std::uint64_t& bytes) noexcept
{
    bytes = 0;
    if (! rateDiffers (s, plan))
        return true;
    const ConverterFootprint f = converterFootprint (s.sampleRate, plan.runRate, static_cast<std::int32_t> (s.channels), feederBlock);
    if (f.valid == 0)
        return false;
    bytes = f.stateBytes + f.bufferBytes;
    return true;
}

/** The chain's work area at a rate; 0 when the chain cannot be planned there. */
std::uint64_t chainWorkBytes (double rate, std::uint32_t channels, const ChainLayout& layout) noexcept
{
    Footprint f;
    if (! planChainFootprint (rate, static_cast<int> (channels), chainPlanRequest (layout), f))
        return 0;
    return gradingWorkAreaBytes (f);
}

std::uint64_t hopBytes (double rate, std::int64_t frames, bool& ok) noexcept
{
    LoudnessHopPlan hops;
    ok = loudnessHopPlan (rate, static_cast<double> (frames), hops);
    return ok ? 8 * (hops.momentarySlots + hops.shortTermSlots) : 0;
}

/** Writes the damage plan and adds its memory; its largest area joins the peak. */
void addDamage (const Session& s, MasterPlan& plan, Bytes& memory, std::uint64_t& peak) noexcept
{
    // The grader gets a copy of the layout: its own chains never dither.
    plan.damage = damagePlan (static_cast<std::int32_t> (s.sampleRate), static_cast<std::int64_t> (s.frames),
                              static_cast<std::int32_t> (s.channels), plan.chain.layout);
    if (plan.damage.valid == 0)
        return;
    memory.add (plan.damage.workBytes).add (graderRecordBytes);
    peak = std::max (peak, plan.damage.largestPartBytes);
}

} // namespace

void planAsIsRun (const PlanInputs& in, MasterPlan& plan) noexcept
{
    const Session& s = in.session;
    const std::uint64_t samples = times (4 * std::uint64_t { s.channels }, static_cast<std::uint64_t> (plan.runFrames));

    if (samples > largestBytes - engineRecordBytes - 48 - 32768)
    {
        plan.status = refusedTooLarge;
        return;
    }

    std::uint64_t peak = std::max (samples, engineRecordBytes);

    if (plan.asIsKind == 1)
    {
        plan.memoryBytes = samples + asIsRecordBytes;
        plan.peakWorkBytes = peak + 4096;
        plan.status = 0;
        return;
    }

    if (s.channels > 16)
        return;

    const std::uint64_t chainBytes = chainWorkBytes (plan.runRate, s.channels, plan.chain.layout);
    std::uint64_t converter = 0;

    if (chainBytes == 0 || ! converterBytes (s, plan, converter))
    {
        plan.status = refusedRange;
        return;
    }

    Bytes memory;
    memory.add (samples);
    const std::uint64_t channelBytes = channelScratchBytes * s.channels;
    const std::uint64_t statisticsBytes = 2312 * std::uint64_t { s.channels } + 16384;

    for (const std::uint64_t term : { chainBytes, converter, channelBytes, statisticsBytes })
    {
        memory.add (term);
        peak = std::max (peak, term);
    }

    if (plan.approach != 0 || plan.asIsPushDb > 0.0)
    {
        bool ok = false;
        const std::uint64_t hops = hopBytes (plan.runRate, plan.runFrames, ok);
        if (! ok)
        {
            plan.status = refusedRange;
            return;
        }
        memory.add (hops);
        peak = std::max (peak, hops);
    }

    if (plan.landingDecided != 0 || plan.approach != 0)
        addDamage (s, plan, memory, peak);

    memory.add (asIsRecordBytes);

    if (memory.overflow)
    {
        plan.status = refusedTooLarge;
        return;
    }

    plan.memoryBytes = memory.value;
    plan.peakWorkBytes = peak + 4096;
    plan.status = 0;
}
} // namespace vantrel::session::detail
