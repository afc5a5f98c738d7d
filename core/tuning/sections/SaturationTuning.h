#pragma once

#include "core/tuning/Binder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::session::config
{
/** The curve of the saturation stage. */
enum class SaturationShape : std::uint8_t { tanh = 0, atan = 1, cubic = 2, asym = 3, tube = 4, transistor = 5, transformer = 6, tape = 7 };

/** The saturation stage. */
struct SaturationTuning
{
    /** The stage's cut. */
    struct Cut
    {
        double loudShare = 0.0; ///< above 0, at most 1
    };

    std::array<double, 2> driveDomain {}; ///< dB
    std::array<double, 2> mixDomain {};
    SaturationShape shape = SaturationShape::tanh;
    double driveDb = 0.0;
    double whenTicked = 0.0;              ///< drive in dB when the stage is ticked on
    std::array<double, 2> driveRange {};
    double driveStep = 0.0;
    Comfort driveComfort;
    double bias = 0.0;
    double mix = 0.0;
    std::array<double, 2> mixRange {};
    double mixStep = 0.0;
    double autoComp = 0.0;                ///< share of gain compensation, 0 to 1
    double dcBlockHz = 0.0;
    Cut cut;
};

/** Reads the cut table: loudShare, above 0 and at most 1. */
void bindSaturationCut (Binder& cut, SaturationTuning::Cut& out);

/** Reads the saturation table; keys bounded by a domain use the fixed bounds when the domain
    failed. steerDriveMaxDb is checked and not kept. */
void bindSaturation (Binder& section, SaturationTuning& out);

/** The curve a name stands for, by exact bytes ("tanh" .. "tape"); none for any other text. */
std::optional<SaturationShape> saturationShapeNamed (std::string_view name) noexcept;
} // namespace vantrel::session::config
