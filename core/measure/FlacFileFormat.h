#pragma once

#include "core/measure/ReadingFormat.h"

namespace tamblet
{
/** Reads FLAC files through the system's libFLAC, named as JUCE's own format ("FLAC file") and
    standing in for it: JUCE's reader serves whatever does not decode as silence up to the
    length STREAMINFO declares, so that a file cut short measures at its full length and a
    forged length runs for hours. This one delivers only the frames that decode, ends where the
    stream ends, and says when it met damage. Reading only. */
class FlacFileFormat final : public ReadingFormat
{
public:
    FlacFileFormat();

    /** A reader over the stream, or nullptr when it holds no FLAC STREAMINFO libFLAC accepts. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
} // namespace tamblet
