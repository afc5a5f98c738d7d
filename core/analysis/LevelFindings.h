#pragma once

#include "core/analysis/Finding.h"
#include "core/analysis/FindingContext.h"

namespace vantrel::session
{
// The findings of the source's level and signal as a file. Each grader reads the context and the
// tuning only, and every one of them is sure of what it finds (confidence 1, never doubtful).

/** Clipped runs: `value1` the runs, `value2` runs per minute, `value3` the largest clipped-sample
    share of channels 0 and 1, and up to three instants, the first runs at least a second apart. */
Finding gradeClipping (const FindingContext& context) noexcept;

/** DC offset of channels 0 and 1: `value1` the largest absolute offset, `value2` and `value3` the
    signed offsets, `detailCount` the channels looked at. Raised to warning and to error by size. */
Finding gradeDcOffset (const FindingContext& context) noexcept;

/** Low bits never used: `value1` the bits in use, `value2` the source's bit depth, `value3` the
    depth a mix is expected to use. Raised to error when short of it by "errorFromBitsShort". */
Finding gradeBitsUnused (const FindingContext& context) noexcept;

/** Silence at the start and the end: `value1` and `value2` in seconds. */
Finding gradeEdgeSilence (const FindingContext& context) noexcept;

/** A quiet source: `value1` the integrated loudness, `value2` 1 when the master is gain only. */
Finding gradeTooQuiet (const FindingContext& context) noexcept;

/** A mix already limited: `value1` the peak-to-loudness ratio, `value2` its bound, `value3` 1 when
    found through the clip rate rather than the ratio. */
Finding gradeAlreadyLimited (const FindingContext& context) noexcept;
} // namespace vantrel::session
