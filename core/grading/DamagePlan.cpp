/*
 * Works out, before anything is allocated, how much memory a damage grading needs and how its work
 * is spread over a team. damagePlan checks the tuning and the signal, converts the length to 48
 * kHz, sizes the chain, ear models, meter and resampler, then sums them under a fixed bound. valid
 * is set only at the very end, so an early return hands back a partly filled plan whose sizes must
 * not be used. damageWindowCount and opensDamageWindow express one rule for which analysis windows
 * exist.
 */
#include "core/grading/DamagePlan.h"

#include "core/chain/ChainWorkArea.h"
#include "core/grading/EarModelFootprint.h"
#include "core/grading/RationalResampler.h"
#include "core/measure/LimiterWaves.h"
#include "core/numeric/LoudnessHopPlan.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr std::int32_t modelRate = 48000;
constexpr std::int64_t largestFrames = 2147483647;
constexpr std::int32_t largestSlots = 4;
constexpr std::uint64_t fftEntryDoubles = 2;
// The margin the sum must leave below 2^53.
constexpr std::uint64_t spareBytes = 65536;
constexpr std::uint64_t largestSum = (std::uint64_t { 1 } << 53) - 49 - spareBytes;

// Halves go towards positive infinity: 2.5 gives 3 and −2.5 gives −2.
double roundHalfUp (double x) noexcept
{
    return std::floor (x + 0.5);
}

// The window length is only checked for being finite; a zero or negative one fails later, when the
// slot count comes out below 1.
bool usable (const DamageTuning& t) noexcept
{
    return std::isfinite (t.windowSeconds) && std::isfinite (t.hopSeconds) && std::isfinite (t.referenceBelowDb) && t.hopSeconds > 0.0
           && t.resamplerTaps >= 8 && std::all_of (t.gradeFloorsOdg.begin(), t.gradeFloorsOdg.end(), [] (double v) { return std::isfinite (v); });
}

/** Adds `x` to `sum` while the sum stays below the bound. */
bool addPart (std::uint64_t& sum, std::uint64_t x) noexcept
{
    // Testing x against the bound first keeps the subtraction from wrapping, and sum is never
    // pushed past the bound. On refusal it stays as it was.
    return x <= largestSum && sum < largestSum - x && ((sum += x), true);
}
} // namespace

