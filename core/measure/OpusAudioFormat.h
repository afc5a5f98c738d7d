#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tamblet
{
/** Reads Ogg Opus files (".opus") through libopusfile: JUCE's own formats have no Opus reader.
    Decodes at 48 kHz as 32-bit floats; reading only. */
class OpusAudioFormat final : public juce::AudioFormat
{
public:
    OpusAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    /** A reader over the stream, or nullptr when it is not an Opus stream libopusfile can open. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Writing Opus is not supported: always nullptr. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
};
} // namespace tamblet
