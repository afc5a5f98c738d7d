#include "core/measure/CoreTargets.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/Measurer.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

using namespace tamblet;
using namespace testsignals;

namespace
{
// A 1 kHz sine at -6 dBFS on both channels: BS.1770 reads it as -6 LUFS with a -6 dBTP peak.
constexpr double level = -6.0;

std::vector<unsigned char> bytesOf (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

void writeBytes (const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

/** Five seconds of the sine written through one of JUCE's writers, at 48 kHz. */
std::string written (const TempFolder& folder, const std::string& name, juce::AudioFormat& format, double seconds = 5.0,
                     double rate = 48000.0)
{
    const auto path = folder.file (name);
    EXPECT_TRUE (writeWithJuce (format, path, rate, sine (rate, 2, seconds, 1000.0, level), 16)) << name;
    return path;
}

/** What measuring one file should give: a measurement of `seconds` (within `slack`), or a failure. */
struct Expected
{
    std::string name;
    std::string path;
    MeasureFailure failure = MeasureFailure::none;
    std::string error;
    double seconds = 5.0;
    double slack = 0.0;
    bool damaged = false;
};

Expected measured (std::string name, std::string path, double seconds = 5.0, double slack = 0.0, bool damaged = false)
{
    return { std::move (name), std::move (path), MeasureFailure::none, {}, seconds, slack, damaged };
}
} // namespace

TEST (DamagedFiles, MeasureWhatTheyHoldOrFailWithAClearReason)
{
    TempFolder folder;
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    JuceSourceFactory factory;
    const auto intactWav = written (folder, "intact.wav", wav);

    // FLAC: intact, cut to its first 1 %, a STREAMINFO total of 2^36 - 1 and a burst of noise.
    const auto intactFlac = written (folder, "intact.flac", flac);
    const auto cutFlac = written (folder, "cut.flac", flac, 30.0, 44100.0);
    auto bytes = bytesOf (cutFlac);
    bytes.resize (bytes.size() / 100);
    writeBytes (cutFlac, bytes);
    const auto endlessFlac = written (folder, "endless.flac", flac);
    bytes = bytesOf (endlessFlac);
    bytes[21] |= 0x0f;
    std::fill_n (bytes.begin() + 22, 4, 0xff);
    writeBytes (endlessFlac, bytes);
    const auto noisyFlac = written (folder, "noisy.flac", flac);
    bytes = bytesOf (noisyFlac);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        bytes[i] ^= 0x5a;
    writeBytes (noisyFlac, bytes);

    // 1 % of 30 s is 0.3 s: the frame the cut falls in does not decode, every one before it does.
    const double cutSeconds = 0.3;
    const double block = 4096.0 / 44100.0;
    const double block48 = 4096.0 / 48000.0;
    const std::vector<Expected> cases = {
        measured ("intact WAV", intactWav),
        measured ("intact FLAC", intactFlac),
        measured ("FLAC cut short", cutFlac, cutSeconds - 2.0 * block, 2.0 * block, true),
        measured ("FLAC of 2^36 - 1 samples", endlessFlac, 5.0, 0.0, true),
        measured ("FLAC with a burst of noise", noisyFlac, 5.0 - 2.0 * block48, block48, true),
    };

    const auto services = streamingServices();
    Measurer measurer (factory, services);
    for (const auto& c : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = measurer.measure (c.path, nullptr);
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        EXPECT_LT (took, 2.0) << c.name;
        EXPECT_EQ (outcome.failure, c.failure) << c.name;
        EXPECT_EQ (outcome.error, c.error) << c.name;
        EXPECT_EQ (outcome.framesRead, 0) << c.name;
        if (c.failure != MeasureFailure::none)
        {
            EXPECT_FALSE (outcome.measured) << c.name;
            EXPECT_GE (outcome.format.channels, 0) << c.name;
            continue;
        }
        if (! outcome.measured)
        {
            ADD_FAILURE() << c.name << " was not measured";
            continue;
        }
        const auto& report = outcome.measured->report;
        EXPECT_EQ (report.channels, 2) << c.name;
        EXPECT_GE (report.seconds, c.seconds) << c.name;
        EXPECT_LE (report.seconds, c.seconds + c.slack) << c.name;
        EXPECT_EQ (report.damaged, c.damaged) << c.name;
        EXPECT_NEAR (report.truePeakDbtp.value_or (-999.0), level, 0.05) << c.name;
        if (report.seconds >= 0.4) // integrated loudness needs one 400 ms block
        {
            EXPECT_NEAR (report.integratedLufs.value_or (-999.0), level, 0.1) << c.name;
        }
    }
}
