/*
 * Renders a master and a quieter reference from one source, matches their loudness and keeps the
 * worst window's grade. `step` drives it: a first pass renders and meters both signals, a gating
 * stage integrates the meters one after the other, and a second pass aligns the reference and
 * feeds the pair to the ear models. `framesDone` ties the passes together: it ends a pass when it
 * reaches `plan.frames48`, and places frames in the kept copies and on the window grid. Finished
 * windows go through `foldWindow`, whose counts, worst grade and flags `result` reads at any time.
 */
#include "core/grading/grader/DamageGrader.h"

#include "core/engine/LoudnessSteps.h"
#include "core/grading/grader/GraderDetail.h"
#include "core/messages/MeasureReason.h"
#include "core/numeric/PortableMath.h"
#include "core/numeric/WorkerTeam.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
using namespace grader;

namespace
{
constexpr std::int32_t largestGatingStep = 256;
// Half a second at 48 kHz: a shorter render whose windows give no finite values is too short.
constexpr std::int64_t shortRender = 24000;
// Both signals have to measure above this level; one at exactly -70 LUFS already counts as no
// signal.
constexpr double silentLufs = -70.0;

OptionalNumber present (double value) noexcept
{
    return { value, true };
}
} // namespace

// The sets lie one after another in `blockBuffers`, channel after channel. With a capacity of 1024
// and two channels, set 2 starts at float 4096 and its second row at 5120. With one channel both
// entries point to the same row, so loops over rows must stop at `channels`.
std::array<float*, 2> DamageGrader::rows (std::int32_t set) noexcept
{
    float* base = blockBuffers.get() + std::int64_t { set } * blockCapacity * channels;
    return { base, channels > 1 ? base + blockCapacity : base };
}

// Each call does one piece of the current state and returns, also when it has just changed the
// state, so the caller keeps calling until it gets true.
bool DamageGrader::step (std::int64_t budget) noexcept
{
    // Tested before the budget, so a grading that is off or done answers true even for a budget of
    // 0.
    if (state == State::off || state == State::done)
        return true;
    if (budget <= 0)
        return false;

    if (state == State::rendering || state == State::grading)
    {
        if (! gradeBlocks (budget))
        {
            // Any refusal below `gradeBlocks`, whether by a chain, a meter or a model, ends the
            // grading here with this one reason.
            state = State::done;
            reason = MeasureReason::nonFinite;
            return true;
        }
        if (framesDone < plan.frames48)
            return false;

        if (state == State::grading)
        {
            // A window is otherwise finished when its slot comes round again. Those still open at
            // the render's end have no such later hop, so they are finished here, before the state
            // turns to done.
            for (std::int32_t s = 0; s < plan.slots; ++s)
                if (windowOf[static_cast<std::size_t> (s)] >= 0)
                    finishWindow (s);
            state = State::done;
            return true;
        }

        masterMeter.resetIntegration();
        referenceMeter.resetIntegration();
        which = 0;
        state = State::measuring;
        return false;
    }

    // measuring
    CoreLoudnessMeter& meter = which == 0 ? masterMeter : referenceMeter;
    double lufs = 0.0;
    std::int32_t walked = 0;
    // The minimum is taken in 64 bits before narrowing: a budget of 5,000,000,000 becomes 256 and
    // does not wrap.
    const auto allowance = static_cast<std::int32_t> (std::min<std::int64_t> (budget, largestGatingStep));
    if (! gatedLoudnessStep (meter, allowance, lufs, walked))
        return false;

    if (which == 0)
    {
        // The reference's integration waits for the next call, so one call never spends its
        // allowance on both meters.
        masterLufs = lufs;
        which = 1;
        return false;
    }
    referenceLufs = lufs;

    // This guards the gain below: the difference of two levels means nothing unless both are
    // finite and above silence.
    if (! (std::isfinite (masterLufs) && std::isfinite (referenceLufs) && masterLufs > silentLufs && referenceLufs > silentLufs))
    {
        state = State::done;
        reason = MeasureReason::noSignal;
        return true;
    }

    // The reference was metered after `postGain`, but the second pass gets it without that gain,
    // so the alignment has to include it. With the master at -14 LUFS, the reference at -16 and a
    // `postGain` of 10, the gain is 10^(2/20) × 10, about 12.59.
    alignGain = portableExp10 ((masterLufs - referenceLufs) / 20.0) * postGain;
    restartRenders();
    if (batchMaster != nullptr)
        startBatches();
    else if (windowModels > 0)
        startDealing();
    state = State::grading;
    return false;
}

