/*
 * Runs the reference matching tool on small generated audio files, with a scripted pool in place
 * of real mastering, so that measuring is real and no master is made. The script counts the pools
 * started and notes the targets asked for, which shows whether a refusal came before or after
 * mastering began. The fixture writes the signals and folds each tool result into one JSON object
 * for the tests to read. The arithmetic between a finished master and its reference is checked
 * apart from the tool, on results filled in by hand.
 */
#include "mcp/JsonLine.h"
#include "mcp/MatchReferenceTool.h"
#include "RecordingContext.h"
#include "ScriptedPool.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
// The whole text is compared, so the refusals for a missing path and for a missing or unusable
// reference must stay the same message.
const std::string missing = "give path (the absolute path of the audio file to master) or files (several), and reference "
                            "(the absolute path of the track to match), e.g. {\"path\": \"/Users/me/Music/mix.wav\", "
                            "\"reference\": \"/Users/me/Music/their-single.wav\"}";

// The order of the members matters: they are initialised as declared, and the tool is built from
// the script, so the script has to come first. GoogleTest makes a new fixture for each test, so
// the counts start afresh.
struct MatchReferenceCall : ::testing::Test
{
    testsignals::TempFolder folder;
    test::PoolScript script;
    MatchReferenceTool tool { test::scriptedPools (script) };
    test::RecordingContext context;

    // One second of a quiet stereo tone. It only has to be a readable source, as no test looks at
    // its loudness.
    std::string mix()
    {
        const std::string path = folder.file ("mix.wav");
        testsignals::writePcmWav (path, 48000, testsignals::sine (48000.0, 2, 1.0, 440.0, -20.0));
        return path;
    }

    /** Ten seconds of a tone near -17 LUFS with a 5 ms burst each second that peaks at `peakDb`, as float. */
    std::string reference (const std::string& name, double peakDb)
    {
        testsignals::Channels channels = testsignals::sine (48000.0, 2, 10.0, 1000.0, -17.0);
        // Decibels to amplitude: 0.4 dB gives about 1.047, which is over full scale, and -1.2 dB
        // gives about 0.871.
        const double loud = std::pow (10.0, peakDb / 20.0);
        // The first 240 of every 48000 samples are overwritten, which is 5 ms in each second. At
        // 1000 Hz a period is 48 samples, so the burst is five whole periods and sample 12 falls
        // exactly on the crest. The highest sample is therefore the asked peak itself.
        for (auto& channel : channels)
            for (std::size_t i = 0; i < channel.size(); ++i)
                if (i % 48000 < 240)
                    channel[i] = static_cast<float> (loud * std::sin (2.0 * testsignals::pi * 1000.0 * static_cast<double> (i) / 48000.0));
        const std::string path = folder.file (name);
        juce::WavAudioFormat wav;
        // 32 bits are float here, which keeps samples above 1.0. An integer format could not hold
        // the peak of +0.4 dB that the capping test needs.
        EXPECT_TRUE (testsignals::writeWithJuce (wav, path, 48000.0, channels, 32));
        return path;
    }

    // Text, error flag and structured answer go into one object, so a failed check can print all
    // of it with jsonLine.
    Json call (JsonMembers members)
    {
        const ToolResult result = tool.call (jsonObject (std::move (members)), context);
        return jsonObject ({ { "isError", result.isError }, { "text", result.text }, { "structured", result.structured } });
    }
};
} // namespace

TEST_F (MatchReferenceCall, RefusesBadArgumentsBeforeMeasuring)
{
    const std::string wav = mix();
    struct Case { JsonMembers arguments; std::string text; };
    // A reference that is absent, empty or not a string gets the general message, while a relative
    // path gets one of its own. The silent file is only named here and is written below, before
    // the first call.
    const Case cases[] = {
        { { { "path", wav } }, missing },
        { { { "path", wav }, { "reference", "" } }, missing },
        { { { "path", wav }, { "reference", 5 } }, missing },
        { { { "reference", wav } }, missing },
        { { { "path", wav }, { "reference", "their-single.wav" } },
          "reference: not an absolute path (this program cannot know which folder you mean)" },
        { { { "path", wav }, { "reference", wav }, { "bits", 20 } }, "bits: 16, 24 or 32" },
        { { { "path", wav }, { "reference", folder.file ("silent.wav") } },
          "the reference " + folder.file ("silent.wav") + " has no loudness to match (silent, or shorter than 0.4 s)" },
    };
    // Two seconds are well over the 0.4 s that the message speaks of, so this file is refused for
    // its silence and not for its length.
    testsignals::writePcmWav (folder.file ("silent.wav"), 48000, testsignals::Channels (2, std::vector<float> (48000 * 2, 0.0f)));
    for (const Case& c : cases)
    {
        const Json answer = call (c.arguments);
        EXPECT_TRUE (answer["isError"].asBool()) << jsonLine (answer);
        EXPECT_EQ (answer["text"].asString(), c.text);
        // A refusal carries text alone: the structured part is void, not an object with empty
        // fields.
        EXPECT_TRUE (answer["structured"].isVoid()) << jsonLine (answer);
    }
    EXPECT_EQ (script.pools, 0);
}

