#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tamblet
{
/** Reads MPEG audio files (".mp3") through libmpg123, in the place of JUCE's own MP3 reader and
    under its name, "MP3 file". Decodes at the stream's own rate and channel count as 32-bit
    floats, without the encoder's delay and padding; reading only. */
class Mpg123AudioFormat final : public juce::AudioFormat
{
public:
    /** The format named "MP3 file", for ".mp3" files. */
    Mpg123AudioFormat();

    /** The MPEG audio rates, 8000 to 48000 Hz. */
    juce::Array<int> getPossibleSampleRates() override;
    /** 32: the reader delivers floats. */
    juce::Array<int> getPossibleBitDepths() override;
    /** True. */
    bool canDoStereo() override;
    /** True. */
    bool canDoMono() override;
    /** True. */
    bool isCompressed() override;

    /** A reader over a seekable stream whose MPEG frames libmpg123 can walk from a valid first
        frame, with `lengthInSamples` counted exactly at open; nullptr for anything else. The
        reader fails a read, rather than serve made-up samples, where the stream is damaged. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Writing MP3 is not supported: always nullptr. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
};
} // namespace tamblet
