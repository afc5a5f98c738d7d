#pragma once

#include "core/measure/ReadingFormat.h"

namespace tamblet
{
/** Reads Ogg Opus files (".opus") through libopusfile: JUCE's own formats have no Opus reader.
    Decodes at 48 kHz as 32-bit floats; reading only. */
class OpusAudioFormat final : public ReadingFormat
{
public:
    OpusAudioFormat();

    /** A reader over the stream, or nullptr when it is not an Opus stream libopusfile can open. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
} // namespace tamblet
