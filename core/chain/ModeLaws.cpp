/*
 * Works out the small formulas behind a master: pass counts, budgets, glue and limiter laws, wet
 * and dry mixing, and frame, block and byte counts. The functions keep no state; their results
 * follow from the arguments and the tuning document. Mode codes are first reduced to a base max
 * mode where a max table is needed, while the curve laws take a profile that has already been
 * read. Missing or non-finite input is turned into a fixed fallback near the end of each law, so
 * the order of the NaN checks and the min and max calls matters.
 */
#include "core/chain/ModeLaws.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace vantrel::session
{
namespace
{
// Both arrays are indexed by the max mode minus 1, so their order must follow the codes 1 to 4 and
// stay the same in both.
constexpr std::string_view maxModeNames[] { "clean", "dense", "extreme", "nuke" };
constexpr std::string_view expectedPassKeys[] { "expectedPassesMaxClean", "expectedPassesMaxDense", "expectedPassesMaxExtreme",
                                                 "expectedPassesMaxNuke" };
constexpr std::uint8_t integerKind = 1;
constexpr std::uint8_t booleanKind = 3;
constexpr std::uint8_t arrayKind = 4;

/** The table "landing.max.<mode>" of a base max mode, or an invalid reference. */
NodeRef maxModeTable (NodeRef tuning, std::uint8_t base) noexcept
{
    if (base < 1 || base > 4)
        return {};
    return tuning.child ("landing").child ("max").child (maxModeNames[base - 1]);
}

// Rounds half up and never returns less than 1: 2.5 gives 3 and 0.2 gives 1.
std::int64_t roundedFrames (double x) noexcept
{
    if (! std::isfinite (x))
        return 1;
    const double r = std::floor (x + 0.5);
    // As a double this limit is 2^63, the first value that no longer fits, so the test must be >=
    // to keep the cast below in range.
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    return std::max<std::int64_t> (1, static_cast<std::int64_t> (r));
}
} // namespace

// For example, mode 6 gives 2, mode 11 gives 3 and mode 14 gives 3.
std::uint8_t baseMaxMode (std::uint8_t mode) noexcept
{
    if (mode >= 5 && mode <= 8)
        return static_cast<std::uint8_t> (mode - 4);
    if (mode >= 9 && mode <= 12)
        return static_cast<std::uint8_t> (mode - 8);
    if (mode >= 13 && mode <= 16)
        return 3;
    return mode;
}

std::uint32_t expectedPasses (NodeRef tuning, std::uint8_t mode) noexcept
{
    // The profile's passes are used without a look at its valid flag. Unreadable passes arrive as
    // 0 and are raised to 1.
    if (mode >= 5 && mode <= 16)
        return static_cast<std::uint32_t> (std::max (1, modeProfile (tuning, mode).passes));
    const NodeRef master = tuning.child ("progress").child ("master");
    const NodeRef node = master.child (mode >= 1 && mode <= 4 ? expectedPassKeys[mode - 1] : std::string_view ("expectedPasses"));
    if (node.kind() != integerKind)
        return 0;
    const std::int64_t v = node.node().value;
    return v <= 0 ? 0 : static_cast<std::uint32_t> (std::min<std::int64_t> (v, std::numeric_limits<std::uint32_t>::max()));
}

double limiterBudgetDb (NodeRef tuning, double targetLufs) noexcept
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const NodeRef budget = tuning.child ("landing").child ("limiterBudget");
    const NodeRef bounds = budget.child ("middleLufs");
    if (bounds.kind() != arrayKind || bounds.childCount() < 2)
        return nan;
    const double low = bounds.element (0).numberOrNaN();
    const double high = bounds.element (1).numberOrNaN();
    if (! std::isfinite (targetLufs) || ! std::isfinite (low) || ! std::isfinite (high))
        return nan;
    // A target equal to the lower bound falls through to the middle. With bounds of -16 and -12, a
    // target of -12 is still middle and -11.9 is loud.
    if (targetLufs < low)
        return budget.child ("quietDb").numberOrNaN();
    if (targetLufs <= high)
        return budget.child ("middleDb").numberOrNaN();
    return budget.child ("loudDb").numberOrNaN();
}

double maxModeBudgetDb (NodeRef tuning, std::uint8_t mode) noexcept
{
    return maxModeTable (tuning, baseMaxMode (mode)).child ("budgetDb").numberOrNaN();
}

std::uint8_t maxModeCleaner (NodeRef tuning, std::uint8_t mode) noexcept
{
    const std::uint8_t base = baseMaxMode (mode);
    if (base == 0)
        return 0;
    const NodeRef cleaner = maxModeTable (tuning, base).child ("cleaner");
    if (cleaner.kind() == booleanKind)
        return cleaner.node().value != 0 ? 1 : 0;
    return 1;
}

// With gluePlrFromDb 8, gluePlrSpanDb 4 and a PLR of 10 the share is 0.5; a need of 6 dB and a
// glueShare of 0.5 then give 1.5 dB.
double gainLawValue (const ModeProfile& p, double needDb, double plrDb) noexcept
{
    double share = (plrDb - p.gluePlrFromDb) / p.gluePlrSpanDb;
    if (share > 1.0)
        share = 1.0;
    if (share < p.glueFloor)
        share = p.glueFloor;
    const double value = needDb * p.glueShare * share;
    // A NaN value takes the cap, and the next line turns a cap that is itself not finite into 0.
    const double capped = std::isnan (value) ? p.glueMaxDb : std::min (p.glueMaxDb, value);
    return std::isfinite (capped) ? std::max (0.0, capped) : 0.0;
}