DamagePlan damagePlan (const DamageTuning& tuning, std::int32_t sampleRate, std::int64_t frames, std::int32_t channels,
                       ChainLayout layout, std::int32_t teamMembers) noexcept
{
    DamagePlan plan;
    plan.windowSeconds = tuning.windowSeconds;
    plan.hopSeconds = tuning.hopSeconds;
    plan.referenceBelowDb = tuning.referenceBelowDb;
    plan.gradeFloorsOdg = tuning.gradeFloorsOdg;
    plan.resamplerTaps = tuning.resamplerTaps;

    if (! usable (tuning) || channels < 1 || channels > 2 || frames < 1 || frames > largestFrames)
        return plan;

    // The layout is a copy, so the caller's stays as it is. The chain footprint and the limiter
    // size below are both planned without dither.
    layout.dither = 0;
    plan.chainLayout = layout;
    plan.resample = sampleRate != modelRate ? 1 : 0;

    if (plan.resample != 0)
    {
        // Must come before the cast to unsigned, which would turn a negative rate into a huge one.
        if (sampleRate <= 0)
            return plan;

        plan.ratio = resampleRatio (static_cast<std::uint32_t> (sampleRate), tuning.resamplerTaps);

        if (plan.ratio.valid == 0)
            return plan;

        // frames × up stays below 2^31 × 4096, so the product is exact in 64 bits.
        const std::int64_t scaled = frames * std::int64_t { plan.ratio.up };
        const std::int64_t down = plan.ratio.down;
        // Rounds up so that the tail is kept: with up 160 and down 147, 1000 frames give 160146 /
        // 147 = 1089.
        plan.frames48 = (scaled + down - 1) / down;

        if (plan.frames48 < 1 || plan.frames48 > largestFrames)
            return plan;
    }
    else
    {
        plan.frames48 = frames;
    }

    Footprint chain;

    if (! planChainFootprint (modelRate, channels, chainPlanRequest (layout), chain))
        return plan;

    const std::uint64_t chainBytes = gradingWorkAreaBytes (chain);

    if (chainBytes == 0)
        return plan;

    // A hop of 0.1 s gives 4800 frames, and a window of 0.4 s then spans 4 slots.
    const double hop = roundHalfUp (tuning.hopSeconds * modelRate);
    const double slots = roundHalfUp (tuning.windowSeconds / tuning.hopSeconds);

    // The negated form also rejects NaN, and the range is settled before the casts, as converting
    // an out-of-range double to an integer is undefined.
    if (! (hop >= 1.0 && hop <= static_cast<double> (largestFrames)) || ! (slots >= 1.0 && slots <= largestSlots))
        return plan;

    plan.hopFrames = static_cast<std::int64_t> (hop);
    plan.slots = static_cast<std::int32_t> (slots);

    // A signal shorter than one window needs a model only as long as itself.
    const EarModelFootprint model = earModelFootprint (channels, std::min (plan.frames48, plan.slots * plan.hopFrames));

    if (model.valid == 0)
        return plan;

    LoudnessHopPlan hops;

    if (! loudnessHopPlan (modelRate, static_cast<double> (plan.frames48), hops))
        return plan;

    const auto perChannel = static_cast<std::uint64_t> (channels);
    const std::uint64_t meterEntries = hops.momentarySlots + hops.shortTermSlots;
    // With up 160 and down 147 this is 1114 + 2 frames of 12 bytes, 13392 per channel; at 48 kHz
    // it is 1024 × 12 = 12288.
    const std::uint64_t blockBytes = plan.resample != 0
                                         ? perChannel * (std::uint64_t { plan.ratio.up } * 1024 / plan.ratio.down + 2) * 12
                                         : perChannel * 12288;
    const std::uint64_t resamplerBytes =
        plan.resample != 0 ? (plan.ratio.totalTaps + perChannel * plan.ratio.tapsPerPhase * 2) * 8 : 0;
    const std::uint64_t oneModelBytes = (model.modelDoubles + fftEntryDoubles * model.fftEntries) * 8;
    const std::int64_t windows = damageWindowCount (plan.frames48, plan.hopFrames, plan.slots);
    // Each lane takes as many members as a window has slots: 16 members and 4 slots allow 4 lanes,
    // if there are that many windows. A team smaller than one window's slots still gets one lane.
    plan.lanes = static_cast<std::int32_t> (std::clamp<std::int64_t> (std::min<std::int64_t> (teamMembers / plan.slots, windows), 1, damageMaxLanes));
    // A round deals a window to every model; models beyond those the fewest rounds fill would idle.
    // A model is a third of a megabyte, so every member gets one: the windows are most of a
    // grading's work, and the lanes' few models left most of a large team idle.
    const std::int64_t members = std::clamp<std::int64_t> (teamMembers, 1, damageMaxModels);
    const std::int64_t rounds = (windows + members - 1) / members;
    plan.windowModels = static_cast<std::int32_t> ((windows + rounds - 1) / rounds);
    // One pool is sized for the more demanding of the two ways of working, lanes of slots or a
    // model per window.
    const std::int64_t models = std::max ({ std::int64_t { plan.lanes } * plan.slots, std::int64_t { plan.windowModels }, std::int64_t { plan.slots } });
    const std::uint64_t modelBytes = static_cast<std::uint64_t> (models) * oneModelBytes;
    const std::uint64_t meterBytes = meterEntries * 16;

    std::uint64_t sum = 0;

    // chainBytes is added twice, for two chain work areas.
    if (! addPart (sum, chainBytes) || ! addPart (sum, chainBytes) || ! addPart (sum, blockBytes) || ! addPart (sum, resamplerBytes)
        || ! addPart (sum, modelBytes) || ! addPart (sum, meterBytes))
        return plan;

    plan.workBytes = sum + damageGraderRecordBytes;
    // The largest single part rather than a sum, with one model and one table counted separately.
    plan.largestPartBytes = std::max ({ chainBytes, oneModelBytes, meterEntries * 8, blockBytes, plan.ratio.totalTaps * 8 });
    // Twice oneRenderBytes plus 8192 bytes, which makes room for two renders of the whole signal.
    plan.keptRendersBytes = perChannel * static_cast<std::uint64_t> (plan.frames48) * 8 + 8192;
    plan.oneRenderBytes = perChannel * static_cast<std::uint64_t> (plan.frames48) * 4;
    if (layout.limiter != 0 && teamMembers > 1)
    {
        // Each segment gets its own resampler, so that cost grows with the team up to
        // damageMaxSegments.
        const std::uint64_t segments = static_cast<std::uint64_t> (std::min (teamMembers, damageMaxSegments));
        plan.keptOnTeamBytes = LimiterWaves::bytes (modelRate, layout.block, channels, chainLimiterLayout (layout), teamMembers, 2)
                               + (plan.resample != 0 ? segments * (resamplerBytes + sizeof (RationalResampler)) : 0);
    }
    if (plan.lanes > 1)
    {
        // The last of the batch's windows ends slots − 1 hops after the last one starts.
        const std::int64_t windowsAtOnce = std::int64_t { plan.lanes } * plan.slots;
        // With 4 lanes of 4 slots, 16 windows run at once and cover 16 + 3 = 19 hops, cut to the
        // signal's length if that is shorter.
        plan.batchFrames = std::min (plan.frames48, (windowsAtOnce + plan.slots - 1) * plan.hopFrames);
        plan.batchRendersBytes = perChannel * static_cast<std::uint64_t> (plan.batchFrames) * 8 + 8192;
    }
    plan.valid = 1;
    plan.reason = MeasureReason::none;
    return plan;
}

DamagePlan damagePlan (std::int32_t sampleRate, std::int64_t frames, std::int32_t channels, ChainLayout layout,
                       std::int32_t teamMembers) noexcept
{
    return damagePlan (damageTuning(), sampleRate, frames, channels, layout, teamMembers);
}

// Window 0 opens even when the signal is shorter than a full window. A later one opens only if its
// last slot starts inside the signal: with 48000 frames, a hop of 4800 and 4 slots, window 6 gives
// 9 ≤ 9 and opens, while window 7 gives 10 and does not.
bool opensDamageWindow (std::int64_t window, std::int64_t frames48, std::int64_t hopFrames, std::int64_t slots) noexcept
{
    if (window == 0)
        return true;
    if (window < 0 || hopFrames < 1 || slots < 1 || frames48 < 1)
        return false;
    // Comparing in hops keeps the product of a large window and hop from overflowing.
    return window + slots - 1 <= (frames48 - 1) / hopFrames;
}

// Must agree with opensDamageWindow. 48000 frames, a hop of 4800 and 4 slots give 1 + (9 − 4 + 1)
// = 7, which are windows 0 to 6.
std::int64_t damageWindowCount (std::int64_t frames48, std::int64_t hopFrames, std::int64_t slots) noexcept
{
    if (frames48 < 1)
        return 0;
    if (hopFrames < 1 || slots < 1)
        return 1;
    // Windows k ≥ 1 with hopFrames × (slots + k − 1) < frames48.
    return 1 + std::max<std::int64_t> (0, (frames48 - 1) / hopFrames - slots + 1);
}
} // namespace vantrel::session
