/*
 * Checks the search for problems in a mix at three levels: on audio in memory, on a file, and
 * through the check command with its printed lines and exit code. The audio is a synthesised sine
 * tone, which the tests shorten, spoil or give a wrong rate as they need. In these tests a refusal
 * or a cancel comes back as text in the result, together with an empty list of findings. The
 * cancel flag is an atomic that belongs to the caller, who may set it while the check runs.
 */
#include "cli/App.h"
#include "cli/CheckCommand.h"
#include "cli/MixCheck.h"
#include "core/jobs/MasterJob.h"
#include "RunResult.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace tamblet;
using namespace tamblet::cli::check;

namespace
{
brimvale::SourceAudio tone (double seconds, int channels = 2, double rate = 48000.0)
{
    brimvale::SourceAudio audio;
    audio.channels = testsignals::sine (rate, channels, seconds, 1000.0, -12.0);
    audio.sampleRate = rate;
    audio.bits = 24;
    audio.name = "tone.wav";
    return audio;
}
} // namespace

TEST (MixCheck, SeventeenFindingsInKindOrderWithGrowingProgress)
{
    const std::atomic<bool> cancel { false };
    std::vector<double> seen;
    const MixCheckResult result = runMixCheck (tone (5.0), cancel, [&] (double p) { seen.push_back (p); });
    EXPECT_EQ (result.failure, "");
    // An assert, because the loop uses the same index for the table of names. Entry k holds kind
    // k, which is what allows a finding to be looked up by casting its FindingKind to an index, as
    // a later test does.
    ASSERT_EQ (result.findings.size(), vantrel::session::findingKindCount);
    for (std::size_t k = 0; k < result.findings.size(); ++k)
        EXPECT_EQ (result.findings[k].kind, vantrel::session::findingKindNames[k]);
    ASSERT_FALSE (seen.empty());
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    // is_sorted accepts equal neighbours, so this check is needed for strict growth: 0.2 followed
    // by 0.2 passes the line above and fails here.
    EXPECT_EQ (std::adjacent_find (seen.begin(), seen.end()), seen.end()) << "reported only when it grows";
    EXPECT_GT (seen.front(), 0.0);
    EXPECT_EQ (seen.back(), 1.0);
}

TEST (MixCheck, RefusalsAndCancels)
{
    // This one has a valid rate but no channels, so the refusal can be about the channel count
    // alone.
    brimvale::SourceAudio empty;
    empty.sampleRate = 48000.0;
    brimvale::SourceAudio noRate = tone (1.0);
    noRate.sampleRate = 0.0;
    brimvale::SourceAudio nanRate = tone (1.0);
    // NaN compares false with every number, so a plain test for a rate below the lowest would let
    // it pass. It must be refused in the same words as a rate of zero.
    nanRate.sampleRate = std::nan ("");

    brimvale::SourceAudio notANumber = tone (1.0);
    // One bad sample among the 48000 of one channel is enough to refuse the whole source.
    notANumber.channels[0][100] = std::nanf ("");

    // The session's own reason, in the words a master of the same audio gives.
    const struct
    {
        const brimvale::SourceAudio* audio;
        const char* failure;
    } cases[] = {
        { &empty, "The engine takes audio in one or two channels; this file has another number of them." },
        { &noRate, "The file's sample rate is below the lowest the engine works at." },
        { &nanRate, "The file's sample rate is below the lowest the engine works at." },
        { &notANumber, "Audio: not a number — only a finite value is taken." },
    };
    const std::atomic<bool> never { false };
    for (const auto& c : cases)
    {
        const MixCheckResult refused = runMixCheck (*c.audio, never, {});
        EXPECT_EQ (refused.failure, c.failure);
        EXPECT_TRUE (refused.findings.empty());
    }

    const std::atomic<bool> set { true };
    const MixCheckResult cancelled = runMixCheck (tone (1.0), set, {});
    EXPECT_EQ (cancelled.failure, "cancelled");
    EXPECT_TRUE (cancelled.findings.empty());

    // Set by another thread while the session runs: seen before the next batch.
    std::atomic<bool> later { false };
    // The flag is set inside the second report. Exactly two reports are expected, so no progress
    // may follow a cancel, not even the final 1.0.
    int reports = 0;
    const MixCheckResult stopped = runMixCheck (tone (5.0), later, [&] (double) {
        if (++reports == 2)
            later.store (true);
    });
    EXPECT_EQ (stopped.failure, "cancelled");
    EXPECT_TRUE (stopped.findings.empty());
    EXPECT_EQ (reports, 2);
}

