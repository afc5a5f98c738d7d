/*
 * Reads the landing rules from the tuning and fits them to a requested level. readLandingRules
 * starts from the mode's family through readRule4, then, for a finite target, replaces the
 * family's limits with values interpolated between the families' ceilings, and last applies the
 * caller's cap. A NaN lambda marks rules that cannot be used: readRule4 sets it for a bad ceiling
 * approach, and readLandingRules stops when it sees it. Missing numbers are read as NaN, so the
 * finite checks also catch absent keys.
 */
#include "core/chain/LandingRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace vantrel::session
{
namespace
{
// familyOf picks from this list by position, so the order must match its cases. The other readers
// go through all the names and do not depend on the order, except when two ceilings are equal.
constexpr std::array<std::string_view, 3> families { "clean", "dense", "extreme" };

NodeRef rule4Of (NodeRef tuning) noexcept
{
    return tuning.child ("landing").child ("rule4");
}

/** The family table of a mode, or an invalid reference for a mode without rule 4. */
NodeRef familyOf (NodeRef rule4, config::LoudnessMode mode) noexcept
{
    switch (mode)
    {
        case config::LoudnessMode::curve4Clean: return rule4.child (families[0]);
        case config::LoudnessMode::curve4Dense: return rule4.child (families[1]);
        case config::LoudnessMode::curve4Extreme: return rule4.child (families[2]);
        default: return {};
    }
}

// Rows are filled by position in readLandingLimits, so the order of these members must match the
// order of the values there.
struct FamilyRow
{
    double ceilingLufs, lambda, push, damage;
};

double lerp (double a, double b, double t) noexcept
{
    return a + t * (b - a);
}

/** x held between a and b, whichever is larger; with a NaN bound the interval has no side to
    hold x to, and x stays. */
double clampBetween (double x, double a, double b) noexcept
{
    if (std::isnan (a) || std::isnan (b))
        return x;
    return std::clamp (x, std::min (a, b), std::max (a, b));
}
} // namespace

LandingRules readRule4 (NodeRef tuning, config::LoudnessMode mode, OptionalByte option) noexcept
{
    LandingRules rules;
    const NodeRef rule4 = rule4Of (tuning);
    const NodeRef family = familyOf (rule4, mode);
    if (! family.valid)
        return rules;

    const double lambda = family.child ("lambda").numberOrNaN();
    const double push = family.child ("limiterPushDb").numberOrNaN();
    const double ceiling = family.child ("ceilingLufs").numberOrNaN();
    // These three are required, and nothing is stored until they hold. The pump cap, the damage
    // limit and the as-is level may stay NaN.
    if (! (lambda > 0.0 && std::isfinite (push) && std::isfinite (ceiling)))
        return rules;

    rules.lambda = lambda;
    rules.limiterPushDb = push;
    rules.ceilingLufs = ceiling;
    rules.pumpCapDb = family.child ("pumpCapDb").numberOrNaN();
    rules.damageMax = family.child ("damageMax").numberOrNaN();
    rules.gainOffsetDb = 0.0;
    rules.familyOption = option.present ? option.value : std::uint8_t { 2 };
    rules.ruleRead = 1;
    rules.asIsAtLufs = family.child ("asIsAtLufs").numberOrNaN();

    // A missing or non-finite number keeps the default that the rules were created with; the next
    // key works the same way.
    if (const double v = rule4.child ("asIsLimiterMaxDb").numberOrNaN(); std::isfinite (v))
        rules.asIsLimiterMaxDb = v;
    if (const double v = rule4.child ("asIsGainMaxDb").numberOrNaN(); std::isfinite (v))
        rules.asIsGainMaxDb = v;
    rules.ruleFlag = 1;

    // A key that is not a text reads as the empty text, which names no approach.
    const auto approach = config::parseCeilingApproach (rule4.child ("ceilingApproach").text());
    const double probes = rule4.child ("ceilingApproachProbes").numberOrNaN();
    const double within = rule4.child ("ceilingApproachWithinLu").numberOrNaN();
    // The range test comes before the conversion to an integer and also rejects NaN. A fraction is
    // cut off, so 3.7 gives 3 probes, and the approach's own limit can lower that further. If any
    // part fails, the NaN lambda voids the rules although the other fields are filled.
    if (approach.has_value() && probes >= 1.0 && probes <= 5.0 && within > 0.0)
    {
        rules.approach = *approach;
        rules.approachWithinLu = within;
        rules.approachProbes = std::min (config::ceilingApproachProbeLimit (*approach), static_cast<std::int32_t> (probes));
    }
    else
        rules.lambda = LandingRules::nan;
    return rules;
}

LandingLimits readLandingLimits (NodeRef tuning, double level) noexcept
{
    const NodeRef rule4 = rule4Of (tuning);
    std::array<FamilyRow, 3> rows {};
    bool finite = std::isfinite (level);
    for (std::size_t i = 0; i < families.size(); ++i)
    {
        const NodeRef f = rule4.child (families[i]);
        rows[i] = { f.child ("ceilingLufs").numberOrNaN(), f.child ("lambda").numberOrNaN(),
                    f.child ("limiterPushDb").numberOrNaN(), f.child ("damageMax").numberOrNaN() };
        // One unreadable number in any family voids the whole result, even when the level lies
        // between two other families.
        finite = finite && std::isfinite (rows[i].ceilingLufs) && std::isfinite (rows[i].lambda)
                 && std::isfinite (rows[i].push) && std::isfinite (rows[i].damage);
    }
    const double lambdaMax = rule4.child ("targetLambdaMax").numberOrNaN();
    const double pushMin = rule4.child ("targetPushMinDb").numberOrNaN();
    const double damageMin = rule4.child ("targetDamageMin").numberOrNaN();
    if (! (finite && std::isfinite (lambdaMax) && std::isfinite (pushMin) && std::isfinite (damageMin)))
        return {};

    // The steps below need the ceilings in rising order, quietest first, whatever the order in the
    // tuning. Families with equal ceilings keep their list order.
    std::stable_sort (rows.begin(), rows.end(), [] (const FamilyRow& a, const FamilyRow& b) { return a.ceilingLufs < b.ceilingLufs; });
    const FamilyRow& r0 = rows[0];
    const FamilyRow& r1 = rows[1];
    const FamilyRow& r2 = rows[2];

    // There is no extrapolation upwards: at or above the loudest ceiling that family's limits
    // apply unchanged.
    if (level >= r2.ceilingLufs)
        return { r2.lambda, r2.push, r2.damage };

    const auto between = [level] (const FamilyRow& a, const FamilyRow& b) {
        // Equal ceilings would divide by zero, so t is 0 and the first row's values are used. For
        // ceilings of -14 and -10 a level of -11 gives t = 0.75, and lambdas of 4 and 2 give 2.5.
        const double t = b.ceilingLufs > a.ceilingLufs ? (level - a.ceilingLufs) / (b.ceilingLufs - a.ceilingLufs) : 0.0;
        return LandingLimits { lerp (a.lambda, b.lambda, t), lerp (a.push, b.push, t), lerp (a.damage, b.damage, t) };
    };
    if (level >= r1.ceilingLufs)
        return between (r1, r2);

    // Below r0 the same line runs on with a negative t. With the ceilings and lambdas above, a
    // level of -16 gives t = -0.5 and a lambda of 5, which a targetLambdaMax of 4.5 then holds at
    // 4.5.
    LandingLimits limits = between (r0, r1);
    if (level < r0.ceilingLufs)
    {
        // Below the quietest family the line is extrapolated, but only as far as the target limits.
        limits.lambda = clampBetween (limits.lambda, r0.lambda, lambdaMax);
        limits.limiterPushDb = clampBetween (limits.limiterPushDb, r0.push, pushMin);
        limits.damageMax = clampBetween (limits.damageMax, r0.damage, damageMin);
    }
    return limits;
}

bool belowRule4Ceilings (NodeRef tuning, double level) noexcept
{
    if (! std::isfinite (level))
        return false;
    const NodeRef rule4 = rule4Of (tuning);
    // Starting from infinity lets the first ceiling replace it. A ceiling that is not finite makes
    // the answer false, since the lowest could not be known.
    double lowest = std::numeric_limits<double>::infinity();
    for (const auto family : families)
    {
        const double c = rule4.child (family).child ("ceilingLufs").numberOrNaN();
        if (! std::isfinite (c))
            return false;
        lowest = std::min (lowest, c);
    }
    // A level equal to the lowest ceiling does not count as below it.
    return level < lowest;
}

LandingRules readLandingRules (NodeRef tuning, config::LoudnessMode mode, OptionalByte option, double targetLufs,
                               double ceilingLufs) noexcept
{
    LandingRules rules = readRule4 (tuning, mode, option);
    if (std::isnan (rules.lambda))
        return rules;

    // Without a finite target the family's own ceiling, limits and as-is level stay in force, and
    // the landing is not marked quiet here.
    if (std::isfinite (targetLufs))
    {
        const LandingLimits limits = readLandingLimits (tuning, targetLufs);
        const double tolerance = tuning.child ("landing").child ("toleranceLu").numberOrNaN();
        // Limits that could not be read, or a missing or negative tolerance, void the rules
        // instead of leaving the family's values to serve a target they were not set for.
        if (! (std::isfinite (limits.lambda) && limits.lambda > 0.0 && tolerance >= 0.0))
        {
            rules.lambda = LandingRules::nan;
            return rules;
        }
        rules.limiterPushDb = limits.limiterPushDb;
        rules.lambda = limits.lambda;
        rules.damageMax = limits.damageMax;
        rules.ceilingLufs = targetLufs;
        rules.targetLufs = targetLufs;
        // The landing plan recovers the tolerance as targetLufs minus this value, so the two must
        // be set together: a target of -16 with a tolerance of 0.5 gives -16.5.
        rules.asIsAtLufs = targetLufs - tolerance;
        // Only a target below all three family ceilings is a quiet landing. It needs its own
        // limiter maximum, so a missing one voids the rules.
        if (belowRule4Ceilings (tuning, targetLufs))
        {
            rules.quiet = 1;
            rules.quietLimiterMaxDb = rule4Of (tuning).child ("quietLimiterMaxDb").numberOrNaN();
            if (std::isnan (rules.quietLimiterMaxDb))
            {
                rules.lambda = LandingRules::nan;
                return rules;
            }
        }
    }
    // A caller's cap below the rule's floor moves the floor down with it: a master climbs to its
    // level from below, never from a floor it may not reach.
    if (std::isfinite (ceilingLufs))
    {
        // This must follow the target step, which also sets the ceiling and would overwrite the
        // cap. The target itself stays, and a quiet plan lands on the lower of the two.
        rules.ceilingLufs = ceilingLufs;
        rules.floorLufs = std::fmin (rules.floorLufs, ceilingLufs);
    }
    return rules;
}
} // namespace vantrel::session