// Puts the chains, the resampler and the counters back together. The latency skip in `renderBlock`
// counts from `rendered` = 0, so it only fits chains that start afresh, and a block taken ahead in
// the first pass must not enter the second.
void DamageGrader::restartRenders() noexcept
{
    restartChain (*masterChain);
    restartChain (referenceChain);
    if (plan.resample != 0)
        resampler.reset();
    sourceUsed = rendered = framesDone = 0;
    takenAhead = 0;
}

// Picks the path by state and by what was booked. The kept and batched paths have to be tested
// before the block-by-block one at the end, which serves either pass when nothing else applies.
bool DamageGrader::gradeBlocks (std::int64_t budget) noexcept
{
    const std::int64_t frames48 = plan.frames48;

    if (state == State::rendering && waves != nullptr && keptMaster != nullptr && keptReference != nullptr)
        return renderWhole (budget);
    if (state == State::grading && batchMaster != nullptr)
        return gradeBatches (budget);
    if (state == State::grading && keptMaster != nullptr && keptReference != nullptr)
    {
        if (windowModels > 0)
            return gradeDealt (budget);
        // The kept renders already had the latency removed, so positions in them are plain render
        // frames and no chain runs here.
        const std::int64_t n = std::min ({ budget, largestStep, frames48 - framesDone });
        if (n <= 0)
            return true;
        std::array<float*, 2> master {};
        std::array<float*, 2> reference {};
        for (std::int32_t c = 0; c < channels; ++c)
        {
            master[static_cast<std::size_t> (c)] = keptMaster.get() + c * frames48 + framesDone;
            reference[static_cast<std::size_t> (c)] = keptReference.get() + c * frames48 + framesDone;
        }
        return gradeWindows (master.data(), reference.data(), n);
    }

    std::int64_t start = 0;
    std::int64_t n = 0;
    if (! renderBlock (budget, framesDone, start, n))
        return false;
    // A block swallowed whole by the latency is no failure: the pass goes on with the next call.
    if (n <= 0)
        return true;
    if (state != State::grading)
    {
        // Advanced only after `renderBlock` has returned, because `meterSignal` uses the old value
        // as the place to write the kept frames.
        framesDone += n;
        return true;
    }

    const std::array<float*, 2> masterBlock = rows (1);
    const std::array<float*, 2> referenceBlock = rows (2);
    std::array<float*, 2> master {};
    std::array<float*, 2> reference {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        master[k] = masterBlock[k] + start;
        reference[k] = referenceBlock[k] + start;
    }
    return gradeWindows (master.data(), reference.data(), n);
}

// `renderedBefore` is passed in, not read from `rendered`, because a block taken ahead is fetched
// while `rendered` still leaves out the block before it.
std::int64_t DamageGrader::takeSourceBlock (std::int64_t most, std::int64_t renderedBefore) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    const std::array<float*, 2> sourceBlock = rows (0);
    std::int64_t count = 0;
    if (renderedBefore < frames48)
    {
        // `most` bounds source frames, while the count returned is in frames at 48 kHz; the two
        // differ when the plan resamples.
        const std::int64_t m = std::min (sourceFrames - sourceUsed, most);
        if (plan.resample != 0)
        {
            std::array<const float*, 2> from {};
            for (std::int32_t c = 0; c < channels; ++c)
                from[static_cast<std::size_t> (c)] = source[static_cast<std::size_t> (c)] + sourceUsed;
            // Once the source is used up, silence flushes what the filter still holds.
            const auto taken = static_cast<std::int32_t> (m > 0 ? m : most);
            count = resampler.process (m > 0 ? from.data() : nullptr, taken, sourceBlock.data(), frames48 - renderedBefore);
            sourceUsed += std::max<std::int64_t> (m, 0);
        }
        else
        {
            count = std::min (frames48 - renderedBefore, m);
            for (std::int32_t c = 0; c < channels; ++c)
                std::copy_n (source[static_cast<std::size_t> (c)] + sourceUsed, count, sourceBlock[static_cast<std::size_t> (c)]);
            sourceUsed += count;
        }
    }
    else
    {
        // The chains' latency tail.
        count = std::min ({ most, std::int64_t { blockCapacity }, latency - (renderedBefore - frames48) });
        for (std::int32_t c = 0; c < channels; ++c)
            std::fill_n (sourceBlock[static_cast<std::size_t> (c)], std::max<std::int64_t> (count, 0), 0.0f);
    }
    return count;
}

