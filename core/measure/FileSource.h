#pragma once

#include "core/measure/AudioSource.h"

#include <memory>

namespace juce
{
class AudioFormatReader;
}

namespace tamblet
{
/** Reads an audio file through a JUCE format reader, which it owns. */
class FileSource final : public AudioSource
{
public:
    explicit FileSource (std::unique_ptr<juce::AudioFormatReader> reader);
    ~FileSource() override;

    SourceFormat format() const override;

    /** Reads straight into the caller's channels; −1 when the reader fails, the position kept. */
    int read (float* const* channels, int maxFrames) override;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::int64_t position = 0;
};
} // namespace tamblet
