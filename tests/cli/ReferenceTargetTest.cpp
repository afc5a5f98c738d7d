/*
 * Follows a reference track from measured file to master settings and report text. Measuring runs
 * on generated audio files and must give either a full target or an error message; the other tests
 * start from hand-built targets, so their numbers are exact. Those cover replacing the asked
 * target with the reference's loudness and ceiling, wording the readings, and subtracting the
 * reference from a finished master.
 */
#include "cli/ReferenceTarget.h"

#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace tamblet::cli;
using testsignals::TempFolder;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Derives the ceiling from the peak: -1.04 is kept as it is, 0.4 is over full scale and gives 0.0,
// and a missing peak gives 0.0 without counting as over.
ReferenceTarget referenceOf (double integrated, std::optional<double> truePeak, std::optional<double> lra, std::optional<double> plr)
{
    ReferenceTarget r;
    r.path = "ref.wav";
    r.integrated = integrated;
    r.truePeak = truePeak;
    r.lra = lra;
    r.plr = plr;
    r.loudness = integrated;
    r.peaksOver = truePeak.value_or (0.0) > 0.0;
    r.ceiling = r.peaksOver ? 0.0 : truePeak.value_or (0.0);
    return r;
}
} // namespace

TEST (ReferenceTarget, MeasuredFromTheFile)
{
    TempFolder folder;
    juce::WavAudioFormat wav;
    // A stereo 997 Hz sine in floating point: 0.5 s peaking at +0.4 dBFS, then 2.5 s at -10 dBFS,
    // so it peaks over full scale at a loudness the engine can master to (about -6.4 LUFS).
    testsignals::Channels hotSine = testsignals::sine (48000.0, 2, 3.0, 997.0, 0.4);
    // At 48000 Hz, sample 24000 is the 0.5 s mark. Lowering the rest by 10.4 dB takes it from +0.4
    // to -10 dBFS.
    for (auto& channel : hotSine)
        for (std::size_t i = 24000; i < channel.size(); ++i)
            channel[i] *= static_cast<float> (std::pow (10.0, -10.4 / 20.0));
    ASSERT_TRUE (testsignals::writeWithJuce (wav, folder.file ("hot.wav"), 48000.0, hotSine, 32));
    std::string error;
    const auto hot = measureReference (folder.file ("hot.wav"), error);
    ASSERT_TRUE (hot.has_value()) << error;
    EXPECT_EQ (hot->path, folder.file ("hot.wav"));
    ASSERT_TRUE (hot->integrated && hot->truePeak && hot->plr);
    EXPECT_NEAR (*hot->integrated, -6.4, 0.3);
    EXPECT_NEAR (*hot->truePeak, 0.4, 0.05);
    // Compared exactly, because the loudness to match must be the integrated reading itself, not a
    // rounded one.
    EXPECT_EQ (hot->loudness, *hot->integrated);
    EXPECT_TRUE (hot->peaksOver);
    EXPECT_EQ (hot->ceiling, 0.0);
    EXPECT_EQ (error, "");
}

TEST (ReferenceTarget, NothingToMatch)
{
    TempFolder folder;
    // The silent file lasts a full second, so only its silence can rule it out; the next one is
    // loud enough but lasts 0.3 s, under the 0.4 s that a loudness reading needs.
    testsignals::writePcmWav (folder.file ("silent.wav"), 48000, testsignals::Channels (2, std::vector<float> (48000, 0.0f)));
    testsignals::writePcmWav (folder.file ("short.wav"), 48000, testsignals::sine (48000.0, 2, 0.3, 997.0, -6.0));
    std::ofstream (folder.file ("notes.txt")) << "not audio";
    const std::string noLoudness = " has no loudness to match (silent, or shorter than 0.4 s)";
    // The two readable files share one message, while the text file and the missing file share the
    // other, which names the path twice: once for the reference and once for the failed read.
    for (const auto& [path, message] : std::vector<std::pair<std::string, std::string>> {
             { folder.file ("silent.wav"), "the reference " + folder.file ("silent.wav") + noLoudness },
             { folder.file ("short.wav"), "the reference " + folder.file ("short.wav") + noLoudness },
             { folder.file ("notes.txt"), "the reference " + folder.file ("notes.txt") + ": cannot read " + folder.file ("notes.txt") },
             { folder.file ("missing.wav"), "the reference " + folder.file ("missing.wav") + ": cannot read " + folder.file ("missing.wav") },
         })
    {
        std::string error;
        EXPECT_FALSE (measureReference (path, error).has_value()) << path;
        EXPECT_EQ (error, message);
    }
}