bool DamageGrader::renderBlock (std::int64_t budget, std::int64_t delivered, std::int64_t& start, std::int64_t& n) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    const std::int64_t l = std::min (budget, largestStep);
    start = n = 0;

    // A block taken ahead in the step before is this step's; its source frames were counted then.
    const std::int64_t count = takenAhead > 0 ? takenAhead : takeSourceBlock (l, rendered);
    takenAhead = 0;
    if (count <= 0)
        return true;

    // What is left of the latency is cut from the block's front. With a latency of 1500 and blocks
    // of 1024, the first block gives `start` 1024 and `n` 0; the second has 476 left to skip, so
    // `start` is 476 and `n` 548.
    const std::int64_t skip = std::max<std::int64_t> (0, latency - rendered);
    start = std::min (skip, count);
    n = std::min (frames48 - delivered, count - start);
    const bool metering = state != State::grading;

    // Both signals' blocks are filled before the chains run, so that the source block is free for
    // the next one meanwhile.
    const std::array<float*, 2> from = rows (0);
    const std::array<float*, 2> masterBlock = rows (1);
    const std::array<float*, 2> referenceBlock = rows (2);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        std::copy_n (from[k], count, masterBlock[k]);
        std::copy_n (from[k], count, referenceBlock[k]);
        // Only the reference is lowered; the master goes into its chain as the source has it.
        if (inputScaled != 0)
            scale (referenceBlock[k], count, inputScale);
    }

    if (team != nullptr && team->members() > 1)
    {
        // The two renders share nothing: each goes through its chain, and in the first pass into
        // its copy and its meter, on a member of its own; a third takes the next source block
        // meanwhile while there is one to take.
        const std::int64_t after = rendered + count;
        // Nothing is taken once this block completes the render and its latency tail.
        const bool ahead = after < frames48 + latency;
        // A byte for each render, so that the two members write to separate elements; they are
        // read after the team's run.
        std::array<std::uint8_t, 2> refused {};
        team->run (ahead ? 3 : 2, [&] (std::int32_t task) noexcept {
            if (task == 2)
            {
                // Writes only the source set, while the other two tasks work on sets 1 and 2. The
                // count tells the next call to skip its own take.
                takenAhead = takeSourceBlock (l, after);
                return;
            }
            const bool ok = renderSignal (task, count) && (! metering || n <= 0 || meterSignal (task, start, n));
            refused[static_cast<std::size_t> (task)] = ok ? 0 : 1;
        });
        if (refused[0] != 0 || refused[1] != 0)
            return false;
    }
    else
    {
        if (! renderSignal (0, count) || ! renderSignal (1, count))
            return false;
        if (metering && n > 0 && (! meterSignal (0, start, n) || ! meterSignal (1, start, n)))
            return false;
    }

    // Left as it was after a refusal, which `step` turns into the end of the grading.
    rendered += count;
    return true;
}

bool DamageGrader::renderSignal (std::int32_t signal, std::int64_t count) noexcept
{
    const std::array<float*, 2> block = rows (signal + 1);
    ProcessingChain& chain = signal == 0 ? *masterChain : referenceChain;
    return chain.process (block.data(), channels, static_cast<int> (count));
}

// Runs for both signals at once on a team, so it reads `framesDone` but leaves advancing it to
// `gradeBlocks`. The reference is raised in place, so its block no longer holds the chain's plain
// output afterwards.
bool DamageGrader::meterSignal (std::int32_t signal, std::int64_t start, std::int64_t n) noexcept
{
    const std::array<float*, 2> block = rows (signal + 1);
    float* kept = signal == 0 ? keptMaster.get() : keptReference.get();
    const bool keeping = keptMaster != nullptr && keptReference != nullptr;
    std::array<float*, 2> rendered {};
    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto k = static_cast<std::size_t> (c);
        rendered[k] = block[k] + start;
        if (keeping)
            std::copy_n (rendered[k], n, kept + c * plan.frames48 + framesDone);
        // The meter takes the reference raised again; the kept copy is it before that.
        if (signal == 1)
            scale (rendered[k], n, postGain);
    }
    CoreLoudnessMeter& meter = signal == 0 ? masterMeter : referenceMeter;
    return meter.process (rendered.data(), channels, static_cast<std::int32_t> (n));
}

