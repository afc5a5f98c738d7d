// The printed readings, key=value lines and curve of a table of signals, against the ones this
// program printed before its meters were made faster: a change that moves any printed digit of
// any reading fails here. With BRIMVALE_WRITE_STORED set, a missing stored file is written.
#include "cli/App.h"
#include "cli/CurveCommand.h"
#include "cli/MeasureCommand.h"
#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "RunResult.h"
#include "TestSignals.h"
#include "tests/support/HashNoise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tamblet;
using namespace tamblet::cli;
using testsignals::Channels;

namespace
{
constexpr double pi = 3.141592653589793;

// The factory and the services are declared before the app, so they exist when the commands are
// built from them and are destroyed after the app and its commands.
struct Tool
{
    JuceSourceFactory factory;
    std::vector<StreamingService> services = streamingServices();
    App app { "brimvale-cli", "1.0.0" };

    Tool()
    {
        app.add (std::make_unique<MeasureCommand> (factory, services));
        app.add (std::make_unique<CurveCommand> (factory, services));
    }
};

// Adding one to the channel gives left and right different noise, so the stereo signals aren't two
// copies of one channel.
double noiseAt (int c, std::int64_t n)
{
    return hashnoise::noiseAt (c + 1, n);
}

// Calls the sample function channel by channel, with the frame number counted from 0. The frame
// count is rounded, so a product that falls just under a whole number loses no frame.
Channels made (double rate, int channels, double seconds, const std::function<double (int, std::int64_t)>& sample)
{
    const auto frames = static_cast<std::size_t> (std::llround (rate * seconds));
    Channels out (static_cast<std::size_t> (channels), std::vector<float> (frames));
    for (int c = 0; c < channels; ++c)
        for (std::size_t n = 0; n < frames; ++n)
            out[static_cast<std::size_t> (c)][n] = static_cast<float> (sample (c, static_cast<std::int64_t> (n)));
    return out;
}

// Pink noise by a sum of one-pole filters over white noise, about -20 dBFS RMS.
Channels pink (double rate, double seconds)
{
    auto out = made (rate, 2, seconds, noiseAt);
    for (auto& channel : out)
    {
        // The filter state is declared inside the channel loop, so the second channel doesn't
        // start from the first one's tail.
        double b0 = 0, b1 = 0, b2 = 0;
        for (auto& x : channel)
        {
            // The loop filters in place: the input is copied before the same element receives the
            // output.
            const double w = x;
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            x = static_cast<float> ((b0 + b1 + b2 + w * 0.1848) * 0.05);
        }
    }
    return out;
}

// A 1 kHz sine in both channels reads about as many LUFS as its level in dBFS, which is why the
// -23 and -33 tones below expect -23 and -33.
Channels tone (double seconds, double dbfs)
{
    return testsignals::sine (48000.0, 2, seconds, 1000.0, dbfs);
}

// Needs at least one part, since the first is copied without a check.
Channels joined (std::initializer_list<Channels> parts)
{
    Channels out = *parts.begin();
    for (auto it = parts.begin() + 1; it != parts.end(); ++it)
        out = testsignals::join (out, *it);
    return out;
}

struct Signal
{
    std::string name;
    double rate;
    int bits;          ///< 32 writes floats
    Channels channels;
    // Zero switches the check against a published answer off; the stored text is still compared.
    double lufs = 0.0; ///< a published answer, when not 0
};

std::vector<Signal> signals()
{
    std::vector<Signal> s;
    s.push_back ({ "pink", 44100.0, 16, pink (44100.0, 20.0) });
    s.push_back ({ "sweep", 48000.0, 24, made (48000.0, 2, 10.0, [] (int, std::int64_t n) {
                      const double t = static_cast<double> (n) / 48000.0;
                      // The frequency is the slope of the phase, 20 + 1998t: 20 Hz at the start
                      // and 20 kHz after 10 s.
                      return 0.5 * std::sin (2 * pi * (20.0 * t + 999.0 * t * t));
                  }) });
    s.push_back ({ "quarter-rate-45", 48000.0, 24, made (48000.0, 2, 5.0, [] (int, std::int64_t n) {
                      // A quarter of the rate, 12 kHz, starting at 45 degrees: the samples land at
                      // about 0.354 on either side of zero, and the wave's peak of 0.5 lies
                      // between them. The true peak is thus about 3 dB above the highest sample.
                      return 0.5 * std::sin (pi * 0.5 * static_cast<double> (n) + pi / 4);
                  }) });
    s.push_back ({ "fade-in", 44100.0, 16, made (44100.0, 1, 10.0, [] (int, std::int64_t n) {
                      const double t = static_cast<double> (n) / 44100.0;
                      // Rises in a straight line for 6 s, then holds at 0.5 for the remaining 4 s.
                      return std::min (1.0, t / 6.0) * 0.5 * std::sin (2 * pi * 997.0 * t);
                  }) });
    s.push_back ({ "rising", 48000.0, 24, made (48000.0, 2, 20.0, [] (int c, std::int64_t n) {
                      // The +1 makes the last frame reach the full factor of 0.9.
                      return static_cast<double> (n + 1) / (20.0 * 48000.0) * 0.9 * noiseAt (c, n);
                  }) });
    s.push_back ({ "tech3341-1", 48000.0, 16, tone (20.0, -23.0), -23.0 });
    s.push_back ({ "tech3341-2", 48000.0, 16, tone (20.0, -33.0), -33.0 });
    // The -36 parts fall below the relative gate, which lies 10 LU under the loudness of what
    // passes the absolute one, so the middle part alone sets the answer. The next signal adds -72
    // parts, which the absolute gate at -70 LUFS drops.
    s.push_back ({ "tech3341-3", 48000.0, 16, joined ({ tone (10.0, -36.0), tone (60.0, -23.0), tone (10.0, -36.0) }), -23.0 });
    s.push_back ({ "tech3341-4", 48000.0, 16,
                   joined ({ tone (10.0, -72.0), tone (10.0, -36.0), tone (60.0, -23.0), tone (10.0, -36.0), tone (10.0, -72.0) }), -23.0 });
    // All three parts pass the gates here. The 20.1 s at -20 and the 40 s at -26 average to -23 by
    // energy.
    s.push_back ({ "tech3341-5", 48000.0, 16, joined ({ tone (20.0, -26.0), tone (20.1, -20.0), tone (20.0, -26.0) }), -23.0 });
    s.push_back ({ "clipped", 44100.0, 16, made (44100.0, 2, 5.0, [] (int, std::int64_t n) {
                      // Twice full scale, clamped: the sine stays at the limit for a third of each
                      // period on either side, about 33 samples in a row.
                      return std::clamp (2.0 * std::sin (2 * pi * 440.0 * static_cast<double> (n) / 44100.0), -1.0, 1.0);
                  }) });
    s.push_back ({ "silence", 48000.0, 16, made (48000.0, 2, 5.0, [] (int, std::int64_t) { return 0.0; }) });
    s.push_back ({ "float-96k", 96000.0, 32, made (96000.0, 2, 10.0, [] (int c, std::int64_t n) { return 0.3 * noiseAt (c, n); }) });
    return s;
}

// A missing file and an empty one both come back as an empty string, and the caller treats them
// alike.
std::string stored (const std::string& name)
{
    std::ifstream in (std::string (BRIMVALE_STORED_READINGS) + "/" + name, std::ios::binary);
    if (! in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void compareWithStored (const std::string& name, const std::string& printed)
{
    const std::string expected = stored (name);
    // Both conditions are needed: a stored text that exists is compared and not overwritten, so a
    // wanted change in output means deleting the old file first. The variable counts as set
    // whatever its value. A text just written isn't compared in that run.
    if (expected.empty() && std::getenv ("BRIMVALE_WRITE_STORED") != nullptr)
    {
        std::ofstream (std::string (BRIMVALE_STORED_READINGS) + "/" + name, std::ios::binary) << printed;
        return;
    }
    // In a helper the assertion leaves just the helper, so the test goes on to the next output.
    ASSERT_FALSE (expected.empty()) << "no stored " << name;
    EXPECT_EQ (printed, expected) << name;
}

// The folder must not be empty: an empty text is found at position 0, erasing it changes nothing,
// and the loop would not end.
std::string withoutFolder (std::string text, const std::string& folder)
{
    for (std::size_t at; (at = text.find (folder)) != std::string::npos;)
        text.erase (at, folder.size());
    return text;
}
} // namespace

TEST (StoredReadings, EverySignalPrintsWhatItPrintedBefore)
{
    const testsignals::TempFolder folder;
    // The temporary folder's path would otherwise be part of the stored text. The curve output is
    // compared without this step, so it must not contain the path.
    const std::string prefix = folder.path.string() + "/";
    Tool tool;
    juce::WavAudioFormat wav;
    for (const auto& s : signals())
    {
        SCOPED_TRACE (s.name);
        const std::string path = folder.file (s.name + ".wav");
        ASSERT_TRUE (testsignals::writeWithJuce (wav, path, s.rate, s.channels, s.bits));

        const auto kv = clitests::runApp (tool.app, { "measure", "--format", "kv", path });
        const auto table = clitests::runApp (tool.app, { "measure", path });
        const auto csv = clitests::runApp (tool.app, { "curve", "--step", "0.5", path });
        ASSERT_EQ (kv.code, 0) << kv.err;
        ASSERT_EQ (table.code, 0) << table.err;
        ASSERT_EQ (csv.code, 0) << csv.err;
        compareWithStored (s.name + ".kv", withoutFolder (kv.out, prefix));
        compareWithStored (s.name + ".table", withoutFolder (table.out, prefix));
        compareWithStored (s.name + ".csv", csv.out);

        // The stored text proves that nothing moved; this proves that the loudness is right to
        // within 0.1.
        if (s.lufs != 0.0)
        {
            const std::string line = "integrated_lufs=";
            const auto at = kv.out.find (line);
            ASSERT_NE (at, std::string::npos);
            // stod stops at the line end, so the rest of the output after the number does no harm.
            EXPECT_NEAR (std::stod (kv.out.substr (at + line.size())), s.lufs, 0.1) << "EBU Tech 3341's answer";
        }
    }
}
