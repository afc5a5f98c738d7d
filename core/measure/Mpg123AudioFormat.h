#pragma once

#include "core/measure/ReadingFormat.h"

namespace tamblet
{
/** Reads MPEG audio files (".mp3") through libmpg123, in the place of JUCE's own MP3 reader and
    under its name, "MP3 file". Decodes at the stream's own rate and channel count as 32-bit
    floats, without the encoder's delay and padding; reading only. */
class Mpg123AudioFormat final : public ReadingFormat
{
public:
    /** The format named "MP3 file", for ".mp3" files. */
    Mpg123AudioFormat();

    /** A reader over a seekable stream whose MPEG frames libmpg123 can walk from a valid first
        frame, with `lengthInSamples` counted exactly at open; nullptr for anything else. The
        reader fails a read, rather than serve made-up samples, where the stream is damaged. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
} // namespace tamblet
