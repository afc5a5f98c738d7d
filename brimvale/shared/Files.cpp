#include "brimvale/shared/Files.h"

#include "brimvale/shared/Quantizer.h"
#include "brimvale/shared/WholeSource.h"
#include "core/messages/CoreTexts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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
std::uint32_t readLe32 (const std::uint8_t* b) noexcept
{
    return std::uint32_t (b[0]) | std::uint32_t (b[1]) << 8 | std::uint32_t (b[2]) << 16 | std::uint32_t (b[3]) << 24;
}

void writeLe (std::uint8_t* b, std::uint32_t value, int bytes) noexcept
{
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<std::uint8_t> (value >> (8 * i));
}

/** Gives a floating-point WAV file the header its readers expect of a format other than PCM: a
    format chunk of 18 bytes whose extension size is 0, and a fact chunk with the frame count.
    JUCE's writer leaves a plain 16-byte format chunk behind a padding chunk; the two are written
    again in the padding's room, so the samples stay where they are. False when the file could not
    be read or rewritten; a header in another shape is left as it is. */
bool completeFloatWavHeader (const juce::File& file)
{
    std::array<std::uint8_t, 256> head {};
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;
        in.read (head.data(), static_cast<int> (head.size()));
    }
    if (std::memcmp (head.data(), "RIFF", 4) != 0 || std::memcmp (head.data() + 8, "WAVE", 4) != 0)
        return true;
    // The chunks before the samples: only padding and the plain float format chunk are moved.
    std::size_t at = 12, fmt = 0, data = 0;
    while (at + 8 <= head.size())
    {
        const std::uint32_t size = readLe32 (head.data() + at + 4);
        if (std::memcmp (head.data() + at, "data", 4) == 0)
        {
            data = at;
            break;
        }
        if (std::memcmp (head.data() + at, "fmt ", 4) == 0)
            fmt = at;
        else if (std::memcmp (head.data() + at, "JUNK", 4) != 0)
            return true;
        at += 8 + size + (size & 1u);
    }
    if (fmt == 0 || data == 0 || readLe32 (head.data() + fmt + 4) != 16 || head[fmt + 8] != 3 || head[fmt + 9] != 0)
        return true;
    const std::size_t room = data - 12;
    constexpr std::size_t format = 8 + 18, fact = 8 + 4, padding = 8;
    if (room < format + fact + padding || (room - format - fact) % 2 != 0)
        return true;

    std::array<std::uint8_t, 16> fields {};
    std::copy_n (head.data() + fmt + 8, 16, fields.data());
    const std::uint32_t blockAlign = std::uint32_t (fields[12]) | std::uint32_t (fields[13]) << 8;
    const std::uint32_t frames = blockAlign > 0 ? readLe32 (head.data() + data + 4) / blockAlign : 0;

    std::vector<std::uint8_t> rewritten (room, 0);
    std::memcpy (rewritten.data(), "fmt ", 4);
    writeLe (rewritten.data() + 4, 18, 4);
    std::copy_n (fields.data(), 16, rewritten.data() + 8); // the extension size after them stays 0
    std::memcpy (rewritten.data() + format, "fact", 4);
    writeLe (rewritten.data() + format + 4, 4, 4);
    writeLe (rewritten.data() + format + 8, frames, 4);
    std::memcpy (rewritten.data() + format + fact, "JUNK", 4);
    writeLe (rewritten.data() + format + fact + 4, static_cast<std::uint32_t> (room - format - fact - padding), 4);

    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition (12) || ! out.write (rewritten.data(), rewritten.size()))
        return false;
    out.flush();
    return out.getStatus().wasOk();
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
    if (floating && wav && ! completeFloatWavHeader (target))
        return fail (failText ("failDiskRefused", target.getFileName().toStdString()));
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
