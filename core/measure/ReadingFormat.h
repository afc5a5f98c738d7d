#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tamblet
{
/** A `juce::AudioFormat` that only reads, as all of our own readers do: its rates, bit depths and
    compression are given once, stereo and mono are both taken, and writing is always refused
    (files are written with JUCE's own formats). */
class ReadingFormat : public juce::AudioFormat
{
public:
    /** `extensions` are separated by blanks (".wav .bwf"). */
    ReadingFormat (juce::StringRef name, juce::StringRef extensions, juce::Array<int> sampleRates,
                   juce::Array<int> bitDepths, bool compressed)
        : juce::AudioFormat (name, extensions), rates (std::move (sampleRates)), depths (std::move (bitDepths)),
          compressed (compressed)
    {
    }

    /** The rates given at construction; empty when any rate is read. */
    juce::Array<int> getPossibleSampleRates() override { return rates; }
    /** The bit depths given at construction. */
    juce::Array<int> getPossibleBitDepths() override { return depths; }
    /** True. */
    bool canDoStereo() override { return true; }
    /** True. */
    bool canDoMono() override { return true; }
    /** As given at construction. */
    bool isCompressed() override { return compressed; }

    /** Always nullptr: this format reads only. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }

protected:
    /** The reader when it opened, else nullptr; a stream that failed is then left to the caller
        unless it asked for it to be deleted, as JUCE's own formats do. */
    template <typename Reader>
    static juce::AudioFormatReader* openedOrNull (std::unique_ptr<Reader> reader, bool deleteStreamIfOpeningFails)
    {
        if (reader->isOpen())
            return reader.release();
        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;
        return nullptr;
    }

private:
    juce::Array<int> rates, depths;
    bool compressed;
};
} // namespace tamblet
