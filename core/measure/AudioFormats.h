#pragma once

namespace juce
{
class AudioFormatManager;
}

namespace tamblet
{
/** Registers every audio format this build reads: our own WAV, AIFF and FLAC readers, JUCE's
    Ogg Vorbis reader, then our own MP3 and Opus readers. Every user of a format manager
    registers through this one helper. */
void registerAudioFormats (juce::AudioFormatManager& manager);
} // namespace tamblet
