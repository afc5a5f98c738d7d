#pragma once

#include "core/chain/ModeProfile.h"
#include "core/engine/ProbeRow.h"
#include "core/engine/RenderSearch.h"

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What a render search does after a render: stop with an end code, or render again at a knob
    (NaN: the knob is found from the wanted drive reading). */
struct RenderStep
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    std::uint8_t goOn = 0;
    RenderEnd code = RenderEnd::aimMet; ///< read when `goOn` is 0
    double knob = nan;
    double wanted = nan;                ///< the drive reading the next render should give
};

/** The limiter reduction a curve-3 render may make at a saturation drive: the base under the
    soft knee, the predicted limiter clamped to base .. soft inside it, and above it a line of
    the profile's saturation slope from the soft value. A NaN drive counts as 0. */
double kneeRamp (const ModeProfile& profile, double drive, double predicted) noexcept;

/** 20 log10 of the 99.9th over the 99th percentile of `n` values, 0 when that cannot be had or
    is negative. Reorders the values; allocates nothing. */
double percentile99 (float* values, std::uint64_t n) noexcept;

/** Raises each bucket of `bucketFrames` frames to the largest |sample| of every channel over
    the frames `from` .. `to` - 1, starting a bucket at 0 on its first frame. Frames whose bucket
    lies at or beyond `bucketCount` are skipped. */
void sumIntoBuckets (const float* const* channels, std::int32_t channelCount, std::int64_t from, std::int64_t to,
                     std::int64_t bucketFrames, float* buckets, std::uint64_t bucketCount) noexcept;

/** The peak cut planned for every render: the smallest of the crest, the profile's cut maximum
    and what the budget leaves after the limiter aim and the glue depth; 0 without a crest. */
double minOfThree (const ModeProfile& profile, double crest, double budgetDb, double aimDb, double depthDb) noexcept;

/** Whether two renders ran the same peak cut: their cut references less planned cuts agree
    within 0.01 dB when either planned one. */
bool sameCut (const RenderRow& a, const RenderRow& b) noexcept;

/** How far a curve-3 render's miss lies beyond the tolerance where the knob could still move
    to mend it; +infinity for a miss that is not a number. */
double excessOverThreshold (const RenderRow& row, double toleranceDb, double knobMax) noexcept;

/** The best curve-3 render of the first `n` rows (index), or -1 when none landed. */
std::int32_t pickProbe (const ModeProfile& profile, const RenderRow* rows, std::int32_t n, double knobMax) noexcept;

/** The best curve render of the first `n` rows against the limiter aim (index), or -1 when
    none landed within tolerance. */
std::int32_t pickProbeWithin (const ModeProfile& profile, double aimDb, const RenderRow* rows, std::int32_t n) noexcept;

/** `value` moved to the loudness aim along the statistic's slope between the probe row run at
    `gainDb` and `offsetDb` and its partner at the same offset (by at most 1 dB), not below 0;
    unchanged without such rows. */
double predictAtAim (const ProbeRow* rows, std::int32_t n, double gainDb, double offsetDb, double value, double aim) noexcept;

/** The curve-3 decision after `n` renders: the allowed-limiter miss of the latest drives the
    wanted drive reading through its measured slope, the soft knee and the bracket of renders on
    either side. */
RenderStep searchProbes (const RenderSearch& search, const RenderRow* rows, std::int32_t n, double knobMax) noexcept;

/** The curve decision after `n` renders: the latest render's limiter reading against `aimDb`
    drives the wanted drive reading by the lever, the measured slope or regula falsi. */
RenderStep bracketProbes (const RenderSearch& search, double aimDb, double budgetDb, const RenderRow* rows, std::int32_t n,
                          double knobMax) noexcept;

/** The knob whose drive reading meets `wanted`: 0 for nothing wanted, the maximum when even it
    gives no more, else a bisection of 40 halvings over 0 .. `knobMax`. NaN without a knob
    maximum or when a reading cannot be had. */
double knobForWanted (double knobMax, double wanted, DriveReading reading, void* context) noexcept;

/** The end of the decision after render `latest`: a step that goes on gets its knob (from the
    wanted reading when it has none) and stops with 4 when none can be found, or with 2, 3 or 4
    when a settled render's knob would not change. */
RenderStep settleKnob (const RenderStep& step, const RenderRow& latest, double knobMax, DriveReading reading,
                       void* context) noexcept;
} // namespace vantrel::session
