/*
 * Averages the newest hops by walking the ring backwards from the write position.
 */
#include "core/numeric/LoudnessHistory.h"

namespace vantrel::session
{
double recentMean (const LoudnessHistory& h, std::int32_t n) noexcept
{
    const std::int32_t fill = h.fill < 0 ? 0 : (h.fill > 300 ? 300 : h.fill);
    const std::int32_t m = n < fill ? n : fill;
    if (m <= 0)
        return 0.0;
    // Brings a negative position into 0..299; from position 0 the first slot read is 299.
    const std::int32_t start = ((h.position % 300) + 300) % 300;
    double sum = 0.0;
    for (std::int32_t j = 0; j < m; ++j)
        sum += h.values[(start + 299 - j) % 300];
    return sum / static_cast<double> (m);
}
} // namespace vantrel::session
