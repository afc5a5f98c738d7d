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
} // namespace tamblet::cli
