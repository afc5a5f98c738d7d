#pragma once

#include "core/measure/ReadingFormat.h"

namespace tamblet
{
/** Reads uncompressed WAV (RIFF, RF64, BW64) or AIFF/AIFC files, named as JUCE's own formats
    ("WAV file", "AIFF file") and standing in for them: their readers take headers at their
    word, so that a chunk size past the end of the file hides the samples, a length that cannot
    be true reads as 0 or as silence, a 16-bit channel count of 65535 reads as -1 and samples
    narrower than their words read as silence. Reading only. */
class PcmFileFormat final : public ReadingFormat
{
public:
    enum Container { wave, aiff };

    explicit PcmFileFormat (Container container);

    /** A reader of the stream's samples, or nullptr when the stream is not of this container or
        holds samples this build does not decode. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

private:
    Container container;
};
} // namespace tamblet
