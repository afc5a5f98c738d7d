/*
 * Works out the one-pole coefficients and group length for a rate, and closes frame groups: a
 * group's mean can raise a signal's envelope but not lower it.
 */
#include "core/numeric/TraceAccumulator.h"

#include <algorithm>
#include <cmath>

namespace tamblet::dorvel
{
void TraceAccumulator::setRate (int channelMode, double sampleRate) noexcept
{
    mode = channelMode;
    // 2π·f / (fs + 2π·f) for f = 250 Hz and 2500 Hz.
    a250 = 1570.7963267948965 / (sampleRate + 1570.7963267948965);
    a2500 = 15707.963267948966 / (sampleRate + 15707.963267948966);
}

int TraceAccumulator::groupLength (std::int64_t roundedRate) noexcept
{
    // Adding 4000 rounds to nearest: 44100 gives 48100 / 8000 = 6, while 3000 gives 0 and is
    // raised to 1.
    return static_cast<int> (std::max<std::int64_t> (1, (roundedRate + 4000) / 8000));
}

void TraceAccumulator::flushPeak (TraceState& state) noexcept
{
    for (int s = 0; s < 4; ++s)
    {
        if (state.groupCounts[s] != 0)
            state.stats[s].envelope = std::max (state.stats[s].envelope,
                                                std::fabs (state.groupSums[s] / static_cast<double> (state.groupCounts[s])));
        state.groupSums[s] = 0.0;
        state.groupCounts[s] = 0;
    }
}
} // namespace tamblet::dorvel