double lawOffsetValue (const ModeProfile& p, double plrDb, double ceilingDbTp, double targetLufs) noexcept
{
    // A PLR of 14 with a ceiling of -1 and a target of -9 exceeds the 8 dB left by 6. With needB
    // 0.5 and needA 1 the need is 4 dB.
    const double need = (plrDb - (ceilingDbTp - targetLufs)) * p.needB + p.needA;
    return std::isfinite (need) ? std::max (0.0, need) : 0.0;
}

namespace
{
/** The wet reduction that gives the mixed reduction depthDb at `mix`, for a mix above 0: capDb when
    the dry part alone is louder than the aim, never above capDb (capDb also when not a number). */
double wetReductionAtMix (double depthDb, double mix, double capDb) noexcept
{
    // Solves mix * v + (1 - mix) = 10^(-depthDb / 20) for the wet gain v. For a mixed gain of 0.5,
    // about 6.02 dB, a mix of 0.75 gives v = 1/3 or about 9.54 dB. At a mix of 0.4 the dry part
    // alone is 0.6, v is negative and the cap is returned.
    double v = (portableExp10 (-depthDb / 20.0) - (1.0 - mix)) / mix;
    if (v <= 0.0)
        return capDb;
    if (std::isnan (v))
        v = 1.0;
    const double reduction = std::min (capDb, -20.0 * portableLog10 (std::min (1.0, v)));
    return std::isnan (reduction) ? capDb : reduction;
}
} // namespace

double wetReductionOrZero (double depthDb, double mix, double capDb) noexcept
{
    if (depthDb <= 0.0 || mix <= 0.0)
        return 0.0;
    return wetReductionAtMix (depthDb, mix, capDb);
}

double wetReductionFor (double wantedDb, double mix, double capDb) noexcept
{
    // Written as a negation so that a NaN mix also returns the cap.
    if (! (mix > 0.0))
        return capDb;
    return wetReductionAtMix (wantedDb, mix, capDb);
}

double mixedReductionDb (double wetDb, double mix) noexcept
{
    // The inverse of the wet reduction: 9.54 dB at a mix of 0.75 leaves a gain of 0.25 + 0.25 =
    // 0.5, about 6.02 dB.
    const double a = mix * portableExp10 (-wetDb / 20.0) + 1.0 - mix;
    return a > 0.0 ? -20.0 * portableLog10 (a) : 0.0;
}

double mixShareFor (double wetDb, double wantedDb) noexcept
{
    if (! (wantedDb > 0.0))
        return 0.0;
    // Past this test wetDb is above wantedDb and so above 0. A wet gain of 0.25 and a wanted gain
    // of 0.5 give 0.5 / 0.75, a mix of about 0.67.
    if (! (wetDb > wantedDb))
        return 1.0;
    const double share = (1.0 - portableExp10 (-wantedDb / 20.0)) / (1.0 - portableExp10 (-wetDb / 20.0));
    return std::isnan (share) ? 0.0 : std::clamp (share, 0.0, 1.0);
}

double logKneeCurve (const ModeProfile& p, double x) noexcept
{
    if (x <= 0.0)
        return 0.0;
    constexpr double ln10 = 2.302585092994046;
    // Multiplying log10 by ln 10 gives the natural logarithm through the portable function. With
    // limiterA, limiterB and x all 4 the result is 4 * ln 2, about 2.77.
    const double a = p.limiterA * ln10 * portableLog10 (1.0 + x / p.limiterB);
    return std::isnan (a) ? x : std::min (x, a);
}

std::uint64_t blockCount (double x, std::int64_t frames, std::int64_t block) noexcept
{
    std::int64_t a = frames;
    if (std::isfinite (x) && x > 0.0)
    {
        const double extra = std::ceil (x);
        // The space left is compared before the addition, because a signed sum past the maximum
        // would be undefined. 1000 frames plus an x of 23.2 make 1024, which is two blocks of 512.
        const double room = static_cast<double> (std::numeric_limits<std::int64_t>::max()) - static_cast<double> (std::max<std::int64_t> (0, frames));
        a = extra >= room ? std::numeric_limits<std::int64_t>::max() : frames + static_cast<std::int64_t> (extra);
    }
    return ceilDiv (a, block);
}

std::int64_t msToFrames (double rate, double ms) noexcept
{
    return roundedFrames (ms * 0.001 * rate);
}

std::uint64_t ceilDiv (std::int64_t a, std::int64_t b) noexcept
{
    if (a <= 0 || b <= 0)
        return 0;
    // Adding the remainder test after the division avoids a + b - 1, which could overflow for a
    // large a.
    return static_cast<std::uint64_t> (a / b + (a % b != 0 ? 1 : 0));
}

std::int64_t roundHundredths (double x) noexcept
{
    return roundedFrames (x * 0.01);
}

std::uint64_t cutColumnBytes (std::uint64_t n) noexcept
{
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t fixed = 262144;
    // A column costs 20 bytes plus a quarter byte of its 16-byte group, so 21 per column is a
    // bound that keeps the sum below from wrapping. For 100 columns the sum is 32 + 2000 + 262144
    // = 264176.
    if (n > (most - fixed) / 21)
        return most;
    return (n / 64 + (n % 64 != 0 ? 1 : 0)) * 16 + 20 * n + fixed;
}
} // namespace vantrel::session
