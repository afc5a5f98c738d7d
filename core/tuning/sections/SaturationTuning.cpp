/*
 * Binds the saturation table into a SaturationTuning and turns curve names into SaturationShape
 * values. bindSaturation reads a domain before the keys it bounds, so driveDomain and mixDomain
 * must stay ahead of their ranges and values, and it passes the nested cut table to
 * bindSaturationCut. The reading of shape and saturationShapeNamed search one list of names, so
 * both know the same curves.
 */
#include "core/tuning/sections/SaturationTuning.h"

#include <array>

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
constexpr NumberBounds closed (const std::array<double, 2>& pair) noexcept { return closed (pair[0], pair[1]); }

// Each code must equal the SaturationShape value of the same name, since both users cast it
// straight to the enum: "tube" carries 4, which is SaturationShape::tube.
constexpr std::array<Choice, 8> shapes { {
    { "tanh", 0 }, { "atan", 1 }, { "cubic", 2 }, { "asym", 3 },
    { "tube", 4 }, { "transistor", 5 }, { "transformer", 6 }, { "tape", 7 },
} };
} // namespace

void bindSaturationCut (Binder& cut, SaturationTuning::Cut& out)
{
    // A cut of no share would do nothing; 0 passes the reader's bounds and is refused here.
    if (cut.readNumber ("loudShare", out.loudShare, closed (0.0, 1.0)) && ! (out.loudShare > 0.0))
        cut.outOfRange ("loudShare");
}

void bindSaturation (Binder& section, SaturationTuning& out)
{
    std::int32_t shape = 0;
    if (section.readChoice ("shape", shape, shapes))
        out.shape = static_cast<SaturationShape> (shape);

    section.readNumber ("driveStep", out.driveStep, closed (0.0, 12.0));
    // Keys within a domain fall back to the widest domain when it failed, so that one broken
    // domain is not reported again at every key after it.
    const bool hasDriveDomain = section.readPair ("driveDomain", out.driveDomain, closed (0.0, 12.0));
    // With a bound driveDomain of 2 to 8, a driveDb of 9 fails although the fixed limit is 12; had
    // the domain failed, 9 would pass.
    const NumberBounds drive = hasDriveDomain ? closed (out.driveDomain) : closed (0.0, 12.0);
    section.readComfort ("driveComfort", out.driveComfort, drive);
    section.readPair ("driveRange", out.driveRange, drive);
    section.readNumber ("driveDb", out.driveDb, drive);
    section.readNumber ("whenTicked", out.whenTicked, drive);
    // A local takes the value, so the key is held to the drive bounds without reaching any field
    // of out.
    double steerDriveMaxDb = 0.0;
    section.readNumber ("steerDriveMaxDb", steerDriveMaxDb, drive);
    section.readNumber ("bias", out.bias, closed (-0.95, 0.95));

    section.readNumber ("mixStep", out.mixStep, closed (0.001, 1.0));
    const bool hasMixDomain = section.readPair ("mixDomain", out.mixDomain, closed (0.0, 1.0));
    const NumberBounds mix = hasMixDomain ? closed (out.mixDomain) : closed (0.0, 1.0);
    section.readPair ("mixRange", out.mixRange, mix);
    section.readNumber ("mix", out.mix, mix);

    section.readNumber ("autoComp", out.autoComp, closed (0.0, 1.0));
    section.readNumber ("dcBlockHz", out.dcBlockHz, closed (0.0, 200.0));
    section.readSection ("cut", false, [&out] (Binder& cut) { bindSaturationCut (cut, out.cut); });
}

std::optional<SaturationShape> saturationShapeNamed (std::string_view name) noexcept
{
    for (const Choice& c : shapes)
        if (c.name == name)
            return static_cast<SaturationShape> (c.code);
    return std::nullopt;
}
} // namespace vantrel::session::config
