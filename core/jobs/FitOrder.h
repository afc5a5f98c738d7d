#pragma once

#include "core/jobs/MasterOrder.h"

#include <optional>

namespace tamblet::brimvale
{
/** A request for a precise master made by the Knee fit from an earlier master of the same target:
    the order's fields, then the facts of the master the fit starts from. */
struct FitOrder : MasterOrder
{
    /** Curve-4 drive of the starting master, dB. */
    double fromDriveDb = 0.0;
    /** Curve-4 start loudness of the starting master, LUFS. */
    double fromStartLufs = 0.0;
    /** Curve-4 ceiling of the starting master, LUFS, when it had one. */
    std::optional<double> fromCeilingLufs;
    /** Whether the starting master's drive was fixed. */
    bool fromFixedDrive = false;
    /** Integrated loudness of the starting master, LUFS. */
    double fromIntegratedLufs = 0.0;
    /** Objective difference grade of the starting master's damage grading. */
    double fromOdg = 0.0;

    /** The order each take of the fit is made with: the order part, always grading damage, since
        the fit compares the takes by their damage. */
    MasterOrder takeOrder() const
    {
        MasterOrder order = *this;
        order.gradeDamage = true;
        return order;
    }
};
} // namespace tamblet::brimvale