TEST (CheckFile, ReadsMeasuresAndChecksAFile)
{
    testsignals::TempFolder folder;
    juce::WavAudioFormat wav;
    const auto path = folder.file ("tone.wav");
    ASSERT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, testsignals::sine (48000.0, 2, 5.0, 1000.0, -12.0), 24));

    const std::atomic<bool> never { false };
    std::vector<double> seen;
    const CheckedMix mix = checkFile (path, never, [&] (double p) { seen.push_back (p); });
    EXPECT_EQ (mix.file, path);
    EXPECT_EQ (mix.failure, "");
    EXPECT_EQ (mix.engineFailure, "");
    ASSERT_TRUE (mix.loudness.has_value());
    EXPECT_NEAR (*mix.loudness->truePeakDbtp, -12.0, 0.1);
    EXPECT_EQ (mix.findings.size(), vantrel::session::findingKindCount);
    ASSERT_GE (seen.size(), 2u);
    // The first report of checkFile is exactly 0.1, where runMixCheck just has to start above 0.
    // Equal neighbours are not ruled out here.
    EXPECT_EQ (seen.front(), 0.1);
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_EQ (seen.back(), 1.0);

    const std::atomic<bool> set { true };
    const CheckedMix cancelled = checkFile (path, set, {});
    EXPECT_EQ (cancelled.failure, "cancelled");
    // The file itself is readable, yet a cancelled check hands back neither loudness nor findings,
    // so no partial result can be taken for a full one.
    EXPECT_FALSE (cancelled.loudness.has_value());
    EXPECT_TRUE (cancelled.findings.empty());

    const CheckedMix missing = checkFile (folder.file ("gone.wav"), never, {});
    EXPECT_EQ (missing.failure, "cannot read " + folder.file ("gone.wav"));
    EXPECT_FALSE (missing.loudness.has_value());
    EXPECT_TRUE (missing.findings.empty());
}

TEST (CheckCommand, APathIsWrittenOnOneLineWhateverItHolds)
{
    tamblet::cli::App app ("brimvale-cli", "1.0.0");
    app.add (std::make_unique<CheckCommand>());
    // The path holds a real line break. It is printed four times, twice on each stream, and in
    // each place the break must appear as a backslash and an n.
    const auto run = clitests::runApp (app, { "check", "new\nline.wav" });
    EXPECT_EQ (run.code, 1);
    EXPECT_EQ (run.out, "new\\nline.wav\n  Failed          cannot read new\\nline.wav\n");
    EXPECT_EQ (run.err, "brimvale-cli check: new\\nline.wav: cannot read new\\nline.wav\n");
}

TEST (MixCheck, ASourceTooShortForTheLoudnessGetsItsFindings)
{
    const std::atomic<bool> never { false };
    // At 48 kHz these are 4800 samples and a single sample. Too little audio for a loudness is not
    // a failure: the complete list of findings still comes back.
    for (const double seconds : { 0.1, 1.0 / 48000.0 })
    {
        const MixCheckResult result = runMixCheck (tone (seconds), never, {});
        EXPECT_EQ (result.failure, "") << seconds;
        ASSERT_EQ (result.findings.size(), vantrel::session::findingKindCount);
        const CheckedFinding& tooShort = result.findings[static_cast<std::size_t> (vantrel::session::FindingKind::tooShort)];
        EXPECT_EQ (tooShort.state, vantrel::session::FindingState::found) << seconds;
        EXPECT_NE (tooShort.words.find ("The recording is short"), std::string::npos) << tooShort.words;
        const CheckedFinding& tooQuiet = result.findings[static_cast<std::size_t> (vantrel::session::FindingKind::tooQuiet)];
        // notGraded keeps a question that could not be answered apart from one answered with no,
        // and the words give the reason.
        EXPECT_EQ (tooQuiet.state, vantrel::session::FindingState::notGraded);
        EXPECT_EQ (tooQuiet.words, "Too quiet: not measured — the recording is too short.");
    }
}

// The check loads its source as a master job does: a channel shorter than the first bounds the
// frames the session reads, where it once read past that channel's end.
TEST (MixCheck, AShorterChannelBoundsTheFramesTheSessionReads)
{
    const std::atomic<bool> never { false };
    brimvale::SourceAudio audio = tone (2.0);
    // Two seconds are 96000 frames. Halving the second channel leaves 48000, and that is the count
    // the request must carry, although the first channel is still twice as long.
    audio.channels[1].resize (audio.channels[1].size() / 2);
    const std::vector<const float*> pointers = brimvale::channelPointers (audio);
    const vantrel::session::SessionRequest load = brimvale::loadSourceRequest (audio, pointers, 7);
    EXPECT_EQ (load.tag, 7u);
    EXPECT_EQ (load.load.frames, audio.channels[1].size());
    // The request points at the caller's array and does not copy it, so both pointers and audio
    // must stay alive for as long as the request is used.
    EXPECT_EQ (load.load.channelData, pointers.data());
    EXPECT_EQ (load.load.sampleRate, 48000u);
    const MixCheckResult result = runMixCheck (audio, never, {});
    EXPECT_EQ (result.failure, "");
    EXPECT_EQ (result.findings.size(), vantrel::session::findingKindCount);
}
