/*
 * Streams 16-bit samples through a 1 MiB buffer into a hidden file and gives it its real name once
 * it is complete. The constructor opens the file and queues the header; header and samples alike
 * pass through put, which calls drain whenever the buffer is full, and finish flushes the rest,
 * closes and renames. The first failure is kept and turns later writes into no-ops, so a caller
 * may write all its frames and look at the result of finish alone.
 */
#include "bench/WavWriter.h"

#include "core/numeric/WavHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace brimvale::bench
{
namespace
{
constexpr std::size_t capacity = 1 << 20;
constexpr int bytesPerSample = 2;

// "out/a.wav" gives "out/.a.wav.part". Staying in the same folder lets the final rename replace
// the target without copying data.
std::string hiddenBeside (const std::string& path)
{
    const std::filesystem::path p (path);
    return (p.parent_path() / ("." + p.filename().string() + ".part")).string();
}
} // namespace

WavWriter::WavWriter (std::string pathToWrite, int channelCount, std::uint32_t sampleRate, std::uint64_t frameCount)
    : path (std::move (pathToWrite)), partPath (hiddenBeside (path)), channels (channelCount), frames (frameCount)
{
    if (frames > maxFrames (channels))
    {
        fail ("too long for a WAV file's 32-bit sizes");
        return;
    }
    descriptor = ::open (partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        fail (std::strerror (errno));
        return;
    }
    held.resize (capacity);

    // The check against maxFrames above keeps this product within 32 bits, so the cast loses
    // nothing.
    const auto dataBytes = static_cast<std::uint32_t> (frames * static_cast<std::uint64_t> (channels * bytesPerSample));
    const auto header = vantrel::session::plainWavHeader (sampleRate, static_cast<std::uint16_t> (channels),
                                                          vantrel::session::wavFormat::pcm, 8 * bytesPerSample, dataBytes);
    put (header.data(), header.size());
}

WavWriter::~WavWriter()
{
    if (descriptor >= 0)
        ::close (descriptor);
    if (! finished)
        ::unlink (partPath.c_str());
}

std::uint64_t WavWriter::maxFrames (int channelCount)
{
    // Needs at least one channel, as the count is part of the divisor. Stereo divides by 2 * 2 = 4
    // bytes a frame.
    return (0xFFFFFFFFull - vantrel::session::plainWavHeaderBytes) / static_cast<std::uint64_t> (channelCount * bytesPerSample);
}

void WavWriter::writeFrame (const std::int16_t* samples)
{
    if (failure)
        return;
    for (int c = 0; c < channels; ++c)
    {
        const auto v = static_cast<std::uint16_t> (samples[c]);
        // Low byte first, as WAV wants on whatever machine this runs: -2 is 0xFFFE and goes out as
        // FE FF.
        const unsigned char bytes[] = { static_cast<unsigned char> (v & 0xFF), static_cast<unsigned char> (v >> 8) };
        put (bytes, sizeof bytes);
    }
    ++written;
}

std::optional<std::string> WavWriter::finish()
{
    drain();
    if (! failure && written != frames)
        fail ("wrote " + std::to_string (written) + " frames of the " + std::to_string (frames) + " promised");
    // Closed before the rename because close can still report a write error; the -1 then keeps the
    // destructor from closing the descriptor again.
    if (descriptor >= 0 && ::close (descriptor) != 0)
        fail (std::strerror (errno));
    descriptor = -1;
    if (! failure && std::rename (partPath.c_str(), path.c_str()) != 0)
        fail (std::strerror (errno));
    finished = ! failure.has_value();
    return failure;
}

void WavWriter::put (const void* bytes, std::size_t size)
{
    const auto* from = static_cast<const unsigned char*> (bytes);
    while (size > 0 && ! failure)
    {
        const auto n = std::min (size, held.size() - used);
        std::memcpy (held.data() + used, from, n);
        used += n;
        from += n;
        size -= n;
        if (used == held.size())
            drain();
    }
}

void WavWriter::drain()
{
    const unsigned char* next = held.data();
    std::size_t left = failure ? 0 : used;
    while (left > 0)
    {
        const auto n = ::write (descriptor, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that stops short of everything without a reason is a full disk.
        if (n <= 0)
        {
            fail (n < 0 ? std::strerror (errno) : std::strerror (ENOSPC));
            break;
        }
        next += n;
        left -= static_cast<std::size_t> (n);
    }
    // Emptied after a failure too, so put never meets a full buffer.
    used = 0;
}

void WavWriter::fail (const std::string& why)
{
    if (! failure)
        failure = why;
}
} // namespace brimvale::bench
