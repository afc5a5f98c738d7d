// The benchmark's helper program, which bench/run drives:
//   brimvale-bench pink [--seed N] <out.wav> <seconds> [rate]
//       writes deterministic stereo 16-bit pink noise, its channels different, at -18 dBFS RMS
//   brimvale-bench song [--seed N] <out.wav> <seconds> [rate]
//       writes a deterministic stereo 16-bit song, drums, bass and chords, its peak at -1 dBFS
//   brimvale-bench run [--repeat N] [--label L] [--kv] -- <command> <args...>
//       runs a command N times and prints its median CPU and wall time and its largest peak memory
#include "bench/PinkNoise.h"
#include "bench/SongSynth.h"
#include "bench/TimedRun.h"
#include "bench/WavWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using namespace brimvale::bench;

constexpr const char* usageText =
    "usage:\n"
    "  brimvale-bench pink [--seed N] <out.wav> <seconds> [rate=44100]\n"
    "      writes stereo 16-bit pink noise, the same for the same seed, at -18 dBFS RMS\n"
    "  brimvale-bench song [--seed N] <out.wav> <seconds> [rate=44100]\n"
    "      writes a stereo 16-bit song at 120 bpm (drums, bass, chords; quiet and loud sections),\n"
    "      the same for the same seed, its peak at -1 dBFS\n"
    "  brimvale-bench run [--repeat N] [--label L] [--kv] -- <command> <args...>\n"
    "      runs the command N times (default 3), its output to /dev/null, and prints the median\n"
    "      CPU seconds (user + system), the largest peak memory (MB) and the median wall seconds;\n"
    "      --kv prints them as one key=value line for scripts\n";

// Pink noise at -18 dBFS RMS a channel measures about -15 LUFS in stereo, where streaming
// masters sit; its peaks stay some dB below the ceiling, which only guards a rare outlier.
constexpr double rmsDbfs = -18.0;
constexpr double ceilingDbfs = -1.0;
constexpr int channels = 2;
constexpr double fullScale = 32768.0;

int usage()
{
    std::fputs (usageText, stderr);
    return 2;
}

int fail (const std::string& why)
{
    std::fprintf (stderr, "brimvale-bench: %s\n", why.c_str());
    return 1;
}

double gainOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

double dbOf (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
}

template <typename Number>
std::optional<Number> parsed (std::string_view text)
{
    Number value {};
    const auto end = text.data() + text.size();
    const auto [at, error] = std::from_chars (text.data(), end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// What pink and song are asked to write: [--seed N] <out.wav> <seconds> [rate].
struct Signal
{
    std::uint64_t seed = 1;
    std::string path;
    std::uint32_t rate = 44100;
    std::uint64_t frames = 0;
};

// Reads the arguments pink and song share into `signal`: nothing when they were good, else the
// exit code.
std::optional<int> readSignal (const std::vector<std::string_view>& args, Signal& signal)
{
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--seed" && i + 1 < args.size())
        {
            const auto s = parsed<std::uint64_t> (args[++i]);
            if (! s)
                return fail ("--seed wants a whole number, not " + std::string (args[i]));
            signal.seed = *s;
        }
        else if (args[i].starts_with ("-") && args[i].size() > 1)
            return usage();
        else
            positional.push_back (args[i]);
    }
    if (positional.size() < 2 || positional.size() > 3)
        return usage();

    signal.path = positional[0];
    const auto seconds = parsed<double> (positional[1]);
    if (! seconds || ! (*seconds > 0.0))
        return fail ("the length wants seconds above 0, not " + std::string (positional[1]));
    const auto rate = positional.size() == 3 ? parsed<std::uint32_t> (positional[2]) : std::optional<std::uint32_t> (44100);
    if (! rate || *rate < 8000 || *rate > 768000)
        return fail ("the rate wants a whole number of Hz from 8000 to 768000, not " + std::string (positional[2]));
    signal.rate = *rate;

    const double exactFrames = *seconds * *rate;
    if (exactFrames > static_cast<double> (WavWriter::maxFrames (channels)))
        return fail ("a WAV file cannot hold " + std::string (positional[1]) + " seconds at " + std::to_string (*rate) + " Hz");
    signal.frames = static_cast<std::uint64_t> (std::llround (std::max (1.0, exactFrames)));
    return std::nullopt;
}

int writePink (const std::vector<std::string_view>& args)
{
    Signal signal;
    if (const auto exit = readSignal (args, signal))
        return *exit;
    const auto& [seed, path, rate, frames] = signal;

    // Seeds 2s and 2s + 1: the channels never share a stream, nor do two files' channels.
    PinkNoise left (2 * seed, gainOf (rmsDbfs));
    PinkNoise right (2 * seed + 1, gainOf (rmsDbfs));
    const double ceiling = gainOf (ceilingDbfs) * fullScale;

    WavWriter writer (path, channels, rate, frames);
    double squares = 0.0;
    long peak = 0;
    std::uint64_t held = 0;
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        std::int16_t frame[channels];
        const double values[channels] = { left.next() * fullScale, right.next() * fullScale };
        for (int c = 0; c < channels; ++c)
        {
            const double v = std::clamp (values[c], -ceiling, ceiling);
            held += v != values[c] ? 1 : 0;
            frame[c] = static_cast<std::int16_t> (std::lround (v));
            squares += v * v;
            peak = std::max (peak, std::labs (static_cast<long> (frame[c])));
        }
        writer.writeFrame (frame);
    }
    if (const auto failure = writer.finish())
        return fail ("cannot write " + path + ": " + *failure);

    const double rms = std::sqrt (squares / static_cast<double> (frames * channels)) / fullScale;
    std::printf ("%s: %.1f s at %u Hz, stereo 16-bit pink noise (seed %llu), RMS %.1f dBFS, peak %.1f dBFS",
                 path.c_str(), static_cast<double> (frames) / rate, rate, static_cast<unsigned long long> (seed),
                 dbOf (rms), dbOf (static_cast<double> (peak) / fullScale));
    if (held > 0)
        std::printf (", %llu samples held at %.0f dBFS", static_cast<unsigned long long> (held), ceilingDbfs);
    std::printf ("\n");
    return 0;
}

