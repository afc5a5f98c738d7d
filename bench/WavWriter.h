#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimvale::bench
{
/** Writes a 16-bit PCM WAV file of a length known up front, straight through to the disk, so a
    file of an hour holds only a small buffer in memory. The file appears under its name only
    once every byte was written; until then it is a hidden ".part" file beside it. */
class WavWriter
{
public:
    /** Opens the hidden file and writes the header for `frames` frames; a failure is kept and
        returned by finish(). */
    WavWriter (std::string path, int channels, std::uint32_t sampleRate, std::uint64_t frames);

    /** Removes the hidden file when the writer was not finished. */
    ~WavWriter();

    WavWriter (const WavWriter&) = delete;
    WavWriter& operator= (const WavWriter&) = delete;

    /** The largest frame count whose data fits a WAV file's 32-bit sizes. */
    static std::uint64_t maxFrames (int channels);

    /** Appends one interleaved frame, a sample for each channel. */
    void writeFrame (const std::int16_t* samples);

    /** Writes what is held, checks that the promised frames were written, and renames the file
        into place: nothing when it is there whole, else the reason it is not. */
    std::optional<std::string> finish();

private:
    void put (const void* bytes, std::size_t size);
    void drain();
    void fail (const std::string& why);

    std::string path, partPath;
    int channels;
    std::uint64_t frames, written = 0;
    int descriptor = -1;
    std::vector<unsigned char> held;
    std::size_t used = 0;
    std::optional<std::string> failure;
    bool finished = false;
};
} // namespace brimvale::bench
