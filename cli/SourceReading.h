#pragma once

#include "core/jobs/SourceAudio.h"

#include <memory>
#include <string>

namespace tamblet::cli
{
/** Reads a source file (a relative path from the working folder) whole, for the master pool, the
    reference and the mix check: the file's channels, rate, bits per sample (for WAV, AIFF and
    FLAC; 0 for other formats) and name. Fails with `error` set to "cannot read " and the path as
    passed when no reader takes the file, or "cannot decode " and the path when its audio cannot
    be had whole (a failed read, more than 2^31 - 1 frames, or no memory for them). */
std::shared_ptr<const brimvale::SourceAudio> readSource (const std::string& path, std::string& error);

/** Empty for a whole source; for a damaged one "the source is damaged: 15.0 s read of the 30.0 s
    its header promises", or "the source is damaged: 15.0 s read" when the header gives no
    length or no more than was read (audio that did not decode). */
std::string sourceDamageText (const brimvale::SourceAudio& source);

/** True when every sample of every channel is zero: digital silence, with nothing to master or
    check, which is said as soon as the source is read rather than after its analysis. */
bool isSilent (const brimvale::SourceAudio& source);
} // namespace tamblet::cli
