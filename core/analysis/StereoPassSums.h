#pragma once

#include "core/numeric/StereoSums.h"

#include <cmath>
#include <cstdint>

namespace vantrel::session
{
/** The whole-source stereo sums the analysis pass keeps beside the stereo columns: the five sums
    over the frames whose two samples are both finite, the counts of finite and non-finite frames,
    and whether every frame so far had two equal samples. */
struct StereoPassSums
{
    StereoSums sums;
    std::uint64_t finiteFrames = 0;
    std::uint64_t nonFiniteFrames = 0;
    std::uint8_t dualMono = 1; ///< cleared by a frame whose samples differ or are not both numbers

    /** Takes one frame; a mono source gives its one sample as both. */
    void add (float left, float right) noexcept
    {
        if (! (left == right))
            dualMono = 0;
        if (std::isfinite (left) && std::isfinite (right))
        {
            sums.add (left, right);
            ++finiteFrames;
        }
        else
        {
            ++nonFiniteFrames;
        }
    }
};
} // namespace vantrel::session
