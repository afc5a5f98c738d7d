#pragma once

#include <cstdint>
#include <string_view>

namespace juce
{
class File;
}

namespace tamblet
{
/** The whole frames an uncompressed WAV (RIFF, RF64, BW64) or AIFF file really holds after the
    start of its sample data, for frames of `bytesPerFrame` bytes; -1 when the format is another
    one, the header cannot be walked to its sample data or the frame size is not positive. A
    header may declare more data than a truncated file holds; the readers would then serve the
    missing part as silence. */
std::int64_t framesInFile (const juce::File& file, std::string_view formatName, std::int64_t bytesPerFrame);
} // namespace tamblet
