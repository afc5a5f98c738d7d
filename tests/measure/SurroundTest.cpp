#include "core/measure/CoreLoudnessMeter.h"
#include "core/measure/JuceSourceFactory.h"
#include "core/measure/MeasureSource.h"
#include "TestSignals.h"
#include "TracesRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

using namespace tamblet;
using namespace testsignals;

namespace
{
// BS.1770: a 0 dBFS 1 kHz sine in one front channel reads −3.01 LKFS, so a −20 dBFS one reads
// −23.01 LUFS. In Ls or Rs its energy is weighted by G = 1.41: 10·log10(1.41) = 1.4922 dB more,
// −21.52 LUFS.
constexpr double frontAtMinus20 = -23.01;
const double surroundGainDb = 10.0 * std::log10 (1.41);
const double surroundAtMinus20 = frontAtMinus20 + surroundGainDb;

// WAV channel masks (dwChannelMask): front left, right and centre are bits 0 to 2, LFE bit 3, back
// left and right bits 4 and 5, back centre bit 8, side left and right bits 9 and 10.
constexpr std::uint32_t mask5point1Back = 0x3F;
constexpr std::uint32_t mask5point1Side = 0x60F;
constexpr std::uint32_t maskLfeThird = 0x13B;      // L R LFE Lb Rb Cb: the LFE at index 2
constexpr std::uint32_t mask7Channels = 0x13F;     // L R C LFE Lb Rb Cb

MeterRun measureFile (const std::string& path)
{
    JuceSourceFactory factory;
    auto opened = factory.open (path);
    if (opened.source == nullptr)
    {
        ADD_FAILURE() << opened.error;
        return {};
    }
    std::atomic<bool> flag { false };
    return measureSource (flag, *opened.source, nullptr);
}

std::string wavWith (const TempFolder& folder, int channels, const std::vector<int>& toned, double peakDbfs,
                     std::optional<std::uint32_t> mask, double seconds = 10.0)
{
    const auto path = folder.file ("surround.wav");
    writePcmWav (path, 48000, sineIn (48000.0, channels, toned, seconds, 1000.0, peakDbfs), mask);
    return path;
}
} // namespace

