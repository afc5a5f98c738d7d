#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::session
{
/** The hop table of the engine's band energy measurement: per hop the peak and energy of five
    bands and the samples they hold, with a second list of a peak and a mean for the hops the
    engine has them for, read back per window of hops. The filter bank fills the open hop;
    sized by `prepare`, so closing a hop never allocates. */
struct BandEnergyHops
{
    /** One hop: the peak and energy sum of bands 0 to 4, and its sample count. */
    struct Row
    {
        double peak[5] {};
        double energy[5] {};
        std::int64_t samples = 0;
    };

    /** The second list's entry of one hop. */
    struct Extra
    {
        double maximum = 0.0;
        double mean = 0.0;
    };

    std::vector<Row> rows;              ///< the closed hops, at most `capacity`
    std::vector<Extra> extras;          ///< reserved to `capacity`; entry i belongs to hop i
    std::int64_t capacity = 0;
    std::int64_t overflow = 0;          ///< hops closed while the table was full
    std::int64_t lost = 0;              ///< hops lost elsewhere
    std::uint8_t active = 0;
    std::int64_t window = 1;            ///< hops per reading
    Row open;                           ///< the accumulators of the hop in progress

    /** Sizes the table for `hops` hops read in windows of `windowHops` (at least 1), empty and
        active. False, inactive, when a count is not above 0 or the memory cannot be had. */
    bool prepare (std::int64_t hops, std::int64_t windowHops) noexcept;

    /** The hops closed into the table. */
    std::int64_t hopCount() const noexcept { return static_cast<std::int64_t> (rows.size()); }

    /** Stores the open hop as the next row while there is room, else counts an overflow; the
        accumulators are cleared either way. */
    void closeHop() noexcept;

    /** Appends the second list's entry of the next hop while there is room. */
    void appendExtra (double maximum, double mean) noexcept;

    /** The mean over the window starting at `hop`: for bands 0 to 3 the energy over the samples
        (0 without samples), for band 4 the mean of the second list's means the window holds
        (0 without any). 0 for a band above 4, an inactive table or a window past the hops. */
    double windowMean (std::int64_t hop, std::int32_t band) const noexcept;

    /** The largest peak of a band over the window starting at `hop`, for band 4 also of the
        second list's maxima; 0 under the same guards as `windowMean`. */
    double windowMax (std::int64_t hop, std::int32_t band) const noexcept;

    /** 2 when a hop overflowed or was lost; else 1 when the table is inactive or holds fewer
        hops than a window; else 0. */
    std::int32_t status() const noexcept;

private:
    bool readable (std::int64_t hop, std::int32_t band) const noexcept;
};
} // namespace vantrel::session
