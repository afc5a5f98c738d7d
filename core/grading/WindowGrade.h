#pragma once

#include <cstdint>

namespace vantrel::session
{
/** How a grading window ended. */
enum class WindowStatus : std::uint32_t
{
    unfinished = 0,     ///< the window has not been finished yet
    scored = 1,         ///< graded; the ODG counts
    identical = 2,      ///< the test is practically the reference; graded with ODG 0
    noData = 3,         ///< no data boundary, no frame, or the boundary's frames are empty
    nonFiniteInput = 4, ///< NaN or infinite samples were fed
    notFinite = 5,      ///< a model output variable or the distortion index is not finite, and the pair is not identical
    overRange = 6       ///< samples beyond ±8 were fed
};

/** The eleven model output variables of BS.1387's basic version, in the order the network takes
    them. */
enum class Mov : std::int32_t
{
    bandwidthRef = 0,
    bandwidthTest,
    totalNmr,
    winModDiff1,
    adb,
    ehs,
    avgModDiff1,
    avgModDiff2,
    rmsNoiseLoud,
    mfpd,
    relDistFrames
};

/** The number of model output variables. */
constexpr std::int32_t movCount = 11;

/** The grade of one window: its status, its model output variables, the distortion index and the
    objective difference grade (ODG, −3.98 .. 0.22), with what the grader reports beside them. */
struct WindowGrade
{
    WindowStatus status = WindowStatus::unfinished;
    double movs[movCount] {};                   ///< in `Mov` order
    double distortionIndex = 0.0;
    double odgRaw = 0.0;                        ///< −3.98 + 4.2 / (1 + e^(−DI))
    double odg = 0.0;                           ///< `odgRaw`, but 0 for an identical window
    std::int64_t frames = 0;                    ///< frames analysed
    std::int64_t firstFrame = -1;               ///< the data boundary's first frame, -1 when none
    std::int64_t lastFrame = -1;                ///< its last frame, -1 when none
    std::int64_t nonFiniteSamples = 0;
    std::int64_t overRangeSamples = 0;
    double nmrDb[2] {};                         ///< per channel, the total noise-to-mask ratio in dB
    double differenceDb[2] {};                  ///< per channel, 10 log10 (difference energy / reference energy)
};
} // namespace vantrel::session
