#pragma once

#include "core/analysis/Finding.h"
#include "core/analysis/FindingContext.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** Sibilance from the mid bursts of the bursts item: short, centred bursts that lift the band
    above its usual share of the programme, often enough and off any regular rhythm. `value1` is
    the excess quantile over the burst baseline in dB, `value2` the counted bursts per minute,
    `value3` the share-over-dome quantile in dB, and up to three instants the loudest bursts, in
    time order. Allocates nothing: its histograms live in the call. */
Finding gradeSibilance (const FindingContext& context) noexcept;

/** The value of the first bin whose running count reaches total × q (the last bin when none
    does), as bin × step + base; nothing when the counts sum to 0. Not the rank rule of the
    meters' quantiles: a bin stands for its lower edge. */
std::optional<double> binnedQuantile (const std::uint16_t* counts, std::size_t binCount, double base, double step,
                                      double q) noexcept;

/** The confidence of a centred sibilance whose share quantile is known: the product of the
    rate ramp, the share-over-dome ramp and one less the periodic ramp of "observations.sibilance". */
double sibilanceConfidence (const FindingContext& context, double burstsPerMinute, double shareOverDomeDb,
                            double periodicShare) noexcept;
} // namespace vantrel::session
