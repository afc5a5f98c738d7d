#pragma once

#include "core/chain/ChainLayout.h"
#include "core/grading/DamageTuning.h"
#include "core/grading/ResampleRatio.h"
#include "core/messages/MeasureReason.h"

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** Whether and how a master will be graded, fixed with its plan before anything renders: the
    tuning it grades by, the step of the source to 48 kHz, the window geometry at 48 kHz and the
    memory of the whole grading. A plain value, copied into the grader. */
struct DamagePlan
{
    std::uint8_t valid = 0;
    MeasureReason reason = MeasureReason::unsupported; ///< why the plan is not valid; none once valid
    double windowSeconds = 0.0;
    double hopSeconds = 0.0;
    double referenceBelowDb = 0.0;
    std::array<double, 4> gradeFloorsOdg {};
    std::int32_t resamplerTaps = 0;
    ResampleRatio ratio;                 ///< from the source rate to 48000 Hz
    std::uint8_t resample = 0;           ///< the source rate is not 48000 Hz
    std::int64_t frames48 = 0;           ///< the source's length at 48000 Hz
    std::int64_t hopFrames = 0;          ///< frames between window starts at 48000 Hz
    std::int32_t slots = 0;              ///< windows open at once, one ear model each
    /** Runs of windows graded at once from batches of the renders, `slots` models each, when a
        team of at least `lanes` × `slots` members is lent; 1 for a team of one. */
    std::int32_t lanes = 1;
    /** The ear models a grading on kept renders deals its windows to, a window each, when a team
        of at least two members is lent: one a member (at most `damageMaxModels`), so that every
        member grades a window at once, but no more than the fewest rounds of windows need; 1 for
        a team of one or a single window. */
    std::int32_t windowModels = 1;
    ChainLayout chainLayout;             ///< the master's layout without the dither
    std::uint64_t workBytes = 0;         ///< everything the grading holds besides the renders
    std::uint64_t largestPartBytes = 0;  ///< its largest single area
    std::uint64_t keptRendersBytes = 0;  ///< both renders kept as floats, with their headers
    std::uint64_t oneRenderBytes = 0;    ///< one render of the source at 48000 Hz
    /** The room in which a team of two or more makes the kept renders at once, booked with them:
        the waves its members limit each of them in and, for a source at another rate, a resampler a
        member (at most `damageMaxSegments`) for the source's segments; 0 for a team of one or a
        layout without a limiter. */
    std::uint64_t keptOnTeamBytes = 0;
    /** The frames of each render a grading in batches holds at once instead of the whole renders:
        one window for every model of the lanes, min(`frames48`, (`lanes` × `slots` + `slots` − 1)
        × `hopFrames`); 0 when `lanes` is 1. */
    std::int64_t batchFrames = 0;
    /** Both batches as floats, with their headers; 0 when `lanes` is 1. */
    std::uint64_t batchRendersBytes = 0;
};

/** What a plan's work bytes hold for the grader's own record. The grader is built above the plan,
    so the plan books it by this figure and the grader's record is checked against it. */
inline constexpr std::uint64_t damageGraderRecordBytes = 65584;

/** The most lanes a plan books. */
inline constexpr std::int32_t damageMaxLanes = 4;

/** The most segments of the source a plan books resamplers for, for kept renders made on a team. */
inline constexpr std::int32_t damageMaxSegments = 16;

/** The most ear models a plan books for windows dealt on kept renders. */
inline constexpr std::int32_t damageMaxModels = 16;

/** Plans the grading of a source of `frames` frames of 1 or 2 channels at `sampleRate` with the
    chain `layout` (its dither is left out: a grading compares undithered renders), by `tuning`,
    for a worker team of `teamMembers`: a team of at least two slots' worth books the models of
    as many lanes as it holds whole `slots` (at most `damageMaxLanes`, and no more than there are
    windows), and the batches of both renders such lanes hold when the renders are not kept whole;
    a team of two or more books a model a member for windows dealt on kept renders
    (`windowModels`), and the work books the larger of the two sets.
    The batches are not in `workBytes`: like the kept renders, they are the caller's to book. Not
    valid, reason `unsupported`, when the tuning is not usable, the source's shape
    or rate is not served, the chain cannot run at 48 kHz, a window is more than four hops or the
    memory would pass 2^53 bytes. */
DamagePlan damagePlan (const DamageTuning& tuning, std::int32_t sampleRate, std::int64_t frames, std::int32_t channels,
                       ChainLayout layout, std::int32_t teamMembers = 1) noexcept;

/** The same by the built-in tuning (`damageTuning`). */
DamagePlan damagePlan (std::int32_t sampleRate, std::int64_t frames, std::int32_t channels, ChainLayout layout,
                       std::int32_t teamMembers = 1) noexcept;

/** Whether a grading of `frames48` frames at 48 kHz, in windows of `slots` hops of `hopFrames`,
    opens window `window` (the one starting at `window` × `hopFrames`): window 0 always, a later
    one only while its last hop starts before the end. */
bool opensDamageWindow (std::int64_t window, std::int64_t frames48, std::int64_t hopFrames, std::int64_t slots) noexcept;

/** How many windows such a grading opens: 0 for no frames, else 1 plus those after window 0
    that `opensDamageWindow` admits (only window 0 unless the hop and the slots are positive). */
std::int64_t damageWindowCount (std::int64_t frames48, std::int64_t hopFrames, std::int64_t slots) noexcept;
} // namespace vantrel::session
