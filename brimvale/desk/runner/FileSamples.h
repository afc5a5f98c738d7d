#pragma once

#include "dorvel/view/SampleSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace tamblet::brimvale
{
/** The samples of a master's WAV file, mapped into memory once at opening instead of being
    opened per read. Every call into the reader is made under one mutex, so the message thread
    and a trace thread may call at the same time. A file of more than two channels shows its
    first two. */
class FileSamples final : public dorvel::SampleSource
{
public:
    /** The samples of `file`, or null when it cannot be mapped: the file must be a regular file
        whose header this build's own WAV reader takes (a loose file in a project folder may be
        anything, and damaged headers are read the core's way), and JUCE's memory-mapped WAV
        reader must then map the same frames in the same layout, all of them. */
    static std::unique_ptr<FileSamples> open (const juce::File& file);

    ~FileSamples() override;

    /** The file's sample rate. */
    double sampleRate() const override;

    /** The frames of the file. */
    std::int64_t length() const override;

    /** The reader's lowest and highest value over `count` frames from `first`, cut to the
        file's frames: a one-channel file's own, for two channels the mean of their lowest values
        and the mean of their highest. (0, 0) for an empty span. */
    dorvel::SampleRange minMax (std::int64_t first, std::int64_t count) override;

    /** The file's channel count, at most 2. */
    int channels() const override;

    /** Reads the frames from `first` to the smaller of the length and first + count into the two
        buffers (a one-channel file's channel into both) and returns how many; 0 for a negative
        start, a start at or past the end, a missing buffer (writing nothing in each case) or
        when the reader fails. */
    std::int64_t read (std::int64_t first, std::int64_t count, float* left, float* right) override;

private:
    FileSamples (std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader, std::int64_t frames);

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
    std::int64_t frames;
    std::mutex readerLock;
};
} // namespace tamblet::brimvale
