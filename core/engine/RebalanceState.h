#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** What the stage-share rebalancing of a gain search reads of the newest pass and remembers
    between two rebalances. The probe pass writes the readings after each pass; NaN is a
    statistic the pass did not keep (its summary is not valid). */
struct RebalanceState
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    /** Indexes of `settled`. */
    enum Stage
    {
        glue = 0,
        saturation = 1,
        limiter = 2
    };

    /** How a stage's share settled, in `settled`. */
    enum class Settle : std::uint8_t
    {
        open = 0,
        reached = 1,
        gaveUp = 2
    };

    double glueWetP95 = nan;            ///< the glue's own reduction, 0.95 quantile (dB)
    double limiterTotalP95 = nan;       ///< the limiter's total reduction, 0.95 quantile (dB)
    double limiterOwnP95 = nan;         ///< the limiter's own 0.95 reduction of the pass (dB; -1 when it never reduced)
    double limiterPeakDb = nan;         ///< the largest peak the limiter saw (dB)

    std::array<Settle, 3> settled {};   ///< glue, saturation, limiter
    std::uint8_t clipperDriven = 0;     ///< the clipper's settings were moved by the last change

    // The secant memory of the saturation: the reduction measured when the last estimate was
    // aimed, and what that estimate promised.
    double secantMeasured = nan;
    double secantEstimated = nan;
    std::uint8_t secantValid = 0;

    std::uint8_t failed = 0;            ///< a needed saturation estimate failed: the search cannot go on

    /** Forgets the secant pair. */
    void clearSecant() noexcept
    {
        secantMeasured = nan;
        secantEstimated = nan;
        secantValid = 0;
    }
};
} // namespace vantrel::session
