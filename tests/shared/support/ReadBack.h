#pragma once

#include "TestSignals.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace readback
{
// ffmpeg as an independent reader of the files the writer makes.

/** True when ffmpeg and ffprobe are on the PATH. */
inline bool ffmpegInstalled()
{
    return testsignals::programInstalled ("ffmpeg") && testsignals::programInstalled ("ffprobe");
}

/** The reason a test gives when it skips for want of ffmpeg. */
inline constexpr const char* noFfmpeg = "ffmpeg is not installed (scripts/setup installs it): the independent read-back is skipped";

inline std::vector<char> fileBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** ffmpeg's decode of the file's first audio stream as interleaved left-justified 32-bit
    integers; empty when ffmpeg failed. */
inline std::vector<std::int32_t> decodeInts (const std::string& path)
{
    const std::string out = path + ".s32";
    const std::string command = "ffmpeg -v error -y -i '" + path + "' -f s32le -c:a pcm_s32le '" + out + "'";
    if (std::system (command.c_str()) != 0)
        return {};
    const std::vector<char> bytes = fileBytes (out);
    std::vector<std::int32_t> ints (bytes.size() / 4);
    for (std::size_t i = 0; i < ints.size(); ++i)
    {
        const auto* b = reinterpret_cast<const unsigned char*> (bytes.data() + 4 * i);
        ints[i] = static_cast<std::int32_t> (std::uint32_t (b[0]) | std::uint32_t (b[1]) << 8 | std::uint32_t (b[2]) << 16
                                             | std::uint32_t (b[3]) << 24);
    }
    return ints;
}

/** ffprobe's facts of the first audio stream: codec_name, sample_fmt, bits_per_raw_sample,
    bits_per_sample, sample_rate, channels. */
inline std::map<std::string, std::string> probe (const std::string& path)
{
    const std::string out = path + ".probe";
    const std::string command = "ffprobe -v error -select_streams a:0 -show_entries "
                                "stream=codec_name,sample_fmt,bits_per_raw_sample,bits_per_sample,sample_rate,channels "
                                "-of default=nw=1 '" + path + "' > '" + out + "'";
    std::map<std::string, std::string> facts;
    if (std::system (command.c_str()) != 0)
        return facts;
    std::ifstream in (out);
    for (std::string line; std::getline (in, line);)
        if (const auto eq = line.find ('='); eq != std::string::npos)
            facts[line.substr (0, eq)] = line.substr (eq + 1);
    return facts;
}
/** ffmpeg's EBU R 128 meter (the ebur128 filter with true peak) as an outside reading of a file. */
struct OutsideLoudness
{
    bool read = false;
    double integrated = 0.0; ///< LUFS
    double truePeak = 0.0;   ///< dBTP ("dBFS" in ffmpeg's words)
};

/** The summary figures of `ffmpeg -af ebur128=peak=true`: the last "I:" and "Peak:" values it
    prints; not read when ffmpeg failed or printed neither. */
inline OutsideLoudness outsideLoudness (const std::string& path)
{
    const std::string out = path + ".ebur128";
    const std::string command = "ffmpeg -hide_banner -nostats -i '" + path + "' -af ebur128=peak=true -f null - 2> '" + out + "'";
    OutsideLoudness reading;
    if (std::system (command.c_str()) != 0)
        return reading;
    std::ifstream in (out);
    bool integrated = false, peak = false;
    for (std::string line; std::getline (in, line);)
    {
        std::istringstream words (line);
        std::string label;
        double value = 0.0;
        if (! (words >> label >> value))
            continue;
        if (label == "I:")
            integrated = true, reading.integrated = value;
        else if (label == "Peak:")
            peak = true, reading.truePeak = value;
    }
    reading.read = integrated && peak;
    return reading;
}
} // namespace readback
