#include "core/measure/AudioFormats.h"

#include "core/measure/Mpg123AudioFormat.h"
#include "core/measure/OpusAudioFormat.h"

namespace tamblet
{
void registerAudioFormats (juce::AudioFormatManager& manager)
{
    // JUCE's own MP3 reader is built out (it writes out of bounds on damaged frames); ours takes
    // its name and its place after the basic formats.
    manager.registerBasicFormats();
    manager.registerFormat (new Mpg123AudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
}
} // namespace tamblet
