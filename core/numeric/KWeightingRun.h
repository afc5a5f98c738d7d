#pragma once

#include "core/numeric/KWeightingFilter.h"

namespace tamblet
{
/** K-weights `frames` samples of one channel through its filter states and adds the squares of
    the output to `sumSquares`, in the frame-by-frame order every meter's numbers rest on. */
void kWeightRun (KWeightingFilter& filter, int channel, const float* x, int frames, double& sumSquares) noexcept;

/** The same for channels `channel` and `channel + 1` at once, with their sums in
    sums[channel] and sums[channel + 1]: each channel's arithmetic, and so its bits, are those of
    kWeightRun. */
void kWeightRunPair (KWeightingFilter& filter, int channel, const float* x0, const float* x1, int frames,
                     double* sums) noexcept;
} // namespace tamblet
