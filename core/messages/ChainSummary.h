#pragma once

#include <cstdint>
#include <string>

namespace vantrel::session
{
// The words of a master's chain as its devices note and log show them. English whatever the
// message language.

/** The dither's setting: the depth in decimal (a negative one with its "-"), "-bit TPDF", and
    ", noise-shaped" when the noise is shaped: "16-bit TPDF, noise-shaped". */
std::string ditherText (std::int32_t bits, bool noiseShaped);
} // namespace vantrel::session
