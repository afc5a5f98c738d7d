#pragma once

#include "core/measure/ReadingFormat.h"

#include <optional>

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

/** The channel mapping family an Ogg Opus stream's header names when it is one libopusfile does
    not decode (any but 0, mono or stereo, and 1, the Vorbis layouts up to 7.1): a refused Opus
    file can then say why, rather than that Opus cannot be read. Nothing for a stream whose first
    page holds no Opus header, or one of a family that is read. */
std::optional<int> unreadOpusMappingFamily (juce::InputStream& in);
} // namespace tamblet
