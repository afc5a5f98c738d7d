#pragma once

#include "core/analysis/AnalysisSettings.h"
#include "core/tuning/RefusalCode.h"

#include <cstdint>

namespace vantrel::session
{
/** What one analysis kind needs for a source. */
struct PlanEntry
{
    std::uint8_t canRun = 0;        ///< 1 when the kind can run for this source and these settings
    std::uint64_t memoryBytes = 0;  ///< kept by its analyser while it runs; 0 when it cannot run
    std::uint64_t workBytes = 0;    ///< besides: its observation store, a scratch record and its value pool
    std::uint64_t numbers = 0;      ///< the value pool: exactly the numbers its arrays record
};

/** The analysis plan of one source: which kinds can run, what each needs, and the estimated peak
    memory of the whole analysis. Made on demand; equal inputs give equal plans. */
struct AnalysisPlan
{
    AnalysisSettings settings;       ///< the settings the plan was made from
    PlanEntry entries[14];           ///< indexed by analysis kind
    double sourceBytes = 0.0;        ///< the source as 32-bit floats
    double valueBytes = 0.0;         ///< every value pool and the waveform index's nodes
    double memoryBytes = 0.0;        ///< what the analysers keep
    double workBytes = 0.0;          ///< the stores, scratch records and pools
    double scratchBytes = 0.0;       ///< transient work while items are exported
    double baseBytes = 0.0;          ///< the session's own records
    double loadPeak = 0.0;           ///< while the source is loaded
    double analysisPeak = 0.0;       ///< while it is analysed
    double peakBytes = 0.0;          ///< the larger of the two peaks
    double largestBlock = 0.0;       ///< the largest single allocation
    RefusalCode status = notRejected;   ///< `notRejected` when usable, else `rejectedTooLong`
};

/** Plans every analysis kind for a source. Status `rejectedTooLong`, and no kind able to run,
    unless the source has 1 or 2 channels, a rate of at least 8000 Hz and frames, and fewer than
    2^51 samples; that status also when the estimate is not finite or reaches 2^53 bytes. */
AnalysisPlan analysisPlan (const AnalysisFormat& format, const AnalysisSettings& settings) noexcept;
} // namespace vantrel::session
