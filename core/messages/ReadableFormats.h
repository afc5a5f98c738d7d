#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::session
{
/** Platform bits of a readable-format row. */
inline constexpr std::uint8_t platformMacOS = 1;
inline constexpr std::uint8_t platformWindows = 2;
inline constexpr std::uint8_t platformLinux = 4;
inline constexpr std::uint8_t platformEvery = 7;

/** One kind of audio file the program can read, and where. */
struct ReadableFormatRow
{
    /** The name the audio library gives its reader, matched byte for byte. */
    std::string_view formatName;
    /** The words users see for it; unused slots are empty. */
    std::array<std::string_view, 3> words;
    /** The platforms that have the reader: a mask of the platform bits. */
    std::uint8_t platforms;
};

/** Every readable format, in the order the words are shown. The one source of the words that
    users see for formats. */
inline constexpr std::array<ReadableFormatRow, 8> readableFormatTable { {
    { "WAV file", { "WAV", {}, {} }, platformEvery },
    { "AIFF file", { "AIFF", {}, {} }, platformEvery },
    { "FLAC file", { "FLAC", {}, {} }, platformEvery },
    { "MP3 file", { "MP3", {}, {} }, platformEvery },
    { "Ogg-Vorbis file", { "Ogg Vorbis", {}, {} }, platformEvery },
    { "Opus file", { "Opus (.opus)", {}, {} }, platformEvery },
    { "CoreAudio supported file", { "M4A (AAC, ALAC)", "CAF", "Opus in .ogg" }, platformMacOS },
    { "Windows Media", { "WMA", {}, {} }, platformWindows },
} };

/** The rows of `readableFormatTable`, in table order. */
std::span<const ReadableFormatRow> platformRows() noexcept;

/** The first row whose format name equals `formatName` byte for byte, or nullptr. */
const ReadableFormatRow* findPlatform (std::string_view formatName) noexcept;

/** "on every system" when all three platform bits are set, else "on macOS only", "on Windows and
    Linux" and the like, names in the order macOS, Windows, Linux. Bits above the three are
    ignored; a mask with none of them gives an empty text. */
std::string platformText (std::uint8_t mask);

/** The sentence on what can be read where, built from the whole table whatever a build has
    registered: "WAV, AIFF, FLAC, MP3, Ogg Vorbis and Opus (.opus) on every system; M4A (AAC,
    ALAC), CAF and Opus in .ogg on macOS only; WMA on Windows only". */
std::string formatsByPlatformText();
} // namespace vantrel::session
