/*
 * Settles a request's damage limit from its fixed drive, target key and own limit, in that order
 * of checks.
 */
#include "core/jobs/DamageStopRule.h"

#include "core/jobs/TargetCatalogue.h"
#include "core/jobs/TargetKeys.h"

namespace tamblet::brimvale
{
std::optional<double> damageStopLimit (const MasterOrder& order)
{
    using namespace vantrel::session;
    if (order.driveDb.has_value() || ! (isModeKey (order.targetKey) || isFixedTargetKey (order.targetKey)))
        return std::nullopt;
    // The order's own limit wins, so the catalogue is asked only without one.
    if (order.damageLimit.has_value())
        return order.damageLimit;
    return TargetCatalogue::instance().damageMax (order.targetKey, order.ownLufs);
}
} // namespace tamblet::brimvale
