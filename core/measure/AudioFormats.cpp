#include "core/measure/AudioFormats.h"

#include "core/measure/FlacFileFormat.h"
#include "core/measure/Mpg123AudioFormat.h"
#include "core/measure/OpusAudioFormat.h"
#include "core/measure/PcmFileFormat.h"

namespace tamblet
{
void registerAudioFormats (juce::AudioFormatManager& manager)
{
    // JUCE's basic formats in their order, with our own WAV, AIFF, FLAC and MP3 readers in the
    // places of JUCE's: those take damaged headers and streams at their word, and JUCE's MP3
    // decoder writes out of bounds on damaged frames.
    manager.registerFormat (new PcmFileFormat (PcmFileFormat::wave), true);
    manager.registerFormat (new PcmFileFormat (PcmFileFormat::aiff), false);
    manager.registerFormat (new FlacFileFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new Mpg123AudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
}
} // namespace tamblet
