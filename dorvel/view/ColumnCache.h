#pragma once

#include "core/measure/LoudnessReport.h"
#include "core/numeric/TracePoint.h"
#include "dorvel/view/SampleSource.h"
#include "dorvel/view/TraceColumn.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tamblet::dorvel
{
/** The display columns of one plot row, kept between paints and recomputed only when their key
    (report trace, column count, channel, source) or the view changes. */
struct ColumnCache
{
    bool valid = false;
    std::int32_t channel = 0;                  ///< the file-trace channel, or 0
    const TracePoint* spanPoints = nullptr;    ///< first point of the trace the columns come from
    std::int64_t spanCount = 0;                ///< points in that trace
    std::int32_t columnCount = -1;             ///< -1 until the first update
    std::int32_t shifted = 0;                  ///< columns the last update computed
    double viewStart = 0.0;
    double viewEnd = 0.0;
    SampleSource* source = nullptr;            ///< the source the columns were refined from
    std::vector<TraceColumn> columns;
    std::vector<std::uint32_t> colours;        ///< opaque ARGB, one per column

    /** Brings the cache up to `columnCount` columns of `span` over `start` to `end` seconds (the
        whole report when start is not before end), scrolling when only the view moved. */
    static void update (ColumnCache& cache, const LoudnessReport* report, std::span<const TracePoint> span,
                        std::int32_t channel, std::int32_t columnCount, double start, double end,
                        SampleSource* source);

    /** `update` from the report's own trace, channel 0. */
    static void updateFromReport (ColumnCache& cache, const LoudnessReport* report, std::int32_t columnCount,
                                  double start, double end, SampleSource* source);

    /** Moves the columns by a whole number of columns to the view `start` to `end` of the same
        length, computing only the exposed ones; false when the move is not such a shift. */
    static bool scroll (ColumnCache& cache, const LoudnessReport& report, double start, double end);
};
} // namespace tamblet::dorvel
