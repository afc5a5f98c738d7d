#pragma once

namespace juce
{
class AudioFormatManager;
}

namespace tamblet
{
/** Registers every audio format this build reads: JUCE's WAV and AIFF readers, our own FLAC
    reader, JUCE's Ogg Vorbis reader, then our own MP3 and Opus readers. Every user of a format
    manager registers through this one helper. */
void registerAudioFormats (juce::AudioFormatManager& manager);
} // namespace tamblet