// A reference refused as a source would be, or beyond the levels the engine masters to, is an
// error before any master.
TEST_F (MatchReferenceCall, AReferenceTheEngineCannotMatchIsRefusedBeforeMastering)
{
    // The NaN goes into one sample of the second channel, so the check has to look at every
    // channel and cannot stop at the first.
    const auto sineTimes = [] (double gain, bool withNaN)
    {
        testsignals::Channels channels = testsignals::sine (48000.0, 2, 3.0, 440.0, -12.0);
        for (auto& channel : channels)
            for (float& sample : channel)
                sample = static_cast<float> (sample * gain);
        if (withNaN)
            channels[1][1000] = std::nanf ("");
        return channels;
    };
    testsignals::writeFloatWav (folder.file ("nan.wav"), 48000, sineTimes (1.0, true));
    // A gain of 1e29 is 20 * 29 = 580 dB, and on a tone peaking at -12 dB that makes the +568.0
    // dBTP of the message. The samples remain finite as float, so this file is refused for its
    // level and not as the NaN one is.
    testsignals::writeFloatWav (folder.file ("hot.wav"), 48000, sineTimes (1e29, false));
    const std::string reach = ", and a master is made from -40 to 0 LUFS with a true-peak ceiling from -20 to 0 dBTP";
    const struct
    {
        std::string reference;
        std::string text;
    } cases[] = {
        { folder.file ("nan.wav"), "the reference " + folder.file ("nan.wav") + ": Audio: not a number — only a finite value is taken." },
        { folder.file ("hot.wav"),
          "the reference " + folder.file ("hot.wav") + " cannot be matched: it measures +567.3 LUFS, true peak +568.0 dBTP" + reach },
    };
    const std::string wav = mix();
    for (const auto& c : cases)
    {
        const Json answer = call ({ { "path", wav }, { "reference", c.reference } });
        EXPECT_TRUE (answer["isError"].asBool()) << jsonLine (answer);
        EXPECT_EQ (answer["text"].asString(), c.text);
        EXPECT_TRUE (answer["structured"].isVoid()) << jsonLine (answer);
    }
    EXPECT_EQ (script.pools, 0);
}

TEST_F (MatchReferenceCall, ACeilingOverFullScaleIsCappedAtZero)
{
    struct Case { double peakDb; double ceiling; bool capped; std::string words; };
    // A peak of +0.4 is over full scale, so the ceiling stops at 0.0 and the words give the
    // reason. A peak of -1.2 is taken as it is.
    const Case cases[] = {
        { 0.4, 0.0, true, "0.0 dBTP: the reference peaks at +0.4 dBTP, over 0.0" },
        { -1.2, -1.2, false, "-1.2 dBTP: the reference's true peak" },
    };
    const std::string wav = mix();
    for (const Case& c : cases)
    {
        // The context is shared by both rounds, and the check for exactly two reports below counts
        // one call only.
        context.reports.clear();
        const std::string path = reference ("reference.wav", c.peakDb);
        const Json answer = call ({ { "path", wav }, { "reference", path } });
        const Json& matched = answer["structured"];
        // The ceiling is measured from the file and not copied from the case, hence the tolerance
        // of 0.05 dB.
        EXPECT_NEAR (matched["ceiling_dbtp"].asDouble(), c.ceiling, 0.05);
        EXPECT_EQ (matched["ceiling_capped"].asBool(), c.capped);
        EXPECT_EQ (matched["ceiling"].asString(), c.words);
        EXPECT_EQ (matched["reference"]["file"].asString(), path);
        EXPECT_NEAR (matched["reference"]["true_peak_dbtp"].asDouble(), c.peakDb, 0.05);
        // The target has to be the very value measured on the reference, so this is compared
        // exactly.
        EXPECT_EQ (matched["target_lufs"], matched["reference"]["integrated_lufs"]);

        // The scripted pool makes no master: every one failed, with no difference to tell.
        EXPECT_TRUE (answer["isError"].asBool());
        ASSERT_EQ (matched["masters"].size(), 1u);
        const Json& master = matched["masters"][std::size_t { 0 }];
        EXPECT_EQ (master["target"].asString(), "own");
        EXPECT_TRUE (master["file"].isNull());
        // The key must be there and hold null. Asking for the key first tells this apart from an
        // object that has no "difference".
        EXPECT_TRUE (master.has ("difference") && master["difference"].isNull());
        EXPECT_EQ (answer["text"].asString().rfind ("Reference " + path + "\n", 0), 0u) << answer["text"].asString();

        ASSERT_EQ (context.reports.size(), 2u);
        EXPECT_EQ (context.reports[0].message, "Measuring the reference");
        EXPECT_EQ (context.reports[1].message, "Mastering to the reference's loudness");
        // Both rounds write to the same name, so the file is taken away before the next one is
        // made.
        std::filesystem::remove (path);
    }
    // One entry for each round: a matched master is asked for as the target "own".
    EXPECT_EQ (script.targets, (std::vector<std::string> { "own", "own" }));
}