bool DamageGrader::gradeWindows (float* const* master, float* const* reference, std::int64_t frames) noexcept
{
    if (frames <= 0)
        return true;
    // Scales in place, kept renders included, so a frame may pass through here only once; on kept
    // renders the advance of `framesDone` sees to that.
    for (std::int32_t c = 0; c < channels; ++c)
        scale (reference[c], frames, alignGain);

    const std::int64_t hop = plan.hopFrames;
    std::array<const float*, 2> test {};
    std::array<const float*, 2> ref {};
    for (std::int64_t offset = 0; offset < frames;)
    {
        const std::int64_t p = framesDone + offset;
        const std::int64_t e = p / hop;
        if (p % hop == 0)
        {
            // Window numbers are hop numbers and slots are used in rotation. With a hop of 24000
            // and 4 slots, frame 120000 is hop 5 and slot 1, where window 1 is finished first. The
            // finish must come before the reset, since both use the same model.
            const auto s = static_cast<std::int32_t> (e % plan.slots);
            if (windowOf[static_cast<std::size_t> (s)] >= 0)
                finishWindow (s);
            if (opensDamageWindow (e, plan.frames48, hop, plan.slots))
            {
                models[static_cast<std::size_t> (s)].reset();
                windowOf[static_cast<std::size_t> (s)] = e;
            }
        }

        // Cut at the next hop, so that windows open and close on exact frames. With a hop of
        // 24000, 1024 frames from frame 23900 on are fed as 100 and then 924.
        const std::int64_t chunk = std::min ((e + 1) * hop - p, frames - offset);
        for (std::int32_t c = 0; c < channels; ++c)
        {
            test[static_cast<std::size_t> (c)] = master[c] + offset;
            ref[static_cast<std::size_t> (c)] = reference[c] + offset;
        }
        if (! feedOpenWindows (ref.data(), test.data(), chunk))
            return false;
        offset += chunk;
    }
    framesDone += frames;
    return true;
}

bool DamageGrader::feedOpenWindows (const float* const* reference, const float* const* test, std::int64_t frames) noexcept
{
    std::array<std::int32_t, maxSlots> open {};
    std::int32_t count = 0;
    for (std::int32_t s = 0; s < plan.slots; ++s)
        if (windowOf[static_cast<std::size_t> (s)] >= 0)
            open[static_cast<std::size_t> (count++)] = s;

    if (team == nullptr || team->members() < 2 || count < 2)
    {
        for (std::int32_t i = 0; i < count; ++i)
            if (! models[static_cast<std::size_t> (open[static_cast<std::size_t> (i)])].feed (reference, test, channels, frames))
                return false;
        return true;
    }

    // Each model reads the same chunk and writes only itself, so the order of the feeds is free.
    std::array<std::uint8_t, maxSlots> refused {};
    team->run (count, [&] (std::int32_t i) noexcept {
        const auto k = static_cast<std::size_t> (i);
        refused[k] = models[static_cast<std::size_t> (open[k])].feed (reference, test, channels, frames) ? 0 : 1;
    });
    // Entries past `count` stay 0, so testing the whole array is the same as testing the feeds
    // that ran.
    return std::none_of (refused.begin(), refused.end(), [] (std::uint8_t r) { return r != 0; });
}

// `finishModel` has to run before `model.result` is read. The slot is freed before the fold, so
// the window cannot be counted twice.
void DamageGrader::finishWindow (std::int32_t slot) noexcept
{
    if (slot < 0 || slot >= maxSlots)
        return;
    const auto k = static_cast<std::size_t> (slot);
    EarModel& model = models[k];
    finishModel (model);
    const std::int64_t window = windowOf[k];
    windowOf[k] = -1;
    if (window < 0)
        return;

    foldWindow (model.result, window);
}

// A window adds to either `graded` or `ungraded`, and the flags come from ungraded ones only, so a
// bad window never displaces the worst grade.
void DamageGrader::foldWindow (const WindowGrade& g, std::int64_t window) noexcept
{
    if (g.status == WindowStatus::scored || g.status == WindowStatus::identical)
    {
        ++graded;
        if (g.odg < plan.gradeFloorsOdg[0])
            ++belowFloor;
        // The earlier window wins a tie.
        if (worstWindow < 0 || g.odg < worst.odg || (g.odg == worst.odg && window < worstWindow))
        {
            worst = g;
            worstWindow = window;
        }
        return;
    }
    // A `noData` window sets no flag; `result` arrives at that status when none of the three is
    // set.
    ++ungraded;
    if (g.status == WindowStatus::nonFiniteInput)
        sawNonFinite = 1;
    else if (g.status == WindowStatus::notFinite)
        sawNotFinite = 1;
    else if (g.status == WindowStatus::overRange)
        sawOverRange = 1;
}

