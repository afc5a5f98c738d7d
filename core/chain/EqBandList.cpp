/*
 * Builds the equaliser's band list from the session's stage layers and the tuning, and answers
 * questions about it. readEqBands does the placing: high-pass, tilt and low shelf at positions 0,
 * 1 and 2, then five named bands where the tuning puts them. designEqBands fills the caller's list
 * and tells whether a band is on. The curve and warning functions build a list of their own
 * through bandListFor, so they leave the chain's bands untouched.
 */
#include "core/chain/EqBandList.h"

#include "core/tuning/TuningTrap.h"

#include <cmath>
#include <string_view>

namespace vantrel::session
{
namespace
{
constexpr std::uint8_t kindString = 0;

/** The named bands in the order they are placed, with their effective gains. */
struct NamedBand
{
    // Serves as the key twice: for the position under the tuning's "bands" table and for the shape
    // in the engine's band table.
    std::string_view name;
    double db;
};

/** The band position the tuning gives a named band: a whole number 0..23. */
std::size_t positionOf (const EngineTuning& tuning, std::string_view name) noexcept
{
    const double at = tuning.tuning.child ("bands").child (name).child ("band").number();
    // Written as a negated range test so that a NaN fails it too. A value such as 5.5 also stops
    // the program, before it can be cut to 5 and land on another band.
    if (! (at >= 0.0 && at <= static_cast<double> (bandCount - 1)) || std::floor (at) != at)
        tuningTrap();
    return static_cast<std::size_t> (at);
}

BandSettings& freshBand (std::span<BandSettings, bandCount> bands, std::size_t at) noexcept
{
    // Clears the old record first, so slots and fields that the caller does not set hold defaults
    // and not values from an earlier design.
    bands[at] = BandSettings {};
    return bands[at];
}

std::array<BandSettings, bandCount> bandListFor (const StageLayers& stages, const EngineTuning& tuning) noexcept
{
    std::array<BandSettings, bandCount> bands;
    // readEqBands touches just the positions it places, so the rest of this local list has to be
    // set up beforehand.
    initBandStageSettings (bands);
    readEqBands (tuning, stages, bands);
    return bands;
}
} // namespace

// Positions it does not place keep what the caller had there, so the list must be initialised
// first, as readCompressorChain does. Bands are written in order, and one given a position already
// in use replaces the earlier band.
void readEqBands (const EngineTuning& tuning, const StageLayers& stages, std::span<BandSettings, bandCount> bands) noexcept
{
    const auto& shapes = tuning.bands;

    auto& hpf = freshBand (bands, 0);
    hpf.on = effectiveOn (stages.hpf) ? 1 : 0;
    hpf.type = bandType::highPass;
    hpf.slots[0].hz = effective (stages.hpf.hand.fq, stages.hpf.machine.fq);
    hpf.slots[0].slope = effective (stages.hpf.hand.slope, stages.hpf.machine.slope);

    const double tiltDb = effective (stages.tilt.hand.db, stages.tilt.machine.db);
    auto& tilt = freshBand (bands, 1);
    // A gain of exactly 0 dB changes nothing, so the band stays off even when its stage is ticked;
    // the high-pass above has no gain and follows its tick alone.
    tilt.on = effectiveOn (stages.tilt) && tiltDb != 0.0 ? 1 : 0;
    tilt.type = bandType::tilt;
    tilt.slots[0].hz = shapes.child ("tilt").child ("hz").number();
    tilt.slots[0].gainDb = tiltDb;
    tilt.slots[0].slope = 6;

    const double lowDb = effective (stages.low.hand.db, stages.low.machine.db);
    auto& low = freshBand (bands, 2);
    low.on = effectiveOn (stages.low) && lowDb != 0.0 ? 1 : 0;
    low.type = bandType::lowShelf;
    low.slots[0].hz = shapes.child ("low").child ("hz").number();
    low.slots[0].q = shapes.child ("low").child ("q").number();
    low.slots[0].gainDb = lowDb;

    const auto& b = stages.bands;
    // One tick governs the five named bands together; each still needs a gain other than 0 to run.
    const bool bandsOn = effectiveOn (b);
    const NamedBand named[] = {
        { "body", effective (b.hand.body, b.machine.body) },
        { "mud", effective (b.hand.mud, b.machine.mud) },
        { "forward", effective (b.hand.forward, b.machine.forward) },
        { "brightness", effective (b.hand.brightness, b.machine.brightness) },
        { "air", effective (b.hand.air, b.machine.air) },
    };
    for (const auto& n : named)
    {
        // Position and shape are read before the on test, so a bad position or a non-text type
        // stops the program even when the band is off.
        auto& band = freshBand (bands, positionOf (tuning, n.name));
        const auto shape = shapes.child (n.name);
        const auto type = shape.child ("type");
        const double hz = shape.child ("hz").number();
        const double q = shape.child ("q").number();
        if (type.kind() != kindString)
            tuningTrap();
        if (! bandsOn || n.db == 0.0)
        {
            // The band keeps the default type, frequency and gain from freshBand; its requested
            // values are not copied.
            band.on = 0;
            continue;
        }
        band.on = 1;
        // Text other than "highShelf" gives a bell.
        band.type = type.text() == "highShelf" ? bandType::highShelf : bandType::bell;
        band.slots[0].hz = hz;
        band.slots[0].q = q;
        band.slots[0].gainDb = n.db;
    }
}

bool designEqBands (const StageLayers& stages, const EngineTuning& tuning, std::span<BandSettings, bandCount> bands) noexcept
{
    readEqBands (tuning, stages, bands);
    // Looks at the whole list, so a band left on by the caller at a position not placed here would
    // count as well.
    for (const auto& band : bands)
        if (band.on != 0)
            return true;
    return false;
}

bool eqCurveFull (const StageLayers& stages, const EngineTuning& tuning, double sampleRate, std::span<CurvePoint> points) noexcept
{
    const auto bands = bandListFor (stages, tuning);
    return eqCurve (bands, sampleRate, points);
}

bool eqCurveWithoutHighPass (const StageLayers& stages, const EngineTuning& tuning, double sampleRate,
                             std::span<CurvePoint> points) noexcept
{
    auto bands = bandListFor (stages, tuning);
    // Position 0 is where readEqBands puts the high-pass. Switching it off in this local copy
    // leaves the other bands, and the session's own settings, as they were.
    bands[0].on = 0;
    return eqCurve (bands, sampleRate, points);
}

EqWarning eqCurveWarning (std::span<const BandSettings, bandCount> bands, const EngineTuning& tuning, double sampleRate) noexcept
{
    // Adds the tuning's warning threshold in dB and passes on to the overload that takes it as a
    // number.
    return eqCurveWarning (bands, tuning.tuning.child ("eq").child ("curve").child ("warnDb").number(), sampleRate);
}

EqWarning eqWarningFor (const StageLayers& stages, const EngineTuning& tuning, double sampleRate) noexcept
{
    const auto bands = bandListFor (stages, tuning);
    return eqCurveWarning (bands, tuning, sampleRate);
}
} // namespace vantrel::session
