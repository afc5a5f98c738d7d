#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** What one device of a master's share plan was asked to do and what it did. Each optional value
    counts only when it is present and finite. */
struct DeviceShare
{
    std::optional<double> asked;   ///< share of the loudness work asked of the device, a fraction
    std::optional<double> took;    ///< share it took, a fraction
    std::optional<double> gain;    ///< what it took, dB
    std::optional<double> setting; ///< glue and saturation: their mix, a fraction; peak cut: its cut, dB
    std::uint8_t stop = 0;         ///< why the device stopped (0 "reached" .. 10 "drive at its ceiling")
    std::optional<double> drive;   ///< the saturation's drive, dB; unused by the other devices
};

/** The share plan of a master as the engine writes it when the master's plan carries stage
    shares; `planned` stays clear otherwise. */
struct DeviceShares
{
    /** The order of `entries`. */
    enum Device
    {
        glue = 0,
        saturation = 1,
        peakCut = 2,
        limiter = 3
    };

    std::array<DeviceShare, 4> entries {};   ///< glue, saturation, peak cut, limiter
    std::optional<double> totalReduction;    ///< the total reduction the shares divide, dB
    std::uint32_t rebalances = 0;            ///< how often the gain search rebalanced the shares
    std::optional<double> regrownPeaks;      ///< what the limiter's clipper took off regrown peaks, dB
    bool planned = false;                    ///< a share plan exists for this master
};

/** The value when it is present and finite, else absent. */
std::optional<double> optionalLevel (std::optional<double> value) noexcept;
} // namespace vantrel::session
