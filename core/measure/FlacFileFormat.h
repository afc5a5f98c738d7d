#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tamblet
{
/** Reads FLAC files through the system's libFLAC, named as JUCE's own format ("FLAC file") and
    standing in for it: JUCE's reader serves whatever does not decode as silence up to the
    length STREAMINFO declares, so that a file cut short measures at its full length and a
    forged length runs for hours. This one delivers only the frames that decode, ends where the
    stream ends, and says when it met damage. Reading only. */
class FlacFileFormat final : public juce::AudioFormat
{
public:
    FlacFileFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    /** A reader over the stream, or nullptr when it holds no FLAC STREAMINFO libFLAC accepts. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Writing is left to JUCE's own FLAC format: always nullptr. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
};
} // namespace tamblet
