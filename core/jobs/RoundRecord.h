#pragma once

#include <array>
#include <limits>

namespace tamblet::brimvale
{
/** One try of a Damage-stop search: the ceiling it was asked for and what it reached. */
struct RoundTry
{
    /** The curve-4 ceiling loudness the take was asked for, LUFS. */
    double askedLufs = std::numeric_limits<double>::quiet_NaN();
    /** The integrated loudness the take reached, LUFS; NaN when it was not made. */
    double madeLufs = std::numeric_limits<double>::quiet_NaN();
    /** The take's damage, 0..4; NaN when it was not graded. */
    double damage = std::numeric_limits<double>::quiet_NaN();
    /** The damage is known and within the limit. */
    bool passed = false;
};

/** What a Damage-stop search has tried so far: at most five tries (the first take and four
    bisection tries) and the interval of ceiling loudnesses still to search. */
struct RoundRecord
{
    /** At most this many tries. */
    static constexpr int maxTries = 5;

    /** The tries in the order they were made; those not yet recorded hold NaN and false. */
    std::array<RoundTry, maxTries> tries {};
    /** The number of tries recorded, 0..5. */
    int count = 0;
    /** The damage hardly fell with the loudness: the search stopped at its second try. */
    bool floor = false;
    /** The limit a take's damage must not exceed. */
    double damageLimit = std::numeric_limits<double>::quiet_NaN();
    /** The lower end of the interval, LUFS: the loudest ceiling known to pass (at first the
        curve's start loudness). */
    double low = std::numeric_limits<double>::quiet_NaN();
    /** The upper end of the interval, LUFS: the quietest ceiling known to fail (at first the
        first take's loudness). */
    double high = std::numeric_limits<double>::quiet_NaN();
};
} // namespace tamblet::brimvale
