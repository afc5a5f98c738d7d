#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel::session
{
// The headers of the WAV files the build, the benchmark and the tests write by hand: a RIFF chunk,
// a format chunk and the head of the data chunk, every field little-endian whatever the machine.
// Only the bytes before the samples: the writers stream their own samples after them.

/** The format tags of a format chunk. */
namespace wavFormat
{
inline constexpr std::uint16_t pcm = 1;
inline constexpr std::uint16_t ieeeFloat = 3;
inline constexpr std::uint16_t extensible = 0xFFFE;
} // namespace wavFormat

/** Bytes of a plain header, with its 16-byte format chunk. */
inline constexpr std::size_t plainWavHeaderBytes = 44;

/** Bytes of a WAVE_FORMAT_EXTENSIBLE header, with its 40-byte format chunk. */
inline constexpr std::size_t extensibleWavHeaderBytes = 68;

namespace detail
{
/** Writes the header's fields one after another. */
template <std::size_t size>
struct WavHeaderWriter
{
    std::array<unsigned char, size> bytes {};
    std::size_t at = 0;

    constexpr void tag (const char (&text)[5]) noexcept
    {
        for (int i = 0; i < 4; ++i)
            bytes[at++] = static_cast<unsigned char> (text[i]);
    }

    constexpr void u16 (std::uint16_t v) noexcept
    {
        bytes[at++] = static_cast<unsigned char> (v & 0xFF);
        bytes[at++] = static_cast<unsigned char> (v >> 8);
    }

    constexpr void u32 (std::uint32_t v) noexcept
    {
        u16 (static_cast<std::uint16_t> (v & 0xFFFF));
        u16 (static_cast<std::uint16_t> (v >> 16));
    }

    /** The RIFF chunk's head, then the format chunk's head and the fields every format chunk
        holds; the RIFF size counts every byte after it, the samples' `dataBytes` included. */
    constexpr void formatChunk (std::uint32_t formatBytes, std::uint16_t format, std::uint32_t rate, std::uint16_t channels,
                                std::uint16_t bits, std::uint32_t dataBytes) noexcept
    {
        const std::uint32_t frameBytes = channels * (bits / 8u);
        tag ("RIFF");
        u32 (static_cast<std::uint32_t> (size - 8) + dataBytes);
        tag ("WAVE");
        tag ("fmt ");
        u32 (formatBytes);
        u16 (format);
        u16 (channels);
        u32 (rate);
        u32 (rate * frameBytes);
        u16 (static_cast<std::uint16_t> (frameBytes));
        u16 (bits);
    }
};
} // namespace detail

/** The 44-byte header of a plain WAV file: a 16-byte format chunk of `format` (wavFormat::pcm or
    wavFormat::ieeeFloat) at `bits` per sample, and a data chunk that declares `dataBytes`,
    whatever follows it. */
constexpr std::array<unsigned char, plainWavHeaderBytes> plainWavHeader (std::uint32_t rate, std::uint16_t channels,
                                                                         std::uint16_t format, std::uint16_t bits,
                                                                         std::uint32_t dataBytes) noexcept
{
    detail::WavHeaderWriter<plainWavHeaderBytes> w;
    w.formatChunk (16, format, rate, channels, bits, dataBytes);
    w.tag ("data");
    w.u32 (dataBytes);
    return w.bytes;
}

/** The 68-byte header of a WAVE_FORMAT_EXTENSIBLE integer PCM file, the way surround files declare
    their speakers: a 40-byte format chunk with every one of `bits` valid, that `channelMask` as
    its dwChannelMask and the PCM subtype, and a data chunk that declares `dataBytes`. */
constexpr std::array<unsigned char, extensibleWavHeaderBytes> extensibleWavHeader (std::uint32_t rate, std::uint16_t channels,
                                                                                   std::uint16_t bits, std::uint32_t channelMask,
                                                                                   std::uint32_t dataBytes) noexcept
{
    // KSDATAFORMAT_SUBTYPE_PCM, {00000001-0000-0010-8000-00AA00389B71}
    constexpr unsigned char pcmGuid[16] { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 };
    detail::WavHeaderWriter<extensibleWavHeaderBytes> w;
    w.formatChunk (40, wavFormat::extensible, rate, channels, bits, dataBytes);
    w.u16 (22);   // the extension's size
    w.u16 (bits); // valid bits
    w.u32 (channelMask);
    for (const unsigned char b : pcmGuid)
        w.bytes[w.at++] = b;
    w.tag ("data");
    w.u32 (dataBytes);
    return w.bytes;
}
} // namespace vantrel::session
