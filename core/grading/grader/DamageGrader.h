#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/chain/StageSettings.h"
#include "core/engine/ProcessingChain.h"
#include "core/grading/DamagePlan.h"
#include "core/grading/EarModel.h"
#include "core/grading/GradeResult.h"
#include "core/grading/RationalResampler.h"
#include "core/grading/WindowGrade.h"
#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/LimiterWaves.h"
#include "core/messages/MeasureReason.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vantrel::session
{
class WorkerTeam;

/** Grades one master against a quieter reference rendering of the same source by the PEAQ ear
    model, in sliding windows, and reports the worst window's grade.

    Both renders are made here at 48 kHz from the source: the master through the chain the caller
    lends, set with the master's parameters, and the reference through the grader's own chain,
    `referenceBelowDb` lower at its input with a neutral glue and raised again after it, so that
    the two differ only by what the level-dependent stages do at the master's level. The grader
    meters both, matches the reference to the master in integrated loudness, and feeds each window
    of the aligned pair to an ear model of its own; the worst window's ODG gives the grade.

    `prepare` sizes everything from the damage plan; `step` runs the state machine and allocates
    nothing. One thread at a time; the lent chain is used by nothing else meanwhile. A lent team
    of more than one member renders the two signals at once and feeds the open windows' models
    at once, to the same bits. On kept renders such a team deals the windows to the plan's window
    models, a window each, fed at once; with `batchRenders`, a team of the plan's lanes grades runs
    of windows at once from bounded batches of the renders rendered again. */
struct DamageGrader
{
    /** The states of a grading. */
    enum class State : std::uint8_t
    {
        off = 0,        ///< never prepared
        rendering = 1,  ///< both renders made and metered
        measuring = 2,  ///< the gated integration of the two meters
        grading = 3,    ///< windows graded on the aligned renders
        done = 4
    };

    /** The most windows a plan keeps open at once. */
    static constexpr std::int32_t maxSlots = 4;

    DamageGrader() = default;
    DamageGrader (const DamageGrader&) = delete;
    DamageGrader& operator= (const DamageGrader&) = delete;

    /** Sets the grading up for `frames` frames of `channelCount` float channels at the plan's
        source rate, graded as the plan says: prepares both chains for 48 kHz and the plan's layout
        (the master's with `params`, the reference's with its lowered input and neutral glue), the
        meters, the plan's ear models, the resampler and the block buffers, and with `keepRenders`
        the two whole renders, so that the second pass reads them instead of rendering again (the
        renders are rendered twice when they cannot be had); with them, a lent team of two or more
        books the plan's `windowModels` models to deal the windows to. Without them, `batchRenders`,
        a plan of lanes and a lent team of their models' worth book the lanes' models and two
        batches of `plan.batchFrames` frames instead; else the windows are graded in one run. False, done
        with `unsupported`, for a plan that is not valid, a source that does not have the plan's
        length, a missing channel, a part that cannot be prepared or chains of different
        latencies. The source must outlive the grading. */
    bool prepare (const DamagePlan& damagePlan, ProcessingChain& chainForMaster, const StageSettings& params,
                  const float* const* sourceChannels, std::int64_t frames, std::int32_t channelCount,
                  bool keepRenders) noexcept;

    /** Runs the grading on by at most `budget` source frames (or 256 gating blocks). True when
        it has finished, graded or given up with a reason; false for more calls, and at once,
        changing nothing, for a budget of 0 or less. */
    bool step (std::int64_t budget) noexcept;

    /** The share of the current pass done, while rendering and again while grading; none in the
        other states. */
    OptionalNumber progress() const noexcept;

    /** The grade as it stands: graded once a window was graded, else not graded with the reason
        the grading gave up for, or the one its windows' statuses point to. */
    GradeResult result() const noexcept;

    /** Renders the next block of both signals and meters it (rendering) or grades it (grading).
        False when a chain or a meter refused the block. */
    bool gradeBlocks (std::int64_t budget) noexcept;

    /** Renders the next block of the source, of at most `budget` (and 1024) source frames, through
        both chains, and in the first pass meters it; `delivered` frames of this pass came out of
        the chains' latency before it. The block's new frames at 48 kHz are the signals' blocks
        from `start` on, `n` of them (none while the latency is still filling). On a lent team of
        more than one, the block after it is taken into the source block meanwhile, by the same
        budget, and rendered by the next call. False when a chain or a meter refused the block. */
    bool renderBlock (std::int64_t budget, std::int64_t delivered, std::int64_t& start, std::int64_t& n) noexcept;

    /** The steps of the first pass on kept renders with the limiter in waves: the source at
        48 kHz into both renders, both renders through their chains a wave at a time, then both
        meters over them. */
    enum class WholeStep : std::uint8_t { takingSource, chains, metering };

    /** The first pass when the renders are kept and a team limits them in waves: one step of
        `WholeStep` by `budget` (a wave a call through the chains). False when a chain or a meter
        refused. */
    bool renderWhole (std::int64_t budget) noexcept;

    /** The source's segment `k` of `sourceSegments` at 48 kHz into both kept renders, through a
        resampler of its own started a filter's length ahead of it; the last takes the silence
        after the source too. Sets `segmentFailed` for a resampler that wrote another count. */
    void resampleSegment (std::int32_t k) noexcept;

    /** Copies `count` frames of the kept master from frame `at` into the kept reference, raised
        as the reference's input is. */
    void copyIntoReference (std::int64_t at, std::int64_t count) noexcept;

    /** The next wave of both kept renders through their chains on the team, the stages before
        the limiter of both at once, each moved back by the latency into its place; after the
        last, the latency's tails flushed with silence. True once the renders are whole: false to
        be called again, and with `refused` set when a chain refused. */
    bool limitKeptRenders (bool& refused) noexcept;

    /** Moves what the chain of `signal` (0 master, 1 reference) put out of the wave of `n`
        frames at `wholeAt` back by the latency into its place in the kept render. */
    void placeWave (std::int32_t signal, std::int64_t n) noexcept;

    /** Flushes the latency of the chain of `signal` with silence into the kept render's last
        frames. False when the chain refused. */
    bool flushKeptRender (std::int32_t signal) noexcept;

    /** Takes the block of at most `most` source frames that follows `renderedBefore` rendered
        frames into the source block, at 48 kHz (or the silence of the chains' latency tail after
        the source); its frames. */
    std::int64_t takeSourceBlock (std::int64_t most, std::int64_t renderedBefore) noexcept;

    /** Renders the `count` frames of a signal's block, filled from the source block (the
        reference's lowered at its input), through the master's chain (`signal` 0) or the
        reference's (1), in place. False when the chain refused. */
    bool renderSignal (std::int32_t signal, std::int64_t count) noexcept;

    /** In the first pass, keeps the `n` rendered frames of a signal's block from `start` on when
        the renders are kept, raises the reference again and meters them. False when the meter
        refused. */
    bool meterSignal (std::int32_t signal, std::int64_t start, std::int64_t n) noexcept;

    /** Grades `frames` frames of the master and the (not yet aligned) reference at the render's
        position: aligns the reference in place, finishes the window a slot held when the slot's
        next window starts, opens windows on their hops and feeds every open window. False when a
        model refused. */
    bool gradeWindows (float* const* master, float* const* reference, std::int64_t frames) noexcept;

    /** Feeds `frames` frames of the aligned pair to the model of every open window: on the lent
        team's members at once when it has more than one, else in slot order. False when a model
        refused. */
    bool feedOpenWindows (const float* const* reference, const float* const* test, std::int64_t frames) noexcept;

    /** Closes and finishes the window of `slot` and folds it into the counts and the worst. */
    void finishWindow (std::int32_t slot) noexcept;

    /** Folds the finished grade of window `window` into the counts and the worst. Graded windows
        have finite ODGs and a tie goes to the earlier window, so the order of the folds is free. */
    void foldWindow (const WindowGrade& g, std::int64_t window) noexcept;

    /** Sets the grading pass on kept renders going with dealt windows: none dealt, none aligned. */
    void startDealing() noexcept;

    /** The grading pass on kept renders with dealt windows: deals the next windows, in order, to
        the models that hold none, aligning the kept reference up to the end of each as it is
        dealt, then feeds every dealt window a chunk of at most `budget` (and 1024) frames on the
        team's members at once; a model that reaches its window's end finishes it there, and the
        window is folded. False when a model refused. */
    bool gradeDealt (std::int64_t budget) noexcept;

    /** A window dealt to one of the models, from a batch or from the kept renders, fed from its
        start to its end. */
    struct BatchWindow
    {
        std::int64_t window = -1;   ///< -1 while the model holds none
        std::int64_t position = 0;  ///< the next frame to feed
        std::int64_t end = 0;       ///< where the slot's next window starts, or the render's end
    };

    /** Sets the grading pass in batches going: an empty batch at the render's start and every
        window still to deal. */
    void startBatches() noexcept;

    /** The grading pass in batches, one deed a call: feeds every dealt window a chunk of at most
        `budget` (and 1024) frames at once, finishing those at their end; else renders a block on
        into the batch, aligning the reference as it lands; else, with the batch full or the render
        done, moves the frames the next window needs to the batch's front or deals the windows
        wholly in the batch to the models. False when a chain or a model refused. */
    bool gradeBatches (std::int64_t budget) noexcept;

    /** Model `m` of those the windows are dealt to (lane `m` / `slots`, slot `m` % `slots` in
        batches): the first `slots` are `models`, the others `laneModels`. */
    EarModel& dealtModel (std::int32_t m) noexcept;

    DamagePlan plan;
    ProcessingChain referenceChain;
    ProcessingChain* masterChain = nullptr;       ///< lent by the caller
    /** Lent by the caller, prepared and used by nothing else while the grader steps: the open
        windows' models are fed by its members at once. None, or a team of one, feeds them one
        after the other on the caller. */
    WorkerTeam* team = nullptr;
    /** Set before the preparation, like `team`: renders not kept whole are graded in lanes all the
        same, from batches of both renders that hold one window for each of the lanes' models.
        Left false, such renders are graded in one run. */
    bool batchRenders = false;
    RationalResampler resampler;                  ///< used when the plan resamples
    CoreLoudnessMeter masterMeter;
    CoreLoudnessMeter referenceMeter;
    std::array<EarModel, maxSlots> models;
    std::array<std::int64_t, maxSlots> windowOf { -1, -1, -1, -1 }; ///< the window a slot holds, -1 when free
    /** The models beyond `models`' slots: those of lanes 1 on in batches, or the rest of the
        window models on kept renders; booked at the preparation when a team is lent. */
    std::unique_ptr<EarModel[]> laneModels;
    /** The plan's lanes when their models were had (a team of that many slots' worth lent, the
        renders kept or batched), else 1; in batches, the runs of windows dealt at once. */
    std::int32_t lanes = 1;
    /** The models the windows are dealt to on kept renders, a window each; 0 when they are walked
        in one run or dealt from batches. */
    std::int32_t windowModels = 0;
    std::int64_t alignedFrames = 0;               ///< of the kept reference, aligned as far as the windows dealt reach
    std::int64_t laneFrames = 0;                  ///< frames the dealt windows span in all
    std::int64_t laneFramesDone = 0;
    std::unique_ptr<float[]> batchMaster;         ///< `channels` × `batchFrames`, channel after channel, in batches
    std::unique_ptr<float[]> batchReference;      ///< the reference of the same frames, aligned
    std::int64_t batchFrames = 0;                 ///< frames of each batch; 0 unless graded in batches
    std::int64_t batchStart = 0;                  ///< the render's frame at the batch's front
    std::int64_t batchHeld = 0;                   ///< frames the batch holds from its front
    std::int64_t waitingAt = 0;                   ///< in the signals' blocks: the first rendered frame the batch has not taken
    std::int64_t waitingFrames = 0;               ///< rendered frames a full batch left in the blocks
    std::int64_t nextWindow = 0;                  ///< the first window not dealt yet
    std::int64_t windowCount = 0;                 ///< of the grading
    std::int32_t dealt = 0;                       ///< models still feeding a dealt window
    /** The window each dealt-to model holds (`dealtModel`). */
    std::array<BatchWindow, damageMaxModels> batchWindows {};
    std::unique_ptr<float[]> blockBuffers;        ///< source, master and reference: `blockCapacity` × `channels` each
    std::unique_ptr<float[]> keptMaster;          ///< `channels` × `frames48`, channel after channel, when kept
    std::unique_ptr<float[]> keptReference;       ///< the reference before its alignment, when kept
    /** The room the team limits the kept renders in, a wave of each at a time, in the first
        pass: it holds both renders' waves, so that the stages before both limiters run at once.
        None without kept renders, a team of two or more or a limiter in the layout. */
    std::unique_ptr<LimiterWaves> waves;
    /** A resampler a segment of the source, when the kept renders are made on a team from a
        source at another rate; `sourceSegments` of them, 0 when the source is taken block by block. */
    std::unique_ptr<RationalResampler[]> segmentResamplers;
    std::int32_t sourceSegments = 0;
    std::array<std::uint8_t, damageMaxSegments> segmentFailed {};
    WholeStep wholeStep = WholeStep::takingSource;
    std::int64_t wholeAt = 0;                     ///< frames of the current whole step's render done
    std::int32_t blockCapacity = 1024;
    std::int32_t channels = 0;
    std::array<const float*, 2> source {};
    std::int64_t sourceFrames = 0;
    std::int64_t sourceUsed = 0;                  ///< source frames taken
    std::int64_t takenAhead = 0;                  ///< frames of the source block taken ahead for the next block, 0 when none
    std::int64_t rendered = 0;                    ///< frames pushed through the chains, latency included
    std::int64_t framesDone = 0;                  ///< frames of this pass metered or graded
    std::int64_t latency = 0;                     ///< of both chains
    double alignGain = 1.0;                       ///< on the reference before grading
    double postGain = 1.0;                        ///< raises the reference after its chain
    double masterLufs = 0.0;
    double referenceLufs = 0.0;
    double inputScale = 1.0;                      ///< the reference input's attenuation past the chain's -60 dB
    std::uint8_t inputScaled = 0;
    std::uint8_t which = 0;                       ///< the meter being integrated: 0 master, 1 reference
    State state = State::off;
    MeasureReason reason = MeasureReason::none;   ///< why the grading gave up, none while it has not
    std::uint32_t graded = 0;
    std::uint32_t belowFloor = 0;
    std::uint32_t ungraded = 0;
    std::int64_t worstWindow = -1;
    WindowGrade worst;
    std::uint8_t sawNonFinite = 0;                ///< an ungraded window was fed non-finite samples
    std::uint8_t sawNotFinite = 0;                ///< an ungraded window's model values were not finite
    std::uint8_t sawOverRange = 0;                ///< an ungraded window was fed samples beyond ±8

private:
    // The steps of `prepare`, in its order. Forgets what an earlier preparation set up and marks
    // the grading done with `unsupported` until the last step.
    void forgetPreparation() noexcept;
    // Whether the plan can be graded on this source: its slots and length, and channels of it.
    bool takesSource (const float* const* sourceChannels, std::int64_t frames, std::int32_t channelCount) const noexcept;
    // Both chains prepared for 48 kHz with the master's and the reference's settings and levels,
    // restarted; false when one cannot be prepared or their latencies differ.
    bool prepareChains (const StageSettings& params) noexcept;
    // The meters, the slots' models, the resampler and the block buffers.
    bool prepareMeasuring (std::int64_t windowFrames) noexcept;
    // The kept renders or the batches, and the models the lanes or the dealt windows need; each
    // left out when it cannot be had, so the grading falls back to fewer.
    void bookRenders (bool keepRenders, std::int64_t windowFrames) noexcept;
    // The limiter's waves for kept renders on a team, and the source's segment resamplers.
    void prepareWaves() noexcept;

    // The block buffer set (0 source, 1 master, 2 reference) as channel rows.
    std::array<float*, 2> rows (std::int32_t set) noexcept;
    // Both chains and the resampler from the start, for the second pass over the source.
    void restartRenders() noexcept;
    // Feeds every window dealt from the batch at most `most` frames on the team's members at once,
    // and finishes and folds those that reach their end. False when a model refused.
    bool feedBatch (std::int64_t most) noexcept;
    // Moves what the batch can take of the rendered frames waiting in the signals' blocks into it,
    // the reference aligned.
    void takeIntoBatch() noexcept;
    // Aligns the kept reference up to frame `end`, in pieces on the team's members at once.
    void alignKeptTo (std::int64_t end) noexcept;
    // Moves the frames from the next window to deal on to the batch's front.
    void slideBatch() noexcept;
    // Deals the windows wholly in the batch, from the next one on, to the lanes' models in turn.
    void dealBatch() noexcept;
    // The share of a grading pass of lanes done, from the `ready` frames of the renders (aligned
    // or rendered) and those the lanes walked: whole only once all of both are.
    void noteLaneProgress (std::int64_t ready) noexcept;
};

static_assert (sizeof (DamageGrader) <= damageGraderRecordBytes, "the damage plan's work books the grader's record at this figure");
} // namespace vantrel::session
