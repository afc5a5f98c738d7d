/*
 * Grades the kept renders by dealing overlapping windows, in order, to whichever models are free.
 * After startDealing, each gradeDealt call gives free models their next windows, feeds every open
 * window one chunk on the worker team and folds those that ended. The reference is scaled in place
 * just ahead of the windows, and alignedFrames marks how far, so no frame is scaled twice. Window
 * records and totals change on the calling thread alone, between the team's runs.
 */
#include "core/grading/grader/DamageGrader.h"

#include "core/grading/grader/GraderDetail.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>

namespace vantrel::session
{
using namespace grader;

// The slots' own models come first and the extra ones follow: with 4 slots, m = 6 is
// laneModels[2].
EarModel& DamageGrader::dealtModel (std::int32_t m) noexcept
{
    if (m < plan.slots)
        return models[static_cast<std::size_t> (m)];
    return laneModels[static_cast<std::size_t> (m - plan.slots)];
}

// Zeroing alignedFrames takes the whole kept reference as unscaled, so this must run before the
// first window is dealt and not again over a reference already aligned.
void DamageGrader::startDealing() noexcept
{
    windowCount = damageWindowCount (plan.frames48, plan.hopFrames, plan.slots);
    nextWindow = 0;
    dealt = 0;
    alignedFrames = 0;
    for (BatchWindow& w : batchWindows)
        w = BatchWindow {};
    laneFrames = windowFramesInAll (plan.frames48, plan.hopFrames, plan.slots, windowCount);
    laneFramesDone = 0;
}

void DamageGrader::alignKeptTo (std::int64_t end) noexcept
{
    const std::int64_t from = alignedFrames;
    const std::int64_t n = end - from;
    if (n <= 0)
        return;
    // Pieces of at least 64k frames: below that a member's wake-up costs more than the scaling.
    const auto pieces = static_cast<std::int32_t> (std::clamp<std::int64_t> (n / 65536, 1, team->members()));
    const std::int64_t frames48 = plan.frames48;
    team->run (pieces, [&] (std::int32_t k) noexcept {
        // Neighbouring pieces share a bound, so no frame is missed or scaled twice: 200000 frames
        // in 3 pieces split at 66666 and 133333.
        const std::int64_t a = from + n * k / pieces;
        const std::int64_t b = from + n * (k + 1) / pieces;
        for (std::int32_t c = 0; c < channels; ++c)
            scale (keptReference.get() + c * frames48 + a, b - a, alignGain);
    });
    alignedFrames = end;
}

bool DamageGrader::gradeDealt (std::int64_t budget) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    const std::int64_t hop = plan.hopFrames;

    // The windows go out in order, so every model reads only frames aligned before its window was dealt.
    for (std::int32_t m = 0; m < windowModels && nextWindow < windowCount; ++m)
    {
        BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        if (w.window >= 0)
            continue;
        // With 4 slots and a hop of 100, window 3 runs from 300 to 700, or to the render's end if
        // that comes first.
        const std::int64_t end = std::min (frames48, (nextWindow + plan.slots) * hop);
        // Aligning happens while no member reads the reference, and touches only frames past the
        // end of every window dealt before.
        alignKeptTo (end);
        dealtModel (m).reset();
        w = { nextWindow, nextWindow * hop, end };
        ++nextWindow;
        ++dealt;
    }

    const std::int64_t most = std::min (budget, largestStep);
    std::array<std::int32_t, damageMaxModels> open {};
    std::array<std::int64_t, damageMaxModels> chunks {};
    std::int32_t count = 0;
    for (std::int32_t m = 0; m < windowModels; ++m)
    {
        const BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        if (w.window < 0)
            continue;
        chunks[static_cast<std::size_t> (count)] = std::min (most, w.end - w.position);
        open[static_cast<std::size_t> (count++)] = m;
    }

    // Each model reads its own chunk of the kept renders and writes only itself, finishing its
    // window where it ends.
    std::array<std::uint8_t, damageMaxModels> refused {};
    team->run (count, [&] (std::int32_t k) noexcept {
        const auto i = static_cast<std::size_t> (k);
        const BatchWindow& w = batchWindows[static_cast<std::size_t> (open[i])];
        std::array<const float*, 2> test {};
        std::array<const float*, 2> ref {};
        for (std::int32_t c = 0; c < channels; ++c)
        {
            test[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + w.position;
            ref[static_cast<std::size_t> (c)] = keptReference.get() + c * frames48 + w.position;
        }
        EarModel& model = dealtModel (open[i]);
        const bool fed = model.feed (ref.data(), test.data(), channels, chunks[i]);
        if (fed && w.position + chunks[i] >= w.end)
            finishModel (model);
        refused[i] = fed ? 0 : 1;
    });
    if (std::any_of (refused.begin(), refused.end(), [] (std::uint8_t r) { return r != 0; }))
        return false;

    for (std::int32_t k = 0; k < count; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        BatchWindow& w = batchWindows[static_cast<std::size_t> (open[i])];
        w.position += chunks[i];
        laneFramesDone += chunks[i];
        if (w.position < w.end)
            continue;
        // Folding waits for the team to return and goes by model number, so the order does not
        // depend on which member finished first.
        foldWindow (dealtModel (open[i]).result, w.window);
        // A negative window frees the model, and the next call can deal to it.
        w.window = -1;
        --dealt;
    }

    // The share done counts the aligned frames and those the windows were fed.
    noteLaneProgress (nextWindow < windowCount ? alignedFrames : frames48);
    return true;
}
} // namespace vantrel::session
