#include "brimvale/desk/runner/FileSamples.h"

#include "core/measure/PcmFileFormat.h"
#include "core/measure/SampleKindReporting.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

namespace tamblet::brimvale
{
namespace
{
// Opening a named pipe or a device for reading would wait on it for ever.
bool isRegularFile (const juce::File& file)
{
    const auto* utf8 = reinterpret_cast<const char8_t*> (file.getFullPathName().toRawUTF8());
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::path (std::u8string_view (utf8)), error);
}

// JUCE's header reading takes fields at their word where ours checks them against the file's
// bytes, so the map is trusted only where the two agree: the same channels and rate, words that
// JUCE's memory-mapped reader decodes (it leaves the buffers unwritten for any other width), the
// same kind of sample, and exactly the frames our reader finds, all of them mapped.
bool mapsTheSameFrames (const juce::AudioFormatReader& ours, const juce::MemoryMappedAudioFormatReader& mapped)
{
    const auto* kind = dynamic_cast<const SampleKindReporting*> (&ours);
    const unsigned int bits = mapped.bitsPerSample;
    return kind != nullptr && ours.numChannels == mapped.numChannels && ours.sampleRate == mapped.sampleRate
        && (bits == 8 || bits == 16 || bits == 24 || bits == 32) && kind->floatingSamples() == mapped.usesFloatingPointData
        && ours.lengthInSamples > 0 && mapped.getMappedSection() == juce::Range<juce::int64> (0, ours.lengthInSamples);
}
} // namespace

std::unique_ptr<FileSamples> FileSamples::open (const juce::File& file)
{
    if (! isRegularFile (file))
        return nullptr;

    PcmFileFormat wave (PcmFileFormat::wave);
    const std::unique_ptr<juce::AudioFormatReader> ours (wave.createReaderFor (file.createInputStream().release(), true));
    if (ours == nullptr)
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (wav.createMemoryMappedReader (file));
    if (mapped == nullptr || ! mapped->mapEntireFile() || ! mapsTheSameFrames (*ours, *mapped))
        return nullptr;
    const std::int64_t frames = ours->lengthInSamples;
    return std::unique_ptr<FileSamples> (new FileSamples (std::move (mapped), frames));
}

FileSamples::FileSamples (std::unique_ptr<juce::MemoryMappedAudioFormatReader> r, std::int64_t n)
    : reader (std::move (r)), frames (n)
{
}

FileSamples::~FileSamples() = default;

double FileSamples::sampleRate() const
{
    return reader->sampleRate;
}

std::int64_t FileSamples::length() const
{
    return frames;
}

int FileSamples::channels() const
{
    return static_cast<int> (std::min (reader->numChannels, 2u));
}

dorvel::SampleRange FileSamples::minMax (std::int64_t first, std::int64_t count)
{
    // The span is cut to the file's frames: JUCE's reader asserts on and zeroes any range
    // outside its map.
    if (count <= 0 || first >= frames)
        return {};
    const std::int64_t from = std::max<std::int64_t> (first, 0);
    const std::int64_t to = first < 0 ? std::min (first + count, frames) : (count >= frames - first ? frames : first + count);
    if (to <= from)
        return {};

    const int shown = channels();
    juce::Range<float> levels[2];
    {
        const std::lock_guard<std::mutex> hold (readerLock);
        reader->readMaxLevels (from, to - from, levels, shown);
    }
    if (shown == 1)
        return { levels[0].getStart(), levels[0].getEnd() };
    return { (levels[0].getStart() + levels[1].getStart()) * 0.5f, (levels[0].getEnd() + levels[1].getEnd()) * 0.5f };
}

std::int64_t FileSamples::read (std::int64_t first, std::int64_t count, float* left, float* right)
{
    if (first < 0 || count <= 0 || first >= frames || left == nullptr || right == nullptr)
        return 0;
    const std::int64_t total = std::min (count, frames - first);
    const int shown = channels();
    float* buffers[2] = { left, right };

    {
        const std::lock_guard<std::mutex> hold (readerLock);
        // JUCE reads at most an int of frames a call.
        for (std::int64_t done = 0; done < total;)
        {
            const int n = static_cast<int> (std::min<std::int64_t> (total - done, std::numeric_limits<int>::max()));
            float* at[2] = { buffers[0] + done, buffers[1] + done };
            if (! reader->read (at, shown, first + done, n))
                return 0;
            done += n;
        }
    }
    if (shown == 1)
        std::copy_n (left, total, right);
    return total;
}
} // namespace tamblet::brimvale
