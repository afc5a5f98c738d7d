/*
 * Exercises the mastering tool with a scripted pool in place of the real one, so jobs end in a
 * scripted failure or a cancel and no master is written. Arguments become options, the options
 * become one job per file and target, and each job gives one object in the structured masters
 * array and a passage in the text. The tests tell apart three stages: bad arguments, which give no
 * masters; problems found before a job reaches the pool; and failures inside the pool. The script
 * records what reached the pool, and the folder's file count shows that nothing was left behind.
 */
#include "mcp/JsonLine.h"
#include "mcp/MasterAudioTool.h"
#include "mcp/ToolPaths.h"
#include "RecordingContext.h"
#include "ScriptedPool.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
// One text answers several faults: no path or files, no targets, an empty list, and targets given
// as a bare string.
const std::string missing = "give path (an absolute path of an audio file) or files (several), and targets (names from "
                            "master_targets), e.g. {\"path\": \"/Users/me/Music/song.wav\", \"targets\": [\"spotify\", \"dense\"]}";
const std::string notAbsolute = ": not an absolute path (this program cannot know which folder you mean)";

// The script is declared before the tool because the pools are made from it. Tests set its fields
// before a call to steer the jobs and read its counters afterwards.
struct MasterAudioCall : ::testing::Test
{
    testsignals::TempFolder folder;
    test::PoolScript script;
    MasterAudioTool tool { test::scriptedPools (script) };
    test::RecordingContext context;

    // Writes one second of stereo sine, a source that is neither silent nor damaged, and returns
    // its absolute path.
    std::string song (const std::string& name)
    {
        const std::string path = folder.file (name);
        testsignals::writePcmWav (path, 48000, testsignals::sine (48000.0, 2, 1.0, 440.0, -20.0));
        return path;
    }

    // Counts the direct entries of the folder. After a call the count must equal the number of
    // sources written, or a master or a leftover file was created.
    std::size_t filesInFolder() const
    {
        return static_cast<std::size_t> (std::distance (std::filesystem::directory_iterator (folder.path), {}));
    }
};

// An empty list still sends the targets key with an empty array, which differs from leaving the
// key out; the refusals below cover both.
Json withTargets (JsonMembers members, std::vector<Json> targets = { "spotify" })
{
    members.emplace_back ("targets", Json::array (std::move (targets)));
    return jsonObject (std::move (members));
}
} // namespace

TEST_F (MasterAudioCall, RefusesBadArgumentsAndMastersNothing)
{
    const std::string wav = song ("song.wav");
    struct Case { Json arguments; std::string text; };
    // Each row is meant to hold one fault, and the source file exists, so the text comes from the
    // argument under test. Some values are refused for their company: 32 bits goes with WAV but
    // not flac, and lufs -14 is in range but needs the target own. -13.3 is in range too but is no
    // multiple of 0.5.
    const Case cases[] = {
        { jsonObject ({ { "targets", Json::array ({ "spotify" }) } }), missing },
        { jsonObject ({ { "path", wav } }), missing },
        { withTargets ({ { "path", wav } }, {}), missing },
        { jsonObject ({ { "path", wav }, { "targets", "spotify" } }), missing },
        { withTargets ({ { "path", wav }, { "files", Json::array ({ wav }) } }), "path or files, not both: files takes the one file too" },
        { withTargets ({ { "path", "song.wav" } }), "path" + notAbsolute },
        { withTargets ({ { "files", Json::array ({ wav, "b.wav" }) } }), "files: b.wav" + notAbsolute },
        { withTargets ({ { "files", Json::array ({ wav, 7 }) } }), "files: a value that is no path" + notAbsolute },
        { withTargets ({ { "path", wav }, { "format", "WAV" } }), "format: wav, aiff or flac" },
        { withTargets ({ { "path", wav }, { "bits", 20 } }), "bits: 16, 24 or 32" },
        { withTargets ({ { "path", wav }, { "bits", 32 }, { "format", "flac" } }), "bits: 32 is float, WAV only" },
        { withTargets ({ { "path", wav } }, { "spotify", 3 }), "targets: names, as strings" },
        { withTargets ({ { "path", wav } }, { "", "," }), "no target named" },
        { withTargets ({ { "path", wav } }, { "xyz" }), "no mastering target is named \"xyz\"; master_targets lists them" },
        { withTargets ({ { "path", wav }, { "lufs", "loud" } }), "lufs: a number" },
        { withTargets ({ { "path", wav }, { "tp", true } }, { "own" }), "tp: a number" },
        { withTargets ({ { "path", wav }, { "lufs", -14 } }),
          "lufs goes with the target own only: Spotify has its own loudness and ceiling" },
        { withTargets ({ { "path", wav }, { "lufs", -13.3 } }, { "own" }),
          "lufs -13.3: Own's loudness is -20 to -6 LUFS in steps of 0.5" },
        { withTargets ({ { "path", wav }, { "precise", 1 } }), "precise: true or false" },
        { withTargets ({ { "path", wav }, { "saturation", "tape" } }), "saturation: neutral or warm" },
        { withTargets ({ { "path", wav }, { "out_dir", "masters" } }), "out_dir: an absolute path of a folder" },
        { withTargets ({ { "path", wav }, { "force", "yes" } }), "force: true or false" },
    };
    for (const Case& c : cases)
    {
        const ToolResult result = tool.call (c.arguments, context);
        EXPECT_TRUE (result.isError) << jsonLine (c.arguments);
        EXPECT_EQ (result.text, c.text) << jsonLine (c.arguments);
        // Refused arguments give no masters array at all, unlike failed jobs, which are listed one
        // by one.
        EXPECT_TRUE (result.structured.isVoid()) << jsonLine (c.arguments);
    }
    // No pool is even made, no progress is reported, and the folder holds just the source.
    EXPECT_EQ (script.pools, 0);
    EXPECT_TRUE (context.reports.empty());
    EXPECT_EQ (filesInFolder(), 1u);
}

