#include "core/measure/AudioFormats.h"

#include "core/measure/OpusAudioFormat.h"

namespace tamblet
{
void registerAudioFormats (juce::AudioFormatManager& manager)
{
    manager.registerBasicFormats();
    manager.registerFormat (new OpusAudioFormat(), false);
}
} // namespace tamblet
