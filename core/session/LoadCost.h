#pragma once

namespace vantrel::session
{
/** What loading a source of one format would cost the session, from the analysis plan's totals:
    the first three pairs as the plan gives them, then the session's estimates. All zero for a
    format the session refuses outright. */
struct LoadCost
{
    double sourceBytes = 0.0;    ///< the source's copy as 32-bit floats (none for a lent source)
    double valueBytes = 0.0;
    double memoryBytes = 0.0;
    double workBytes = 0.0;
    double scratchBytes = 0.0;
    double baseBytes = 0.0;
    double inUseEstimate = 0.0;  ///< what is held while the new source is copied beside the old one
    double fixedEstimate = 0.0;  ///< the analysis peak of the new source beside a fresh session record
    double peakMemory = 0.0;     ///< the larger of the two estimates
    double work = 0.0;           ///< work units of the load
};
} // namespace vantrel::session