TEST (MasterAudioOptions, ReadsWhatTheCallAsksFor)
{
    std::string error;
    const auto home = *toolPath ("~");
    // Names are split at commas, matched without regard to case and kept once, in order of first
    // mention: the three strings name spotify and dense twice each and leave two targets. dense
    // becomes the name the pool uses, curve4Dense. A null out_dir counts as absent, and 24.0 is
    // accepted as a whole number.
    auto options = masterAudioOptions (withTargets ({ { "path", "~/x.wav" }, { "bits", 24.0 }, { "out_dir", nullptr } },
                                                    { "spotify,dense", "dense", "SPOTIFY" }),
                                       error);
    ASSERT_TRUE (options.has_value()) << error;
    EXPECT_EQ (options->files, std::vector<std::string> { home + "/x.wav" });
    EXPECT_EQ (options->targets, (std::vector<std::string> { "spotify", "curve4Dense" }));
    EXPECT_EQ (options->bits, 24);
    EXPECT_EQ (options->out, "");
    EXPECT_FALSE (options->damage || options->precise || options->warm || options->force);
    EXPECT_EQ (options->workers, 0);

    // by-ear stands for three targets. Damage comes out true although this call does not give it,
    // whereas the first call, with neither by-ear nor precise, leaves it false.
    options = masterAudioOptions (withTargets ({ { "path", "/x.wav" }, { "precise", true }, { "saturation", "warm" } }, { "by-ear" }),
                                  error);
    ASSERT_TRUE (options.has_value()) << error;
    EXPECT_EQ (options->targets, (std::vector<std::string> { "curve4Clean", "curve4Dense", "curve4Extreme" }));
    EXPECT_TRUE (options->precise && options->damage && options->warm);

    // Both numbers are allowed with the target own, and the integer -16 is read as the double
    // -16.0.
    options = masterAudioOptions (withTargets ({ { "path", "/x.wav" }, { "lufs", -16 }, { "tp", -0.5 }, { "damage", true } }, { "own" }),
                                  error);
    ASSERT_TRUE (options.has_value()) << error;
    EXPECT_EQ (options->lufs, -16.0);
    EXPECT_EQ (options->tp, -0.5);
    EXPECT_TRUE (options->damage);
}

