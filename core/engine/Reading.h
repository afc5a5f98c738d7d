#pragma once

#include <cstdint>
#include <limits>

namespace vantrel::session
{
/** Why a reading holds no value (or `valid` when it does). The delivery statistics' reasons are
    stored in the same byte when a reading waits on them. */
enum ReadingStatus : std::uint8_t
{
    readingValid = 0,
    readingPending = 1,        ///< waits on a delivery statistics render still to come
    readingNotAvailable = 3,   ///< its source data is missing
    readingNothingFound = 4,
    readingNotApplicable = 7,
    readingNotComputed = 8,    ///< not computed yet
};

/** One measurement a master run leaves for the session: a status, a value that counts only with
    `hasValue` set, and an extra count or second number (0 when not used). A new reading is not
    computed yet. */
struct Reading
{
    std::uint8_t status = readingNotComputed;
    double value = std::numeric_limits<double>::quiet_NaN();
    std::uint8_t hasValue = 0;
    std::uint64_t extra = 0;

    /** True when the reading holds a value; a clear flag means missing whatever the value. */
    bool present() const noexcept { return hasValue != 0; }

    /** A valid reading of `v` with an optional extra number. */
    static Reading of (double v, std::uint64_t extraNumber = 0) noexcept { return { readingValid, v, 1, extraNumber }; }

    /** A reading without a value, for the reason `why`. */
    static Reading missing (std::uint8_t why) noexcept { return { why, std::numeric_limits<double>::quiet_NaN(), 0, 0 }; }
};
} // namespace vantrel::session
