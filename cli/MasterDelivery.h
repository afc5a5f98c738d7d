#pragma once

#include "brimvale/shared/Delivery.h"
#include "cli/MasterOptions.h"
#include "core/jobs/MasterResult.h"

#include <string>
#include <vector>

namespace tamblet::cli
{
// What a made master becomes as a file: its format and depth, the words the report shows for
// them, and the dither the write adds.

/** The options' format; the options' bits when not 0, else the master's own depth when known,
    else 24; FLAC takes at most 24 bits and AIFF writes 32 as 24. */
brimvale::files::Delivery deliveryFor (const MasterOptions& options, const brimvale::MasterResult& master);

/** "WAV", "AIFF" or "FLAC", a blank, and "32-bit float" for 32 bits, else the depth and "-bit":
    "FLAC 16-bit". */
std::string formatLabel (brimvale::files::Delivery delivery);

/** A written master's format text: its label, ", ", the rate rounded to whole Hz (ties to even)
    and " Hz": "WAV 24-bit, 48000 Hz". */
std::string writtenFormatText (brimvale::files::Delivery delivery, double sampleRate);

/** True when writing the channels at the delivery quantises with dither: an integer depth above 0
    (a 32-bit WAV is floating point) and samples not already on that depth's grid. */
bool willDither (const std::vector<std::vector<float>>& channels, brimvale::files::Delivery delivery);

/** Counts the dither that the write added among the master's devices: the "Devices" reading's
    line "Dither: off" becomes the dither at the delivered depth ", as the file is written", one
    more device is counted as used and the reading's value shows the new count. A master without
    such a line keeps its readings. */
void noteDitherAsWritten (brimvale::MasterResult& master, int bits);
} // namespace tamblet::cli