// Six channels are weighed by BS.1770 as 5.1, by the channel mask where the file has one and as
// L R C LFE Ls Rs where it has none; every other channel count weighs its channels alike.
TEST (Surround, WavChannelsAreWeightedByTheirRoles)
{
    struct Case
    {
        const char* name;
        int channels;
        std::optional<std::uint32_t> mask; // none: plain PCM, no mask
        std::vector<int> toned;
        double peakDbfs;
        std::optional<double> lufs;        // none: no integrated loudness
    };
    const Case cases[] = {
        // EBU Tech 3341 case 1: −23 dBFS in L and R reads −23.0, as stereo does.
        { "L R of plain 5.1", 6, std::nullopt, { 0, 1 }, -23.0, -23.0 },
        { "L R of masked 5.1", 6, mask5point1Back, { 0, 1 }, -23.0, -23.0 },
        { "LFE of plain 5.1", 6, std::nullopt, { 3 }, -23.0, std::nullopt },
        { "LFE of side 5.1", 6, mask5point1Side, { 3 }, -23.0, std::nullopt },
        { "L of plain 5.1", 6, std::nullopt, { 0 }, -20.0, frontAtMinus20 },
        { "C of plain 5.1", 6, std::nullopt, { 2 }, -20.0, frontAtMinus20 },
        { "Ls of plain 5.1", 6, std::nullopt, { 4 }, -20.0, surroundAtMinus20 },
        { "Rs of plain 5.1", 6, std::nullopt, { 5 }, -20.0, surroundAtMinus20 },
        { "side Rs of side 5.1", 6, mask5point1Side, { 5 }, -20.0, surroundAtMinus20 },
        { "LFE at index 2", 6, maskLfeThird, { 2 }, -20.0, std::nullopt },
        { "back left at index 3", 6, maskLfeThird, { 3 }, -20.0, surroundAtMinus20 },
        { "back centre at index 5", 6, maskLfeThird, { 5 }, -20.0, frontAtMinus20 },
        { "index 3 of six discrete channels", 6, 0u, { 3 }, -20.0, frontAtMinus20 },
        { "channel 4 of 5", 5, std::nullopt, { 4 }, -20.0, frontAtMinus20 },
        { "channel 3 of 5", 5, std::nullopt, { 3 }, -20.0, frontAtMinus20 },
        { "LFE of a 7-channel mask", 7, mask7Channels, { 3 }, -20.0, frontAtMinus20 },
        { "channel 6 of 7", 7, std::nullopt, { 6 }, -20.0, frontAtMinus20 },
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto run = measureFile (wavWith (folder, c.channels, c.toned, c.peakDbfs, c.mask));
        ASSERT_EQ (run.kind, MeterRun::Kind::done) << c.name << ": " << run.message;
        const auto& r = run.report;
        EXPECT_EQ (r.channels, c.channels) << c.name;
        // True peak is not weighted: every case shows its sine's peak.
        ASSERT_TRUE (r.truePeakDbtp) << c.name;
        EXPECT_NEAR (*r.truePeakDbtp, c.peakDbfs, 0.05) << c.name;
        if (! c.lufs)
        {
            EXPECT_FALSE (r.integratedLufs) << c.name << " " << r.integratedLufs.value_or (0.0);
            EXPECT_FALSE (r.momentaryMaxLufs) << c.name;
            EXPECT_FALSE (r.shortTermMaxLufs) << c.name;
            EXPECT_FALSE (r.lraLu) << c.name;
            continue;
        }
        ASSERT_TRUE (r.integratedLufs && r.momentaryMaxLufs && r.shortTermMaxLufs) << c.name;
        EXPECT_NEAR (*r.integratedLufs, *c.lufs, 0.05) << c.name;
        EXPECT_NEAR (*r.momentaryMaxLufs, *c.lufs, 0.05) << c.name;
        EXPECT_NEAR (*r.shortTermMaxLufs, *c.lufs, 0.05) << c.name;
    }
}

// The same sine reads 10·log10(1.41) dB louder in Ls than in L, to the rounding of the sums.
TEST (Surround, SurroundGainIsTheBs1770Weight)
{
    TempFolder folder;
    const auto front = measureFile (wavWith (folder, 6, { 0 }, -20.0, std::nullopt)).report;
    const auto surround = measureFile (wavWith (folder, 6, { 4 }, -20.0, std::nullopt)).report;
    ASSERT_TRUE (front.integratedLufs && surround.integratedLufs);
    EXPECT_NEAR (*surround.integratedLufs - *front.integratedLufs, 1.4922, 0.0001);
}

// 10 s in L, then 10 s in Ls at the same level: the short-term blocks step by 1.49 dB, which the
// 0.1 LU histogram of EBU Tech 3342 gives as a range of 1.5 LU (unweighted it would be 0).
TEST (Surround, LoudnessRangeUsesTheWeights)
{
    TempFolder folder;
    const auto path = folder.file ("steps.wav");
    writePcmWav (path, 48000, join (sineIn (48000.0, 6, { 0 }, 10.0, 1000.0, -20.0), sineIn (48000.0, 6, { 4 }, 10.0, 1000.0, -20.0)));
    const auto r = measureFile (path).report;
    ASSERT_TRUE (r.lraLu);
    EXPECT_NEAR (*r.lraLu, 1.5, 0.11);
}

// Ogg Vorbis and Opus carry six channels in the Vorbis order L C R Ls Rs LFE. JUCE's writer
// keeps the order it is given, so channel 3 is Ls and channel 5 the LFE of the stream.
TEST (Surround, OggVorbisChannelsGoByTheVorbisOrder)
{
    struct Case
    {
        int channel;
        std::optional<double> lufs;
    };
    const Case cases[] = { { 1, frontAtMinus20 }, { 3, surroundAtMinus20 }, { 5, std::nullopt } };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto path = folder.file ("surround.ogg");
        juce::OggVorbisAudioFormat vorbis;
        ASSERT_TRUE (writeWithJuce (vorbis, path, 48000.0, sineIn (48000.0, 6, { c.channel }, 10.0, 1000.0, -20.0), 16));
        const auto r = measureFile (path).report;
        ASSERT_EQ (r.integratedLufs.has_value(), c.lufs.has_value()) << c.channel;
        if (c.lufs)
        {
            EXPECT_NEAR (*r.integratedLufs, *c.lufs, 0.2) << c.channel;
        }
    }
}

