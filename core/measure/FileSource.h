#pragma once

#include "core/measure/AudioSource.h"
#include "core/measure/DamageReporting.h"
#include "core/measure/SampleKindReporting.h"

#include <memory>
#include <string>

namespace juce
{
class AudioFormatReader;
}

namespace tamblet
{
/** Reads an audio file through a JUCE format reader, which it owns. A reader of this build's own
    formats may end before its length and tell of damage (DamageReporting); the source then
    delivers only the frames the reader did. */
class FileSource final : public AudioSource
{
public:
    explicit FileSource (std::unique_ptr<juce::AudioFormatReader> reader);
    ~FileSource() override;

    /** The reader's rate, channel count (never negative) and length. */
    SourceFormat format() const override;

    /** Reads straight into the caller's channels; −1 when the reader fails, the position kept. */
    int read (float* const* channels, int maxFrames) override;

    /** What the reader tells of damage; false for readers that do not tell. */
    bool damaged() const override;

    /** The frames the file's header promised, as its reader tells; -1 when the header left the
        length open or the reader does not tell. */
    std::int64_t promisedFrames() const noexcept;

    /** The bits per sample the file declares; what a compressed format's reader reports
        otherwise (0 when it reports none). */
    unsigned int bitsPerSample() const noexcept;

    /** True when the file keeps its samples as floating-point numbers, as its reader tells;
        false for readers that do not tell. */
    bool floatingPoint() const noexcept;

    /** The name of the reader's format, such as "WAV file" or "FLAC file". */
    std::string formatName() const;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    const DamageReporting* damage = nullptr;
    const SampleKindReporting* kind = nullptr;
    std::int64_t position = 0;
};
} // namespace tamblet
