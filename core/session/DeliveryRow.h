#pragma once

#include "core/chain/OptionalNumber.h"
#include "core/messages/MeasureReason.h"
#include "core/session/SessionEvent.h"

#include <cstdint>

namespace vantrel::session
{
/** One queued delivery: the grading of a finished master's damage, in request order. */
struct DeliveryRow
{
    std::uint32_t id = 0;
    std::uint32_t masterId = 0;     ///< the master it grades
    std::uint8_t started = 0;       ///< 1 while its grading holder exists
    WorkStatus status;              ///< starts as `deliveryStatusStart`
    /** For a row that waits its turn, whether an analysis of the session (the source's or the
        excursions') runs now and holds it back, as the chain resolution last saw; absent while
        the row grades. */
    OptionalByte analysisRunning;
};

/** Delivery rows a session keeps. */
inline constexpr std::uint32_t deliveryRowCapacity = 32;

/** The grading state a master record keeps beside the grader's own result. */
struct MasterGrading
{
    /** 0 queued, 2 not graded (reason `memory`, or `unsupported` when the grader was not
        prepared), 3 stopped (reason `cancelled`, or `masterForgotten` when dropped); a completed
        grading takes the grader's result status and reason. */
    std::uint8_t state = 0;
    MeasureReason reason = MeasureReason::none;
};
} // namespace vantrel::session