// opusenc takes a 5.1 WAV (L R C LFE Ls Rs) to Opus mapping family 1, whose decoder hands the
// channels out in the Vorbis order: the WAV's Ls is the stream's channel 3, not an LFE.
TEST (Surround, OpusChannelsGoByTheVorbisOrder)
{
    if (! programInstalled ("opusenc"))
        GTEST_SKIP() << "opusenc is not installed";
    struct Case
    {
        int wavChannel;
        std::optional<double> lufs;
    };
    const Case cases[] = { { 0, frontAtMinus20 }, { 4, surroundAtMinus20 }, { 3, std::nullopt } };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const auto wavPath = wavWith (folder, 6, { c.wavChannel }, -20.0, mask5point1Back);
        const auto opusPath = folder.file ("surround.opus");
        ASSERT_TRUE (encodeOpus (wavPath, opusPath, 256));
        const auto r = measureFile (opusPath).report;
        ASSERT_EQ (r.integratedLufs.has_value(), c.lufs.has_value()) << c.wavChannel << " " << r.integratedLufs.value_or (0.0);
        if (c.lufs)
        {
            EXPECT_NEAR (*r.integratedLufs, *c.lufs, 0.2) << c.wavChannel;
        }
    }
}

// The session's meter has no layout to go by: six channels are L R C LFE Ls Rs, and other counts
// weigh every channel 1.0. Each channel's mean square is its weight times channel 0's.
TEST (Surround, CoreMeterWeighsSixChannelsAs5point1)
{
    struct Case
    {
        std::int32_t channels;
        int channel;
        double weight;
    };
    const Case cases[] = { { 6, 1, 1.0 }, { 6, 2, 1.0 }, { 6, 3, 0.0 }, { 6, 4, 1.41 }, { 6, 5, 1.41 },
                           { 5, 3, 1.0 }, { 5, 4, 1.0 }, { 7, 3, 1.0 }, { 16, 4, 1.0 } };
    auto meanSquareOf = [] (std::int32_t channels, int channel)
    {
        const auto signal = sineIn (48000.0, channels, { channel }, 1.0, 1000.0, -20.0);
        std::vector<const float*> p;
        for (const auto& s : signal)
            p.push_back (s.data());
        vantrel::session::CoreLoudnessMeter m;
        EXPECT_TRUE (m.prepare (48000.0, channels, 48000.0));
        EXPECT_TRUE (m.process (p.data(), channels, 48000));
        return vantrel::session::recentMean (m, 40);
    };
    for (const auto& c : cases)
    {
        const double reference = meanSquareOf (c.channels, 0);
        ASSERT_GT (reference, 0.0);
        EXPECT_NEAR (meanSquareOf (c.channels, c.channel) / reference, c.weight, 1e-12) << c.channels << " " << c.channel;
    }
}

// The loudness-trace analyser's gated loudness and its short-term values weigh alike.
TEST (Surround, TracesWeighTheirShortTermValuesToo)
{
    const auto t = analyseTraces (sineIn (48000.0, 6, { 4 }, 10.0, 1000.0, -20.0), 48000.0);
    ASSERT_NE (t, nullptr);
    ASSERT_EQ (t->summary.integratedLufs.valid, 1);
    EXPECT_NEAR (t->summary.integratedLufs.value, surroundAtMinus20, 0.05);
    ASSERT_EQ (t->summary.shortTermP50.valid, 1);
    EXPECT_NEAR (t->summary.shortTermP50.value, surroundAtMinus20, 0.11); // a 0.1 LU histogram bin
}
