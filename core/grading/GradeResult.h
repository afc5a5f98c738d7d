#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/grading/GradeStatus.h"
#include "core/messages/MeasureReason.h"

#include <cstdint>

namespace vantrel::session
{
/** The damage grade of one master against its reference: the grade of the worst window with its
    place and figures, or why the master was not graded. A plain value; its reason codes are the
    terms of "measurementReason" (`MeasureReason`). */
struct GradeResult
{
    GradeStatus status = GradeStatus::pending;
    MeasureReason reason = MeasureReason::none; ///< why the master was not graded, else none
    /** Graded: 2 when the worst window was identical to its reference, else 1. Not graded: the
        window status behind the reason (3 to 6), or 0 when the grading itself failed. */
    std::uint8_t windowStatus = 0;
    std::uint32_t grade = 0;                ///< 5 (best) .. 1, 0 when not graded
    OptionalNumber worstOdg;                ///< the objective difference grade of the worst window
    OptionalNumber distortionIndex;         ///< its distortion index, when finite
    OptionalNumber worstStartSeconds;       ///< where the worst window starts in the master
    std::uint32_t gradedWindows = 0;
    std::uint32_t belowFloorWindows = 0;    ///< graded windows whose ODG lies under the grade-5 floor
    std::uint32_t ungradedWindows = 0;
    OptionalNumber belowFloorShare;         ///< `belowFloorWindows` / `gradedWindows`
    double windowSeconds = 0.0;
    double hopSeconds = 0.0;
    OptionalNumber loudnessDifferenceLu;    ///< the master's integrated loudness less the reference's
};

/** Fills `result` as the grade of a master that is its source unchanged, `frames` frames at
    `sampleRate`: graded 5 with an ODG of 0 in every window (window status identical), and as many
    graded windows as a grading by the built-in tuning would open for that source at 48 kHz (at
    least one). */
void unchangedSourceGrade (std::int32_t sampleRate, std::int64_t frames, GradeResult& result) noexcept;
} // namespace vantrel::session
