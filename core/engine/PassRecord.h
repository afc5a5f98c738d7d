#pragma once

#include "core/engine/ProbeRow.h"

#include <cstdint>

namespace vantrel::session
{
/** What the session keeps of one probe pass for the pass log and the report: at most 32 in a run
    record, in pass order. */
struct PassRecord
{
    double gainDb = 0.0;
    double ceilingDb = 0.0;             ///< the limiter ceiling setting
    double loudness = 0.0;              ///< LUFS
    double truePeak = 0.0;              ///< dBTP
    double limiterMaximumDb = 0.0;      ///< the limiter's largest reduction in the pass
    std::uint8_t peaksWithinCeiling = 0;
    std::uint8_t overLimiterBudget = 0;
    double extra = 0.0;                 ///< meaningful only when `extraValid`
    std::uint8_t extraValid = 0;
    ProbeRow::Kind kind = ProbeRow::Kind::ordinaryStep; ///< the probe's kind when it is a known one, else ordinaryStep
};

/** The pass record of a probe row: its keys, loudness and true peak, its second further reading
    as the limiter maximum, its two flag bits, its statistic as the extra figure when finite, and
    its kind when 1..5. */
PassRecord passRecordOf (const ProbeRow& row) noexcept;
} // namespace vantrel::session
