#pragma once

#include "core/chain/ApproachLanding.h"
#include "core/chain/StageSettings.h"
#include "core/engine/EngineStages.h"
#include "core/engine/GrTraceStats.h"
#include "core/engine/MeasureRounds.h"
#include "core/engine/ProgressSmoother.h"
#include "core/engine/RenderHooks.h"
#include "core/engine/SourceResampler.h"
#include "core/engine/WaveShaper.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace vantrel::session
{
struct ApproachRun;
struct MasterEngine;

/** The rows an approach has measured: per render its input gain, gated loudness, impact and
    sample peak, and the result the planner chose when it ended. */
struct ApproachRows
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr int mostRows = 128;

    std::array<double, mostRows> gainDb {};
    std::array<double, mostRows> loudness {};   ///< LUFS; -120 when nothing passes the gates
    std::array<double, mostRows> impactDb {};
    std::array<double, mostRows> peakDb {};     ///< dBFS; -200 for silence
    std::int32_t started = 0;
    std::int32_t finished = 0;

    std::uint8_t resultPresent = 0;             ///< the planner left its choice
    double chosenGainDb = nan;
    double limiterPushDb = 0.0;
    std::uint8_t saturationOn = 0;
    double saturationDriveDb = nan;
    std::uint8_t ceilingCorrected = 0;
    double ceilingCorrectionDb = 0.0;
    double totalGainDb = nan;                   ///< gain + limiter push + ceiling correction
};

/** What the approach's landing rules say about its renders. */
struct ApproachRules
{
    double ceilingLufs = std::numeric_limits<double>::quiet_NaN();
    std::uint8_t saturationOn = 1;              ///< the renders run the approach's saturation
    std::uint8_t driveFixed = 0;                ///< the caller fixed the saturation drive
    std::uint8_t probes = 0;                    ///< a ceiling approach with probes is in use
};

/** The next input gain from the rows so far, NaN when the approach has ended (the planner then
    leaves its choice in the rows when it has one). */
using ApproachPlanner = double (*) (void* context, ApproachRun& run);

/** Starts the next curve-search try once the approach has ended; false when none can start. */
using ApproachHandOver = bool (*) (void* context, MasterEngine& engine);

/** The curve-4 approach of a master run: renders of the whole source through the pre-limiter
    stages at the planner's gains, each measured into a row, and the progress of the run in
    these modes. Created and sized by the engine's set-up; stepping allocates nothing. */
struct ApproachRun
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    std::uint8_t converting = 0;                ///< the source is still being brought to the engine's rate
    SourceResampler resampler;                  ///< prepared only when the rates differ
    ApproachRules rules;
    ApproachRows rows;
    ApproachPlanner planner = nullptr;
    void* plannerContext = nullptr;
    ApproachHandOver handOver = nullptr;
    void* handOverContext = nullptr;
    ApproachLanding landing;                    ///< what `approachGainPlanner` plans with

    std::uint8_t passRunning = 0;
    std::int64_t passFramesFed = 0;
    double passGainDb = 0.0;
    double passPeak = 0.0;

    GrTraceStats peakTrace;                     ///< the oversampled peaks of a render as column maxima
    double peakTraceSeconds = 0.0;              ///< seconds per column
    ApproachMeasure measure;                    ///< the render search's rule-4 output stages, this run's peak and trace
    MeasureRounds rounds;                       ///< the blocks the measurement takes a round later; prepared only with a team of two or more
    std::array<WaveShaper, 2> channelShapers;   ///< with rounds, each channel's saturation on a member of its own
    StageSettings settingsTemplate;
    std::array<double, 2> gainOffsetsDb {};     ///< added to the planner's gain

    std::unique_ptr<float[]> kept;              ///< room for the kept render (channels x frames), sized at set-up
    std::uint64_t keptFloats = 0;               ///< or for the source brought to the engine's rate
    std::array<float*, 16> convertedChannels {};
    double ceilingCorrectionDb = 0.0;           ///< what the ceiling took off the kept master

    // Progress bookkeeping; it only grows.
    std::uint32_t accountedPasses = 0;
    double accumulatedWeight = 0.0;
    double currentWeight = 0.0;
    double currentFraction = 0.0;
    std::uint8_t currentIsReplay = 0;
    std::uint8_t usesExpectedPasses = 0;
    std::array<std::int32_t, 8> stepPasses {};  ///< the pass counts of the landing steps so far
    std::int32_t steps = 0;
    ProgressSmoother mapper;
};

/** The engine's planner of an approach: the next gain by `planApproachGain` over the finished
    rows and the run's landing; at the end the chosen gain (with the run's gain offsets, as the
    render ran it) and the rules' saturation flag go into the rows. */
double approachGainPlanner (void* context, ApproachRun& run) noexcept;

/** The gated loudness of the gating blocks a core loudness meter stored: the blocks above
    -70 LUFS averaged, then those above that mean less 10 LU; -120 when nothing passes or the
    mean is not above 1e-12. */
double approachLoudness (const double* powers, std::int32_t count) noexcept;
} // namespace vantrel::session