TEST_F (MatchReferenceCall, ACancelWhileMeasuringStartsNoBatch)
{
    // The flag is set before the call and both files are valid, so the cancel is the only reason
    // left to stop. The answer is then an error that says just that, and no pool is started.
    context.isCancelled = true;
    const Json answer = call ({ { "path", mix() }, { "reference", reference ("reference.wav", -3.0) } });
    EXPECT_TRUE (answer["isError"].asBool());
    EXPECT_EQ (answer["text"].asString(), "cancelled");
    EXPECT_EQ (script.pools, 0);
}

TEST (MatchReferenceTool, PublishesItsSchemasAndHints)
{
    // This tool is built without the script, as only its descriptions are read and nothing is
    // mastered.
    MatchReferenceTool tool;
    EXPECT_EQ (tool.name(), "match_reference");
    EXPECT_EQ (jsonLine (tool.annotations()), R"({"title":"Master to a reference","readOnlyHint":false,"destructiveHint":false,)"
                                              R"("idempotentHint":false,"openWorldHint":false})");
    const Json schema = tool.inputSchema();
    std::string keys;
    for (const auto& [name, property] : schema["properties"].members())
        keys += name + " ";
    EXPECT_EQ (keys, "path files reference out_dir format bits force ");
    const Json master = tool.outputSchema()["properties"]["masters"]["items"];
    EXPECT_EQ (master["properties"].members().back().first, "difference");
    // No key of "difference" is required, because a value that cannot be read is left out of it,
    // as the test below shows.
    EXPECT_FALSE (master["properties"]["difference"].has ("required"));
}

TEST (MatchedJson, EachWrittenMasterHasItsPlainDifference)
{
    cli::ReferenceTarget reference;
    reference.path = "/music/their-single.wav";
    // The measured values and the levels to master to are separate fields. They are equal here
    // because a peak of -0.2 needs no capping.
    reference.integrated = -9.1;
    reference.truePeak = -0.2;
    reference.lra = 5.3;
    reference.plr = 8.9;
    reference.loudness = -9.1;
    reference.ceiling = -0.2;

    cli::BatchResult written;
    written.source = "/music/mix.wav";
    written.target = "own";
    written.name = "Own";
    written.file = "/music/mix (Own).wav";
    brimvale::MasterResult master;
    master.integratedLufs = -8.9;
    master.truePeakDbtp = -0.5;
    written.master = master;
    // A copy of the written master in which only the loudness is unreadable, so the true peak can
    // still be compared.
    cli::BatchResult unreadable = written;
    unreadable.master->integratedLufs = std::numeric_limits<double>::quiet_NaN();
    // No master is set, so there is nothing to subtract and the whole difference must be null.
    cli::BatchResult failed;
    failed.source = "/music/b.wav";
    failed.target = "own";
    failed.failure = "cancelled";

    const Json matched = matchedJson (reference, { written, unreadable, failed });
    EXPECT_EQ (jsonLine (matched["reference"]),
               R"({"file":"/music/their-single.wav","integrated_lufs":-9.1,"true_peak_dbtp":-0.2,"lra_lu":5.3,"plr_db":8.9,)"
               R"("readings":"-9.1 LUFS, true peak -0.2 dBTP, LRA 5.3 LU, PLR 8.9 dB"})");
    EXPECT_EQ (matched["ceiling"].asString(), "-0.2 dBTP: the reference's true peak");
    const Json& masters = matched["masters"];
    ASSERT_EQ (masters.size(), 3u);
    const Json& difference = masters[std::size_t { 0 }]["difference"];
    // The master less the reference: -8.9 - (-9.1) = 0.2 LU and -0.5 - (-0.2) = -0.3 dB. The tiny
    // tolerance is there because these decimals are not exact in binary.
    EXPECT_NEAR (difference["lufs"].asDouble(), 0.2, 1e-12);
    EXPECT_NEAR (difference["true_peak_db"].asDouble(), -0.3, 1e-12);
    EXPECT_EQ (difference["words"].asString(), "+0.2 LU, true peak -0.3 dB (the master less the reference)");
    // The unreadable loudness drops its key from the difference instead of giving null, and the
    // true peak beside it stays.
    EXPECT_FALSE (masters[std::size_t { 1 }]["difference"].has ("lufs"));
    EXPECT_TRUE (masters[std::size_t { 1 }]["difference"].has ("true_peak_db"));
    EXPECT_TRUE (masters[std::size_t { 2 }]["difference"].isNull());
    // The key comes last for a failed master too, in agreement with the order of the output
    // schema.
    EXPECT_EQ (masters[std::size_t { 2 }].members().back().first, "difference");
}
