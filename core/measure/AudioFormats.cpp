#include "core/measure/AudioFormats.h"

#include "core/measure/FlacFileFormat.h"
#include "core/measure/Mpg123AudioFormat.h"
#include "core/measure/OpusAudioFormat.h"

namespace tamblet
{
void registerAudioFormats (juce::AudioFormatManager& manager)
{
    // JUCE's basic formats in their order, with our own FLAC and MP3 readers in the place of
    // JUCE's: its FLAC reader serves what does not decode as silence, and its MP3 decoder writes
    // out of bounds on damaged frames.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new FlacFileFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new Mpg123AudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
}
} // namespace tamblet
