#pragma once

#include "core/engine/MasterEngine.h"

#include <array>
#include <cstdint>
#include <limits>

// The states of the engine's step machine, each a step in a file of its route: the copy and
// convert route, the trace pass, the cost readings, the delivery statistics render and the second
// landing of a max mode. Only those files and the step itself include this header.
namespace vantrel::session::detail
{
/** A step's answers, as `MasterEngine::step` gives them. */
constexpr std::int32_t goOn = 0;
constexpr std::int32_t done = 1;
constexpr std::int32_t failed = 2;
/** The most frames (or items of bookkeeping) one step of a finishing state handles. */
constexpr std::int64_t mostFrames = 1024;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/** Fails the run: the engine's state becomes failed and the step answers 2. */
inline std::int32_t fail (MasterEngine& e) noexcept
{
    e.state = EngineState::failed;
    return failed;
}

/** The output channels of `e` from `frame` on, as the meters take them. */
inline std::array<const float*, 16> outputsFrom (const MasterEngine& e, std::int64_t frame) noexcept
{
    std::array<const float*, 16> rows {};
    for (std::int32_t c = 0; c < e.channels && c < 16; ++c)
        rows[static_cast<std::size_t> (c)] = e.outputs[static_cast<std::size_t> (c)] + frame;
    return rows;
}

/** What `beginSecondLanding` answers when no second landing follows. */
constexpr std::int32_t notDue = -1;

/** A max mode aims high and lets the limiter take only its budget; when that first landing stops
    under the mode's floor, a second search brings the master up to the floor without the
    budget's cap, from the gain the first one landed at. The first landing's loudness, passes,
    probe rows and work are kept for the master's notes, pass count, pass records and progress.
    `notDue` when no second landing follows the search that just landed; else 0 with the second
    search armed, or 2 with the engine failed when the rows cannot be kept or the search refuses. */
std::int32_t beginSecondLanding (MasterEngine& e) noexcept;

/** Copies up to `budget` source frames to the output (`copyAsIs`); at the end the result record
    holds the source's readings and the run is finished (`finished`). */
std::int32_t copyStep (MasterEngine& e, std::int64_t budget) noexcept;

/** One step of the source resampler (`resampleSource`); at the end the chain pass over the
    converted output begins (`convertPass`). */
std::int32_t resampleStep (MasterEngine& e, std::int64_t budget) noexcept;

/** One step of the chain pass of the convert route (`convertPass`); at the end the output is
    measured (`convertMeasure`). */
std::int32_t convertPassStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Rounds and measures up to min(budget, 1024) output frames of the convert route
    (`convertMeasure`); at the end the conversion check runs, or the output's loudness is
    integrated (`convertLoudness`) when the plan wants it measured. */
std::int32_t convertMeasureStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Integrates the converted output's loudness over at most clamp(budget, 1, 256) stored blocks
    (`convertLoudness`); at the end the conversion check runs. */
std::int32_t convertLoudnessStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Up to one trace hop (at most 1024 frames) of trace rows and loudness traces (`tracePass`); at
    the end of the output the readings follow (`readings`). */
std::int32_t tracePassStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Fills the cost readings and the share report and starts the pumping measure (`readings`). */
std::int32_t readingsStep (MasterEngine& e) noexcept;

/** Turns up to min(budget, 1024) trace rows' sums of squares into RMS (`traceRows`). */
std::int32_t traceRowsStep (MasterEngine& e, std::int64_t budget) noexcept;

/** One step of the pumping measure of the limiter's gain (`pumping`). */
std::int32_t pumpingStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Counts up to min(budget, 1024) of the source's momentary blocks for its active share
    (`activity`). */
std::int32_t activityStep (MasterEngine& e, std::int64_t budget) noexcept;

/** One step of the short-term section comparison of source and master (`sections`). */
std::int32_t sectionsStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Scans up to min(budget, 1024) compared sections for the worst one (`worstSection`). */
std::int32_t worstSectionStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Marks the five trace-quantile readings (`quantileItems`). */
std::int32_t quantileItemsStep (MasterEngine& e) noexcept;

/** Publishes the readings and finishes the run's bookkeeping (`publish`): the engine is
    `mastered` and the call answers 1. */
std::int32_t publishStep (MasterEngine& e) noexcept;

/** Prepares the delivery statistics render (`deliveryPrepare`). */
std::int32_t deliveryPrepareStep (MasterEngine& e) noexcept;

/** Renders or reads up to min(budget, 1024) frames into the level statistics (`deliveryRender`). */
std::int32_t deliveryRenderStep (MasterEngine& e, std::int64_t budget) noexcept;

/** Flushes the level statistics and judges the programme floor (`deliveryFlush`). */
std::int32_t deliveryFlushStep (MasterEngine& e) noexcept;

/** Writes up to 128 statistics rows (`deliveryRows`); the run finishes once all are written. */
std::int32_t deliveryRowsStep (MasterEngine& e) noexcept;
} // namespace vantrel::session::detail