TEST_F (MasterAudioCall, MastersEveryFileForEveryTargetInOrder)
{
    const std::string a = song ("a.wav");
    const std::string b = song ("b.wav");
    // Two files and three targets make six jobs. All the targets of a.wav come before those of
    // b.wav, so index 3 is b.wav for spotify.
    const ToolResult result = tool.call (withTargets ({ { "files", Json::array ({ a, b }) } }, { "spotify", "dense", "cd" }), context);

    ASSERT_FALSE (context.reports.empty());
    EXPECT_EQ (context.reports[0].done, 0);
    // Progress runs on a scale of 1000, not by the number of jobs.
    EXPECT_EQ (context.reports[0].total, 1000);
    EXPECT_EQ (context.reports[0].message, "Making 6 master(s)");
    EXPECT_EQ (script.targets, (std::vector<std::string> { "spotify", "curve4Dense", "cd", "spotify", "curve4Dense", "cd" }));

    // Every job failed: the call is an error, with every master object.
    EXPECT_TRUE (result.isError);
    const Json& masters = result.structured["masters"];
    ASSERT_EQ (masters.size(), 6u);
    const char* sources[] = { "a.wav", "a.wav", "a.wav", "b.wav", "b.wav", "b.wav" };
    // Results name the target as the caller does, dense, while the script above saw curve4Dense.
    const char* targets[] = { "spotify", "dense", "cd", "spotify", "dense", "cd" };
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (masters[i]["source"].asString(), folder.file (sources[i]));
        EXPECT_EQ (masters[i]["target"].asString(), targets[i]);
        EXPECT_TRUE (masters[i]["file"].isNull());
        EXPECT_EQ (masters[i]["problem"].asString(), "the engine gave up");
    }
    EXPECT_NE (result.text.find (folder.file ("b.wav") + " -> CD"), std::string::npos) << result.text;
    // Only the two sources remain.
    EXPECT_EQ (filesInFolder(), 2u);
}

TEST_F (MasterAudioCall, SaysThatASourceHoldingLessThanItsHeaderPromisesIsDamaged)
{
    // The header promises 1 s; the file holds half of it, its samples being its last chunk.
    const std::string cut = song ("cut.wav");
    // A frame is 4 bytes, two channels of 16 bits, so this drops 24000 frames, or 0.5 s at 48 kHz.
    // The header is untouched and still promises 1.0 s.
    std::filesystem::resize_file (cut, std::filesystem::file_size (cut) - 24000 * 4);
    const std::string whole = song ("whole.wav");
    const ToolResult result = tool.call (withTargets ({ { "files", Json::array ({ cut, whole }) } }), context);

    const std::string text = "the source is damaged: 0.5 s read of the 1.0 s its header promises";
    const Json& masters = result.structured["masters"];
    ASSERT_EQ (masters.size(), 2u) << result.text;
    EXPECT_EQ (masters[std::size_t { 0 }]["sourceDamaged"].asString(), text) << jsonLine (masters);
    // For a whole source the key is left out, not set to null.
    EXPECT_FALSE (masters[std::size_t { 1 }].has ("sourceDamaged")) << jsonLine (masters);
    // In the text the notice stands directly under the heading of the job it concerns.
    EXPECT_NE (result.text.find (cut + " -> Spotify\n  Source      " + text + "\n"), std::string::npos) << result.text;
}

TEST_F (MasterAudioCall, ARefusedClippingSourceIsToldHowToForceIt)
{
    script.reason = brimvale::FailReason::clippedRefused;
    const ToolResult result = tool.call (withTargets ({ { "path", song ("loud.wav") } }, { "dense" }), context);
    EXPECT_TRUE (result.isError);
    const Json& master = result.structured["masters"][std::size_t { 0 }];
    EXPECT_TRUE (master["file"].isNull());
    EXPECT_EQ (master["problem"].asString(), "the source clips; louder would make its clipped peaks louder");
    // The advice about force appears in the text only; the structured problem above ends before
    // it.
    const std::string end = "\nthe source clips; louder would make its clipped peaks louder: force true masters it anyway\n";
    // Without this guard a shorter text would make the subtraction below wrap round, and substr
    // would throw.
    ASSERT_GE (result.text.size(), end.size());
    EXPECT_EQ (result.text.substr (result.text.size() - end.size()), end) << result.text;
}

TEST_F (MasterAudioCall, ACancelStopsEveryJobAndWritesNothing)
{
    script.hold = true;
    context.cancelFromQuestion = 1;
    // One string names both targets, so there are two jobs and both must be cancelled.
    const ToolResult result = tool.call (withTargets ({ { "path", song ("song.wav") } }, { "spotify,dense" }), context);
    EXPECT_TRUE (result.isError);
    EXPECT_EQ (script.cancels, 2);
    const Json& masters = result.structured["masters"];
    ASSERT_EQ (masters.size(), 2u);
    for (const Json& master : masters.items())
    {
        // A cancelled job still has its object, with a null file and the problem "cancelled".
        EXPECT_TRUE (master["file"].isNull());
        EXPECT_EQ (master["problem"].asString(), "cancelled");
    }
    EXPECT_EQ (filesInFolder(), 1u);
}

