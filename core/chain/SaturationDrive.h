#pragma once

#include "core/chain/CompressorBlock.h"

namespace vantrel::session
{
/** The saturation block with the knob law of a curve master's render search: the drive that a
    knob of 1 gives (knobDb, fed through driveRatio) and the block the other values come from. */
struct SaturationDrive
{
    SaturationBlock settings;
    double driveRatio = 1.0;
    double knobDb = 6.0;
};

/** The saturation block for a knob: up to 1 the knob raises the mix at the knob's drive, beyond
    1 the mix stays 1 and the knob scales the dB fed to the ratio. A NaN knob counts as 0. */
SaturationBlock driveToDb (const SaturationDrive& drive, double knob) noexcept;
} // namespace vantrel::session
