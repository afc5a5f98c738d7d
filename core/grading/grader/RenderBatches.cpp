/*
 * Grades renders too long to keep by holding one stretch of both, the batch, and moving it along
 * the render. Each gradeBatches call takes one step: it feeds the open windows, stores or renders
 * a block, slides the batch or deals new windows. Window positions count from the render's start,
 * and the batch covers batchHeld frames from batchStart. Rendered frames that do not fit yet wait
 * in the block buffers, with waitingAt and waitingFrames marking them.
 */
#include "core/grading/grader/DamageGrader.h"

#include "core/grading/grader/GraderDetail.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>

namespace vantrel::session
{
using namespace grader;

void DamageGrader::startBatches() noexcept
{
    windowCount = damageWindowCount (plan.frames48, plan.hopFrames, plan.slots);
    batchStart = batchHeld = waitingAt = waitingFrames = 0;
    nextWindow = 0;
    dealt = 0;
    for (BatchWindow& w : batchWindows)
        w = BatchWindow {};
    laneFrames = windowFramesInAll (plan.frames48, plan.hopFrames, plan.slots, windowCount);
    laneFramesDone = 0;
}

// The order of the branches matters. Open windows are fed to their end first, since sliding would
// overwrite frames they still read, and a slide or a deal comes only once the batch is full or the
// render has ended.
bool DamageGrader::gradeBatches (std::int64_t budget) noexcept
{
    const bool full = batchHeld >= batchFrames;
    if (dealt > 0)
    {
        if (! feedBatch (std::min (budget, largestStep)))
            return false;
    }
    else if (waitingFrames > 0 && ! full)
    {
        // Waiting frames go in before another block is rendered, as they still sit in the block
        // buffers.
        takeIntoBatch();
    }
    else if (batchStart + batchHeld < plan.frames48 && ! full)
    {
        std::int64_t start = 0;
        std::int64_t n = 0;
        if (! renderBlock (budget, batchStart + batchHeld, start, n))
            return false;
        // Nothing is waiting on this path, so setting these drops no frames.
        waitingAt = start;
        waitingFrames = n;
        takeIntoBatch();
    }
    else if (nextWindow < windowCount && nextWindow * plan.hopFrames > batchStart)
    {
        slideBatch();
    }
    else
    {
        dealBatch();
    }

    // The share done counts the frames rendered into the batches and those the windows were fed.
    noteLaneProgress (batchStart + batchHeld + waitingFrames);
    return true;
}

bool DamageGrader::feedBatch (std::int64_t most) noexcept
{
    constexpr auto models = std::size_t { damageMaxModels };
    std::array<std::int32_t, models> open {};
    std::array<std::int64_t, models> chunks {};
    std::int32_t count = 0;
    for (std::int32_t m = 0; m < lanes * plan.slots; ++m)
    {
        const BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        if (w.window < 0)
            continue;
        chunks[static_cast<std::size_t> (count)] = std::min (most, w.end - w.position);
        open[static_cast<std::size_t> (count++)] = m;
    }

    // Each model reads its own chunk of the batch and writes only itself.
    std::array<std::uint8_t, models> refused {};
    team->run (count, [&] (std::int32_t k) noexcept {
        const auto i = static_cast<std::size_t> (k);
        const std::int32_t m = open[i];
        // The position counts from the render's start: at 900, with batchStart at 700, the model
        // reads from offset 200.
        const std::int64_t at = batchWindows[static_cast<std::size_t> (m)].position - batchStart;
        std::array<const float*, 2> test {};
        std::array<const float*, 2> ref {};
        for (std::int32_t c = 0; c < channels; ++c)
        {
            test[static_cast<std::size_t> (c)] = batchMaster.get() + c * batchFrames + at;
            ref[static_cast<std::size_t> (c)] = batchReference.get() + c * batchFrames + at;
        }
        refused[i] = dealtModel (m).feed (ref.data(), test.data(), channels, chunks[i]) ? 0 : 1;
    });
    // A refusal returns before any position or total moves, so no window of this step is folded.
    if (std::any_of (refused.begin(), refused.end(), [] (std::uint8_t r) { return r != 0; }))
        return false;

    for (std::int32_t k = 0; k < count; ++k)
    {
        const std::int32_t m = open[static_cast<std::size_t> (k)];
        BatchWindow& w = batchWindows[static_cast<std::size_t> (m)];
        w.position += chunks[static_cast<std::size_t> (k)];
        laneFramesDone += chunks[static_cast<std::size_t> (k)];
        if (w.position < w.end)
            continue;
        EarModel& model = dealtModel (m);
        finishModel (model);
        foldWindow (model.result, w.window);
        w.window = -1;
        --dealt;
    }
    return true;
}

void DamageGrader::slideBatch() noexcept
{
    // The windows still to deal start at the next one, so the frames before it are done with.
    const std::int64_t from = std::min (nextWindow * plan.hopFrames - batchStart, batchHeld);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        float* master = batchMaster.get() + c * batchFrames;
        float* reference = batchReference.get() + c * batchFrames;
        // Frames move towards the row's start, an overlap std::copy allows because it copies
        // forwards.
        std::copy (master + from, master + batchHeld, master);
        std::copy (reference + from, reference + batchHeld, reference);
    }
    // Both change by the same amount, so their sum, the next frame to render, stays put.
    batchStart += from;
    batchHeld -= from;
}

// Models are taken from 0 up without a look at what they hold, so this must run only when dealt is
// zero, as gradeBatches sees to.
void DamageGrader::dealBatch() noexcept
{
    // A full batch holds a window for every model, and one at the render's end those left.
    const std::int64_t hop = plan.hopFrames;
    for (std::int32_t m = 0; m < lanes * plan.slots && nextWindow < windowCount; ++m)
    {
        const std::int64_t end = std::min (plan.frames48, (nextWindow + plan.slots) * hop);
        // Window ends never decrease, so once one does not fit, no later one can. With 4 slots, a
        // hop of 100 and frames 0 to 1000 held, window 6 fits and window 7, ending at 1100, waits
        // for the slide.
        if (end > batchStart + batchHeld)
            break;
        dealtModel (m).reset();
        batchWindows[static_cast<std::size_t> (m)] = { nextWindow, nextWindow * hop, end };
        ++nextWindow;
        ++dealt;
    }
}

void DamageGrader::takeIntoBatch() noexcept
{
    // With 900 of 1000 frames held and 512 waiting, 100 go in now and 412 wait until the batch has
    // slid.
    const std::int64_t n = std::min (waitingFrames, batchFrames - batchHeld);
    if (n <= 0)
        return;
    const std::array<float*, 2> master = rows (1);
    const std::array<float*, 2> reference = rows (2);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        // Only the frames taken now are scaled; the rest stay unscaled until their own turn, so
        // each gets the gain once.
        scale (reference[k] + waitingAt, n, alignGain);
        std::copy_n (master[k] + waitingAt, n, batchMaster.get() + c * batchFrames + batchHeld);
        std::copy_n (reference[k] + waitingAt, n, batchReference.get() + c * batchFrames + batchHeld);
    }
    batchHeld += n;
    waitingAt += n;
    waitingFrames -= n;
}
} // namespace vantrel::session