TEST (ReferenceTarget, AppliedAsTheOwnTargetOffItsGrids)
{
    MasterOptions asked;
    asked.files = { "a.wav", "b.wav" };
    asked.targets = { "spotify", "curve4Dense" };
    asked.lufs = -9.0;
    asked.format = 2;
    asked.workers = 3;
    asked.precise = true;
    // The two asked targets and the -9.0 LUFS must give way to the reference, while files, format,
    // workers and precise pass through. The values -16.23 and -1.04 must arrive unrounded, and
    // damage comes out on although it was not asked for.
    const MasterOptions made = applyReference (referenceOf (-16.23, -1.04, 5.0, 15.2), asked);
    EXPECT_EQ (made.targets, (std::vector<std::string> { "own" }));
    EXPECT_EQ (made.lufs, -16.23);
    EXPECT_EQ (made.tp, -1.04);
    EXPECT_TRUE (made.damage);
    EXPECT_EQ (made.files, asked.files);
    EXPECT_EQ (made.format, 2);
    EXPECT_EQ (made.workers, 3);
    EXPECT_TRUE (made.precise);
}

TEST (ReferenceTarget, Texts)
{
    struct Case
    {
        ReferenceTarget reference;
        std::string readings, ceiling;
    };
    // Readings round to one decimal with halves going up in size, so 6.25 prints as 6.3 and 14.96
    // as 15.0. A missing reading and one that is not a number print the same mark. The peak gets a
    // plus sign only in the ceiling text, and only when it is over 0.0.
    for (const Case& c : {
             Case { referenceOf (-16.0, 0.4, 6.25, 16.4), "-16.0 LUFS, true peak 0.4 dBTP, LRA 6.3 LU, PLR 16.4 dB",
                    "0.0 dBTP: the reference peaks at +0.4 dBTP, over 0.0" },
             Case { referenceOf (-16.0, -1.04, std::nullopt, 14.96), "-16.0 LUFS, true peak -1.0 dBTP, LRA \xe2\x80\x94, PLR 15.0 dB",
                    "-1.0 dBTP: the reference's true peak" },
             // A peak of exactly full scale is not over it.
             Case { referenceOf (-8.0, 0.0, notANumber, std::nullopt), "-8.0 LUFS, true peak 0.0 dBTP, LRA \xe2\x80\x94, PLR \xe2\x80\x94",
                    "0.0 dBTP: the reference's true peak" },
         })
    {
        EXPECT_EQ (readingsText (c.reference), c.readings);
        EXPECT_EQ (ceilingText (c.reference), c.ceiling);
    }
}

TEST (ReferenceTarget, DifferenceOfTheMaster)
{
    struct Case
    {
        ReferenceTarget reference;
        double lufs, peak;
        std::string text;
    };
    // In the second case -15.75 less -16.0 is 0.25, shown as +0.3, and the peak is compared with
    // the reference's real 0.4, not its 0.0 ceiling: -0.1 less 0.4 is -0.5. A reference without a
    // peak counts as 0.0, so a master at -1.0 shows -1.0.
    for (const Case& c : {
             Case { referenceOf (-16.0, -1.0, 5.0, 15.0), -16.04, -1.3, "+0.0 LU, true peak -0.3 dB (the master less the reference)" },
             Case { referenceOf (-16.0, 0.4, 5.0, 16.4), -15.75, -0.1, "+0.3 LU, true peak -0.5 dB (the master less the reference)" },
             Case { referenceOf (-16.0, std::nullopt, 5.0, 15.0), -16.0, -1.0, "+0.0 LU, true peak -1.0 dB (the master less the reference)" },
             Case { referenceOf (-16.0, -1.0, 5.0, 15.0), notANumber, notANumber, "\xe2\x80\x94 LU, true peak \xe2\x80\x94 dB (the master less the reference)" },
         })
    {
        tamblet::brimvale::MasterResult master;
        master.integratedLufs = c.lufs;
        master.truePeakDbtp = c.peak;
        EXPECT_EQ (differenceText (c.reference, master), c.text);
    }
}

TEST (ReferenceTarget, FixedNumbers)
{
    struct Case
    {
        double value;
        int decimals;
        bool sign;
        std::string text;
    };
    // Halves round away from zero: 0.25 gives 0.3, -0.25 gives -0.3 and 2.5 gives 3, where
    // rounding to even would give 0.2, -0.2 and 2. The sign is settled after rounding, so -0.04
    // loses its minus and shows as 0.0, or +0.0 when a sign is wanted.
    for (const Case& c : { Case { 0.25, 1, false, "0.3" }, Case { -0.25, 1, false, "-0.3" }, Case { -0.04, 1, true, "+0.0" },
                           Case { -0.04, 1, false, "0.0" }, Case { 0.0, 1, true, "+0.0" }, Case { -1.04, 1, true, "-1.0" },
                           Case { 2.5, 0, true, "+3" }, Case { -14.0, 2, false, "-14.00" } })
        EXPECT_EQ (fixedNumber (c.value, c.decimals, c.sign), c.text) << c.value;
}
