#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The last 300 hop values (3 s of 10 ms hops) of a loudness meter, oldest overwritten first. */
struct LoudnessHistory
{
    double values[300] {};
    std::int32_t position = 0; ///< the slot the next hop is written to, 0..299
    std::int32_t fill = 0;     ///< slots holding a hop, 0..300
};

/** The mean of the newest min(n, fill) hop values, added newest first one at a time; 0 when
    that count is not above 0. */
double recentMean (const LoudnessHistory& history, std::int32_t n) noexcept;
} // namespace vantrel::session
