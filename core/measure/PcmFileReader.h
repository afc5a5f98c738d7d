#pragma once

#include "core/measure/DamageReporting.h"
#include "core/measure/PcmLayout.h"
#include "core/measure/SampleKindReporting.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace tamblet
{
/** Reads the frames a PcmLayout found, as 32-bit floats at full scale ±1: integer words of 1 to 8
    bytes whatever bits they keep at their top, and IEEE floats of 4 or 8 bytes. */
class PcmFileReader final : public juce::AudioFormatReader, public DamageReporting, public SampleKindReporting
{
public:
    /** A reader of `layout`, which must be readable, over `in`, which it owns. `wave` selects
        the WAV channel layouts for a header without speaker bits. */
    PcmFileReader (juce::InputStream* in, const juce::String& formatName, const PcmLayout& layout, bool wave);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The speakers of WAVE_FORMAT_EXTENSIBLE's mask when it names one per channel, otherwise
        the format's usual layout for the channel count. */
    juce::AudioChannelSet getChannelLayout() override;

    /** True when the file holds fewer frames than its header declares, or once it ended before
        the frames it held when it was opened (it shrank since). */
    bool damaged() const noexcept override;

    /** The frames the header declares; -1 when it leaves the length open. */
    std::int64_t promisedFrames() const noexcept override;

    /** True when the file's words are IEEE floats. */
    bool floatingSamples() const noexcept override;

private:
    void decode (int* const* destChannels, int numDestChannels, int offset, int frames) const noexcept;

    PcmLayout layout;
    bool wave;
    std::uint64_t keptBits;
    std::vector<unsigned char> buffer;
    bool cutShort = false;
};
} // namespace tamblet
