#pragma once

#include "core/numeric/TracePoint.h"
#include "dorvel/view/SampleSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tamblet::dorvel
{
/** One display column of a waveform view. A new column is all zero with both flags false. */
struct TraceColumn
{
    float peak = 0.0f;     ///< largest point peak, or the larger magnitude of the raw extremes
    float envelope = 0.0f; ///< largest point envelope; equal to `peak` for a raw column
    float rms = 0.0f;      ///< root of the mean squared point rms; 0 for a raw column
    float low = 0.0f;      ///< mean of the points' low-band energies
    float mid = 0.0f;      ///< mean of the points' mid-band energies
    float high = 0.0f;     ///< mean of the points' high-band energies
    bool clipped = false;  ///< `peak` is at least 0.9999
    bool raw = false;      ///< the column holds raw sample extremes
    float minSample = 0.0f; ///< smallest sample of a raw column, else 0
    float maxSample = 0.0f; ///< largest sample of a raw column, else 0
};

/** Reduces a trace whose points lie `step` seconds apart to `columnCount` columns covering
    `start` to `end` seconds. A column narrower than a point still takes one point. Returns
    `columnCount` zero columns (none when it is not positive) when the range or trace is empty. */
std::vector<TraceColumn> traceColumns (std::span<const TracePoint> trace, double step,
                                       double start, double end, int columnCount);

/** Rewrites the columns covering `start` to `end` seconds with the raw sample extremes of the
    source. `mode` picks the signal: 0 the source's own summary, 1 left, 2 right, 3 side, any
    other mid. The band energies are kept; columns past the source's end are cleared. */
void fileTraceColumns (std::span<TraceColumn> columns, SampleSource& source, double start,
                       double end, int mode);

/** The extremes of one signal (`mode` as for `fileTraceColumns`, 0 counting as mid) over `count`
    frames from `first`, read through the two scratch buffers; (0, 0) when nothing was read. */
SampleRange readSignalRange (SampleSource& source, int mode, std::int64_t first, std::int64_t count,
                             std::vector<float>& left, std::vector<float>& right);
} // namespace tamblet::dorvel