TEST_F (MasterAudioCall, ACancelBeforeTheCallIsForgotten)
{
    // A cancel given while no call is running must not stop the next one: the job runs to its
    // scripted failure and no cancel reaches the pool.
    tool.cancel();
    const ToolResult result = tool.call (withTargets ({ { "path", song ("song.wav") } }), context);
    EXPECT_EQ (result.structured["masters"][std::size_t { 0 }]["problem"].asString(), "the engine gave up");
    EXPECT_EQ (script.cancels, 0);
}

TEST (MasterAudioTool, PublishesItsSchemasAndHints)
{
    // Built without scripted pools, as only its descriptions are read here and no call is made.
    MasterAudioTool tool;
    EXPECT_EQ (tool.name(), "master_audio");
    EXPECT_EQ (jsonLine (tool.annotations()), R"({"title":"Master audio","readOnlyHint":false,"destructiveHint":false,)"
                                              R"("idempotentHint":false,"openWorldHint":false})");
    // Kept in a named variable so that the members stay alive while the loop walks them.
    const Json schema = tool.inputSchema();
    std::string keys;
    for (const auto& [name, property] : schema["properties"].members())
        keys += name + " ";
    // The joined names check the order of the properties as well as their presence.
    EXPECT_EQ (keys, "path files targets lufs tp out_dir damage precise saturation format bits force ");
    EXPECT_EQ (tool.inputSchema()["properties"]["lufs"]["description"].asString(),
               "Own's loudness, LUFS: -20 to -6 LUFS in steps of 0.5; only with the target own; -14 when absent");
    EXPECT_EQ (tool.inputSchema()["properties"]["tp"]["description"].asString(),
               "Own's true-peak ceiling, dBTP: -3, -2, -1.5, -1, -0.5, -0.3 or -0.1 dBTP; only with the target own; -1 when absent");
    // Neither path nor files is required by the schema, because a call gives one or the other; the
    // tool checks that itself.
    EXPECT_EQ (jsonLine (tool.inputSchema()["required"]), R"(["targets"])");
}

// What cannot be mastered or written is said before any job reaches the pool: a silent source, a
// master's name longer than its folder takes, a masters folder that cannot be made.
TEST_F (MasterAudioCall, SaysUpFrontWhatCannotBeMasteredOrWritten)
{
    const std::string silent = folder.file ("silent.wav");
    testsignals::writePcmWav (silent, 48000, testsignals::Channels (2, std::vector<float> (48000, 0.0f)));
    // The source's name has 249 characters and fits the usual limit of 255 bytes, but "
    // (Spotify).wav" adds 14 to the 245 letters, making 259 for the master.
    const std::string longName = song (std::string (245, 'n') + ".wav");
    // A plain file takes this name, so a folder beneath it cannot be created.
    std::ofstream (folder.file ("blocked")) << "a file where the folder would go";
    const struct
    {
        Json call;
        std::string problem;
    } cases[] = {
        { withTargets ({ { "path", silent } }), "nothing to master in " + silent + ": it is silent" },
        { withTargets ({ { "path", longName } }),
          "cannot write " + folder.file (std::string (245, 'n') + " (Spotify).wav") + ": File name too long" },
        { withTargets ({ { "path", song ("song.wav") }, { "out_dir", folder.file ("blocked/masters") } }),
          "cannot make the folder " + folder.file ("blocked/masters") + ": Not a directory" },
    };
    for (const auto& c : cases)
    {
        test::RecordingContext here;
        const ToolResult result = tool.call (c.call, here);
        EXPECT_TRUE (result.isError) << result.text;
        // The problem is found early, yet it is still reported as a master object, in the same
        // shape as a job that failed in the pool.
        ASSERT_EQ (result.structured["masters"].size(), 1u) << result.text;
        EXPECT_EQ (result.structured["masters"][std::size_t { 0 }]["problem"].asString(), c.problem) << result.text;
    }
    // This checks that no job was handed over; whether a pool was made is left open.
    EXPECT_TRUE (script.targets.empty()) << "a job reached the pool";
}
