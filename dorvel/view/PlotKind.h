#pragma once

#include <cstdint>

namespace tamblet::dorvel
{
/** The two looks of a loudness plot. */
enum class PlotKind : std::int32_t
{
    picture = 0, ///< a rounded panel with a legend strip, the plot and a time ruler under it
    block = 1    ///< the bare view of a desk block: the plot fills the area, no legend, labels or ruler
};
} // namespace tamblet::dorvel
