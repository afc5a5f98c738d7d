#include "brimvale/shared/Files.h"

#include "brimvale/shared/Quantizer.h"
#include "brimvale/shared/WholeSource.h"
#include "core/messages/CoreTexts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tamblet::brimvale::files
{
namespace
{
constexpr int blockFrames = 65536;
constexpr int streamBuffer = 16384;

std::unique_ptr<juce::AudioFormat> formatFor (int format)
{
    switch (format)
    {
        case aiff: return std::make_unique<juce::AiffAudioFormat>();
        case flac: return std::make_unique<juce::FlacAudioFormat>();
        default: return std::make_unique<juce::WavAudioFormat>();
    }
}

/** The samples of frames [start, start + n) of a channel, zeros past its end. */
void copyBlock (const std::vector<float>& channel, std::size_t start, int n, float* out)
{
    const std::size_t available = channel.size() > start ? std::min<std::size_t> (channel.size() - start, static_cast<std::size_t> (n)) : 0;
    std::copy_n (channel.data() + start, available, out);
    std::fill (out + available, out + n, 0.0f);
}

/** Writes every block; false at the first the writer refuses. */
bool writeBlocks (juce::AudioFormatWriter& writer, const std::vector<std::vector<float>>& channels, bool floating, bool dither)
{
    const std::size_t frames = channels.front().size();
    const std::size_t count = channels.size();
    std::vector<std::vector<float>> floats (count, std::vector<float> (blockFrames));
    std::vector<std::vector<std::int32_t>> ints (floating ? 0 : count, std::vector<std::int32_t> (blockFrames));
    // The writers take one pointer per channel and a null after the last.
    std::vector<const int*> pointers (count + 1, nullptr);
    Quantizer quantizer (writer.getBitsPerSample(), dither);

    for (std::size_t start = 0; start < frames; start += blockFrames)
    {
        const int n = static_cast<int> (std::min<std::size_t> (blockFrames, frames - start));
        for (std::size_t c = 0; c < count; ++c)
        {
            copyBlock (channels[c], start, n, floats[c].data());
            if (floating)
            {
                // A floating-point writer reads its ints as the floats they hold.
                pointers[c] = reinterpret_cast<const int*> (floats[c].data());
            }
            else
            {
                quantizer.run (floats[c].data(), ints[c].data(), n);
                pointers[c] = ints[c].data();
            }
        }
        if (! writer.write (pointers.data(), n))
            return false;
    }
    return true;
}
} // namespace

std::string failText (std::string_view key, std::string_view argument)
{
    return vantrel::session::coreText (key, { argument });
}

Samples read (const juce::File& file)
{
    WholeSource whole = readWholeSource (file.getFullPathName().toStdString());
    Samples samples;
    if (whole.status != WholeSource::read)
    {
        samples.error = failText ("failCannotRead", file.getFileName().toStdString());
        return samples;
    }
    samples.channels = std::move (whole.channels);
    samples.sampleRate = whole.sampleRate;
    samples.bits = static_cast<int> (whole.bits);
    return samples;
}

std::string write (const juce::File& target, const std::vector<std::vector<float>>& channels, double sampleRate,
                   Delivery delivery)
{
    if (channels.empty())
        return failText ("failNoSamples", "");

    const std::string cannotWrite = failText ("failCannotWrite", target.getFullPathName().toStdString());
    // A folder at the path is not ours to remove; the stream then fails to open on it.
    if (! target.isDirectory())
        target.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (target, streamBuffer);
    if (! stream->openedOk())
        return cannotWrite;
    // A file that could not be deleted is opened for appending: start it afresh.
    if (! stream->setPosition (0) || stream->truncate().failed())
    {
        stream.reset();
        return cannotWrite;
    }

    // From here the file is ours, and a failure removes it: no broken file stays under a
    // master's name.
    const auto fail = [&target] (std::string text) {
        target.deleteFile();
        return text;
    };

    const bool wav = delivery.format != aiff && delivery.format != flac;
    const bool floating = delivery.bits == 0 || (wav && delivery.bits == 32);
    const int bits = floating ? 32 : (delivery.bits == 32 ? 24 : delivery.bits);
    // Only WAV holds floating-point samples; the headers hold the rate as a 32-bit whole number
    // of Hz and the channel count in 16 bits.
    const bool writable = (wav || ! floating) && std::isfinite (sampleRate) && sampleRate >= 1.0 && sampleRate < 4294967296.0
                       && channels.size() <= 65535;
    std::unique_ptr<juce::AudioFormat> format = formatFor (delivery.format);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        writable ? format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels.size()), bits, {}, 0)
                 : nullptr);
    if (writer == nullptr)
    {
        stream.reset();
        return fail (cannotWrite);
    }
    stream.release(); // the writer owns it now

    const bool dither = ! floating && bits > 0 && ! Quantizer::exact (channels, bits);
    if (! writeBlocks (*writer, channels, floating, dither))
    {
        writer.reset();
        return fail (failText ("failDiskRefused", target.getFileName().toStdString()));
    }
    writer.reset();
    return {};
}

std::string writeMaster (const juce::File& source, const juce::File& target, Delivery delivery)
{
    const Samples samples = read (source);
    if (samples.channels.empty())
        return samples.error;
    return write (target, samples.channels, samples.sampleRate, delivery);
}
} // namespace tamblet::brimvale::files
