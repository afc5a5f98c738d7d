#pragma once

#include "core/messages/DeviceShares.h"

#include <cstdint>
#include <optional>

namespace vantrel::session
{
/** The kind of device a share verdict is made for. */
enum ShareKind : std::uint8_t
{
    mixedShare = 0,    ///< glue or saturation, whose setting is a mix
    peakCutShare = 1   ///< the peak cut, whose setting is a cut depth, dB
};

/** The share entry of one stage of a master: what it was asked (`scale` times its planned `share`
    clamped to 0..1, absent for a share that is not a number), what it took of the total
    reduction `total` (present when `total` is above 0), its reduction `achieved` (dB) and its
    `setting`. Its stop: 9 without a wish (no share, or a share of 0), 6 when the stage did not
    run, 0 when it took what it was asked, 1 or 2 for a mix that ended at 100 % or 0 %, 4 for a
    cut of 0 dB, 7 when it fell short of its share otherwise, and 9 when nothing else applies
    (no total to take a share of). */
DeviceShare shareVerdict (double scale, double total, double share, double achieved, bool ran,
                          std::optional<double> setting, std::uint8_t kind) noexcept;
} // namespace vantrel::session
