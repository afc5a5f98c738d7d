/*
 * Flattens a probe row into the shorter record, field by field, with flag bits turned into 0 or 1.
 */
#include "core/engine/PassRecord.h"

#include <cmath>

namespace vantrel::session
{
PassRecord passRecordOf (const ProbeRow& row) noexcept
{
    PassRecord r;
    r.gainDb = row.gainDb;
    r.ceilingDb = row.offsetDb;
    r.loudness = row.loudness;
    r.truePeak = row.truePeak;
    r.limiterMaximumDb = row.readings[1];
    // Inverted: the row flags a breach, the record says the peaks held.
    r.peaksWithinCeiling = (row.flags & ProbeRow::overCeiling) == 0 ? 1 : 0;
    r.overLimiterBudget = (row.flags & ProbeRow::overCap) != 0 ? 1 : 0;
    if (std::isfinite (row.statistic))
    {
        r.extra = row.statistic;
        r.extraValid = 1;
    }
    // The range test relies on the known kinds being consecutive enumerators.
    r.kind = row.kind >= ProbeRow::Kind::cutCalibration && row.kind <= ProbeRow::Kind::rerunOfBest ? row.kind : ProbeRow::Kind::ordinaryStep;
    return r;
}
} // namespace vantrel::session