int writeSong (const std::vector<std::string_view>& args)
{
    Signal signal;
    if (const auto exit = readSignal (args, signal))
        return *exit;
    const auto& [seed, path, rate, frames] = signal;

    // A first run finds the song's peak, so the second one, the same samples, puts it at the
    // ceiling, where an unmastered mix's peaks sit.
    double peak = 0.0;
    {
        SongSynth song (seed, rate);
        for (std::uint64_t f = 0; f < frames; ++f)
        {
            double left, right;
            song.next (left, right);
            peak = std::max ({ peak, std::fabs (left), std::fabs (right) });
        }
    }
    const double scale = peak > 0.0 ? gainOf (ceilingDbfs) * fullScale / peak : 0.0;

    SongSynth song (seed, rate);
    WavWriter writer (path, channels, rate, frames);
    double squares = 0.0;
    long written = 0;
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        double values[channels];
        song.next (values[0], values[1]);
        std::int16_t frame[channels];
        for (int c = 0; c < channels; ++c)
        {
            frame[c] = static_cast<std::int16_t> (std::lround (values[c] * scale));
            squares += static_cast<double> (frame[c]) * frame[c];
            written = std::max (written, std::labs (static_cast<long> (frame[c])));
        }
        writer.writeFrame (frame);
    }
    if (const auto failure = writer.finish())
        return fail ("cannot write " + path + ": " + *failure);

    const double rms = std::sqrt (squares / static_cast<double> (frames * channels)) / fullScale;
    std::printf ("%s: %.1f s at %u Hz, a stereo 16-bit song at 120 bpm (seed %llu), RMS %.1f dBFS, peak %.1f dBFS\n", path.c_str(),
                 static_cast<double> (frames) / rate, rate, static_cast<unsigned long long> (seed), dbOf (rms),
                 dbOf (static_cast<double> (written) / fullScale));
    return 0;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

int timeCommand (const std::vector<std::string_view>& args)
{
    int repeat = 3;
    std::string label;
    bool kv = false;
    std::size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i)
    {
        if (args[i] == "--repeat" && i + 1 < args.size())
        {
            const auto n = parsed<int> (args[++i]);
            if (! n || *n < 1)
                return fail ("--repeat wants a whole number from 1 up, not " + std::string (args[i]));
            repeat = *n;
        }
        else if (args[i] == "--label" && i + 1 < args.size())
            label = args[++i];
        else if (args[i] == "--kv")
            kv = true;
        else
            return usage();
    }
    // The command comes after "--", so its own options are never taken for ours.
    if (i + 1 >= args.size())
        return usage();
    const std::vector<std::string> command (args.begin() + static_cast<std::ptrdiff_t> (i) + 1, args.end());
    if (label.empty())
        label = command.front().substr (command.front().find_last_of ('/') + 1);

    std::vector<double> cpu, wall;
    long peakKilobytes = 0;
    for (int r = 0; r < repeat; ++r)
    {
        const auto run = TimedRun::of (command);
        if (! run.failure.empty())
            return fail (run.failure);
        cpu.push_back (run.cpuSeconds);
        wall.push_back (run.wallSeconds);
        peakKilobytes = std::max (peakKilobytes, run.peakKilobytes);
    }

    // ru_maxrss counts kilobytes of 1024 bytes; a megabyte here is 1024 of them.
    const double peakMegabytes = static_cast<double> (peakKilobytes) / 1024.0;
    if (kv)
        std::printf ("cpu_s=%.3f peak_mb=%.2f wall_s=%.3f runs=%d label=%s\n", median (cpu), peakMegabytes, median (wall), repeat, label.c_str());
    else
        std::printf ("%s  cpu %.3f s  peak %.2f MB  wall %.3f s  (%d run%s)\n", label.c_str(), median (cpu), peakMegabytes, median (wall),
                     repeat, repeat == 1 ? "" : "s");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
        return usage();
    const std::string_view command = argv[1];
    const std::vector<std::string_view> args (argv + 2, argv + argc);
    if (command == "pink")
        return writePink (args);
    if (command == "song")
        return writeSong (args);
    if (command == "run")
        return timeCommand (args);
    if (command == "--help" || command == "-h" || command == "help")
    {
        std::fputs (usageText, stdout);
        return 0;
    }
    return usage();
}