void DamageGrader::noteLaneProgress (std::int64_t ready) noexcept
{
    const std::int64_t frames48 = plan.frames48;
    if (ready >= frames48 && laneFramesDone >= laneFrames)
    {
        framesDone = frames48;
        return;
    }
    const double share = static_cast<double> (ready + laneFramesDone) / static_cast<double> (frames48 + laneFrames);
    // Held one frame short of the end, because `step` takes `framesDone` = `frames48` as the pass
    // being over. With 100 render frames all ready and 299 of 300 lane frames walked, the share
    // 399/400 gives 99.
    framesDone = std::min (frames48 - 1, static_cast<std::int64_t> (share * static_cast<double> (frames48)));
}

OptionalNumber DamageGrader::progress() const noexcept
{
    if (state == State::rendering && waves != nullptr && keptMaster != nullptr && plan.frames48 > 0)
    {
        // The three whole steps share the pass alike.
        const std::int64_t at = wholeStep == WholeStep::takingSource ? rendered : wholeStep == WholeStep::metering ? framesDone : wholeAt;
        // The enum's value counts the whole steps already behind: halfway through `chains` gives
        // (1 + 0.5) / 3 = 0.5.
        const double step = static_cast<double> (static_cast<std::uint8_t> (wholeStep));
        return present ((step + static_cast<double> (std::min (at, plan.frames48)) / static_cast<double> (plan.frames48)) / 3.0);
    }
    if ((state == State::rendering || state == State::grading) && plan.frames48 > 0)
        return present (static_cast<double> (framesDone) / static_cast<double> (plan.frames48));
    return {};
}

GradeResult DamageGrader::result() const noexcept
{
    GradeResult r;
    r.windowSeconds = plan.windowSeconds;
    r.hopSeconds = plan.hopSeconds;

    // A grading that gave up reports only its reason and the window sizes; counts and grades
    // gathered before that are left out.
    if (reason != MeasureReason::none)
    {
        r.status = GradeStatus::notGraded;
        r.reason = reason;
        return r;
    }

    r.gradedWindows = graded;
    r.belowFloorWindows = belowFloor;
    r.ungradedWindows = ungraded;
    // Both levels start at 0.0, which is finite, so the state has to be tested too, or an
    // unfinished grading would report a difference of 0.
    if (state == State::done && std::isfinite (masterLufs) && std::isfinite (referenceLufs))
        r.loudnessDifferenceLu = present (masterLufs - referenceLufs);

    if (graded > 0)
    {
        r.status = GradeStatus::graded;
        r.windowStatus = worst.status == WindowStatus::identical ? 2 : 1;
        const double odg = worst.odg;
        r.worstOdg = present (odg);
        // A NaN ODG passes no floor and grades 1.
        std::uint32_t grade = 1;
        // The first floor reached, in array order, decides: floor 0 gives grade 5 and floor 3
        // gives grade 2. An ODG under the first two floors but at the third grades 5 - 2 = 3.
        for (std::uint32_t i = 0; i < 4; ++i)
            if (odg >= plan.gradeFloorsOdg[i])
            {
                grade = 5 - i;
                break;
            }
        r.grade = grade;
        if (std::isfinite (worst.distortionIndex))
            r.distortionIndex = present (worst.distortionIndex);
        r.worstStartSeconds = present (static_cast<double> (worstWindow * plan.hopFrames) / modelRate);
        r.belowFloorShare = present (static_cast<double> (belowFloor) / static_cast<double> (graded));
        return r;
    }

    // No window was graded, which is also what a call before the first finished window finds. When
    // several flags are set, non-finite input goes first, then over-range samples, then non-finite
    // model values.
    r.status = GradeStatus::notGraded;
    if (sawNonFinite != 0)
    {
        r.reason = MeasureReason::nonFinite;
        r.windowStatus = std::uint8_t (WindowStatus::nonFiniteInput);
    }
    else if (sawOverRange != 0)
    {
        r.reason = MeasureReason::unsupported;
        r.windowStatus = std::uint8_t (WindowStatus::overRange);
    }
    else if (sawNotFinite != 0)
    {
        r.windowStatus = std::uint8_t (WindowStatus::notFinite);
        // The same window status gets two reasons by length: at 48 kHz, 23999 frames are too
        // short, while 24000 count as no signal.
        r.reason = plan.frames48 < shortRender ? MeasureReason::tooShort : MeasureReason::noSignal;
    }
    else
    {
        r.reason = MeasureReason::noSignal;
        r.windowStatus = std::uint8_t (WindowStatus::noData);
    }
    return r;
}
} // namespace vantrel::session
