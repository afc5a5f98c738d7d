/*
 * Reads the tuning of the curve modes into a flat profile and marks whether it can be used. The
 * mode code picks one of two readers: one merges shared values with a table for the mode, the
 * other reads a single table for its whole group of modes. Both read leniently, so a missing key
 * becomes NaN, and only afterwards test that the values are finite and in range. An unusable
 * profile is still returned with whatever was read, so callers that depend on its values must
 * check the valid flag.
 */
#include "core/chain/ModeProfile.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace vantrel::session
{
namespace
{
// Indexed by the mode minus 5, so the order must follow the codes 5 to 8.
constexpr std::string_view modeNames[] { "clean", "dense", "extreme", "nuke" };

/** A count from the tuning, truncated; 0 when it is not finite or does not fit 32 bits. */
std::int32_t countOf (double v) noexcept
{
    // The range test comes before the cast, because converting a double that does not fit is
    // undefined. 3.7 becomes 3.
    return std::isfinite (v) && std::fabs (v) < 2147483648.0 ? static_cast<std::int32_t> (v) : 0;
}

bool allFinite (std::initializer_list<double> values) noexcept
{
    for (const double v : values)
        if (! std::isfinite (v))
            return false;
    return true;
}

// Needs a mode from 5 to 8, since the mode indexes the name table without a check; modeProfile
// makes sure of that. The limiter and glue values are shared by these modes, while cutMaxDb,
// priorU, lever and gainSlope come from the mode's own table.
ModeProfile curveProfile (NodeRef tuning, std::uint8_t mode) noexcept
{
    const NodeRef curve = tuning.child ("landing").child ("curve");
    const NodeRef own = curve.child (modeNames[mode - 5]);
    ModeProfile p;
    p.limiterA = curve.child ("limiterA").numberOrNaN();
    p.limiterB = curve.child ("limiterB").numberOrNaN();
    p.glueShare = curve.child ("glueShare").numberOrNaN();
    p.toleranceDb = curve.child ("limiterToleranceDb").numberOrNaN();
    p.cutToleranceDb = curve.child ("cutToleranceDb").numberOrNaN();
    p.gainProbeDb = curve.child ("gainProbeDb").numberOrNaN();
    p.saturationKnobDb = curve.child ("saturationKnobDb").numberOrNaN();
    p.minLever = curve.child ("minLever").numberOrNaN();
    const double renders = curve.child ("renders").numberOrNaN();
    const double passes = curve.child ("passes").numberOrNaN();
    p.renders = countOf (renders);
    p.passes = countOf (passes);
    p.cutMaxDb = own.child ("cutMaxDb").numberOrNaN();
    p.priorU = own.child ("priorU").numberOrNaN();
    p.lever = own.child ("lever").numberOrNaN();
    p.gainSlope = own.child ("gainSlope").numberOrNaN();

    // The raw renders and passes are tested here, because their converted counts are integers and
    // can no longer show that a key was missing.
    const bool finite = allFinite ({ p.limiterA, p.limiterB, p.glueShare, p.toleranceDb, p.cutToleranceDb, p.gainProbeDb,
                                     p.saturationKnobDb, p.minLever, renders, passes, p.cutMaxDb, p.priorU, p.lever, p.gainSlope });
    // The limits are what the laws rely on: limiterB, for one, is a divisor in logKneeCurve and
    // must be above 0. Passes are tested after truncation, so 6.9 counts as 6 and is accepted,
    // while 2.9 counts as 2 and is refused.
    p.valid = finite && p.limiterA > 0.0 && p.limiterB > 0.0 && p.glueShare >= 0.0 && p.toleranceDb > 0.0 && p.cutToleranceDb > 0.0
                      && p.gainProbeDb > 0.0 && p.saturationKnobDb > 0.0 && p.minLever >= 0.0 && p.renders >= 1 && p.renders <= 3
                      && p.passes >= 3 && p.passes <= 6 && p.cutMaxDb >= 0.0 && p.priorU >= 0.0 && p.lever < 0.0
                      && p.gainSlope > 0.0 && p.gainSlope <= 1.0
                  ? 1
                  : 0;
    return p;
}

// Modes 9 to 16 share this one table, so the mode code is not needed and their profiles are equal.
ModeProfile curve3Profile (NodeRef tuning) noexcept
{
    const NodeRef c = tuning.child ("landing").child ("curve3");
    const auto read = [&c] (std::string_view key) { return c.child (key).numberOrNaN(); };
    ModeProfile p;
    // These two are fixed, not read, so they are left out of the finite test. With both at 1 the
    // knee in logKneeCurve is ln(1 + x). The same holds for priorU, which is fixed at 0.
    p.limiterA = 1.0;
    p.limiterB = 1.0;
    p.glueShare = read ("glueShare");
    p.toleranceDb = read ("toleranceDb");
    p.cutToleranceDb = read ("cutToleranceDb");
    p.gainProbeDb = read ("gainProbeDb");
    p.saturationKnobDb = read ("saturationKnobDb");
    p.minLever = read ("minLever");
    const double renders = read ("renders");
    const double passes = read ("passes");
    p.renders = countOf (renders);
    p.passes = countOf (passes);
    p.cutMaxDb = read ("cutMaxDb");
    p.priorU = 0.0;
    // Two keys differ from the field names here: lever is read from leverPrior and gainSlope from
    // firstGainSlope.
    p.lever = read ("leverPrior");
    p.gainSlope = read ("firstGainSlope");
    p.curve3 = 1;
    p.needA = read ("needA");
    p.needB = read ("needB");
    p.curveStepDb = read ("curveStepDb");
    p.cutEventsPerSecond = read ("cutEventsPerSecond");
    p.cutMergeMs = read ("cutMergeMs");
    p.cutRunMaxMs = read ("cutRunMaxMs");
    p.cutWindowS = read ("cutWindowS");
    p.cutColumnMs = read ("cutColumnMs");
    p.glueMaxDb = read ("glueMaxDb");
    p.gluePlrFromDb = read ("gluePlrFromDb");
    p.gluePlrSpanDb = read ("gluePlrSpanDb");
    p.glueFloor = read ("glueFloor");
    p.limiterBaseDb = read ("limiterBaseDb");
    p.limiterSoftDb = read ("limiterSoftDb");
    p.saturationSoftDb = read ("saturationSoftDb");
    p.saturationSlope = read ("saturationSlope");
    p.softToleranceDb = read ("softToleranceDb");

    // A key added to this profile must also be added to this list, or a missing value would pass
    // as valid with a NaN in it.
    const bool finite = allFinite ({ p.glueShare, p.toleranceDb, p.cutToleranceDb, p.gainProbeDb, p.saturationKnobDb, p.minLever,
                                     renders, passes, p.cutMaxDb, p.lever, p.gainSlope, p.needA, p.needB, p.curveStepDb,
                                     p.cutEventsPerSecond, p.cutMergeMs, p.cutRunMaxMs, p.cutWindowS, p.cutColumnMs, p.glueMaxDb,
                                     p.gluePlrFromDb, p.gluePlrSpanDb, p.glueFloor, p.limiterBaseDb, p.limiterSoftDb,
                                     p.saturationSoftDb, p.saturationSlope, p.softToleranceDb });
    // gluePlrSpanDb is the divisor of the PLR share in gainLawValue, hence above 0. Up to 5
    // renders are allowed here against 3 in the other reader, and limiterSoftDb may equal
    // limiterBaseDb but not lie below it. Values such as glueFloor and needA need only be finite.
    p.valid = finite && p.curveStepDb > 0.0 && p.cutEventsPerSecond > 0.0 && p.cutWindowS > 0.0 && p.cutColumnMs > 0.0
                      && p.gluePlrSpanDb > 0.0 && p.saturationSlope > 0.0 && p.toleranceDb > 0.0 && p.gainProbeDb > 0.0
                      && p.saturationKnobDb > 0.0 && p.lever < 0.0 && p.gainSlope > 0.0 && p.gainSlope <= 1.0
                      && p.limiterSoftDb >= p.limiterBaseDb && p.renders >= 1 && p.renders <= 5 && p.passes >= 3 && p.passes <= 6
                  ? 1
                  : 0;
    return p;
}
} // namespace

// Every call reads the document afresh and nothing is cached. A mode outside 5 to 16 gets a
// default profile without any lookup.
ModeProfile modeProfile (NodeRef tuning, std::uint8_t mode) noexcept
{
    if (mode >= 5 && mode <= 8)
        return curveProfile (tuning, mode);
    if (mode >= 9 && mode <= 16)
        return curve3Profile (tuning);
    return {};
}
} // namespace vantrel::session
