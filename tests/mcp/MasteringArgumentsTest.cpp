/*
 * Checks how a tool's JSON arguments become file paths and output options, before any file is
 * opened. Tables of cases run through the two readers, and each row gives the arguments, whether
 * they are taken, the values read and the exact error text. The same rules hold in both: an
 * argument that is null counts as absent, and a value of the wrong type is refused, not converted.
 * The last test fixes the schema fragments that describe these arguments to a client.
 */
#include "mcp/JsonLine.h"
#include "mcp/MasteringArguments.h"
#include "mcp/ToolPaths.h"

#include <gtest/gtest.h>

using namespace tamblet;
using namespace tamblet::mcp;

namespace
{
// The common end of the path errors. What goes before it names the argument, as in "path", or the
// entry at fault too, as in "files: b.wav".
const std::string notAbsolute = ": not an absolute path (this program cannot know which folder you mean)";

Json args (JsonMembers members)
{
    return jsonObject (std::move (members));
}

// The expected paths are built from the reader's own answer for "~", so the tests hold on any
// computer whatever its home folder is. The result is dereferenced unchecked, so "~" must resolve.
std::string home()
{
    return *toolPath ("~");
}
} // namespace

TEST (MasteringArguments, ReadsPathOrFilesAsAbsolutePaths)
{
    struct Case { Json arguments; bool ok; std::vector<std::string> files; std::string error; };
    // A null "files" beside a path is ignored, but an empty array is a value, so together with a
    // path it is refused as both. A path that is empty or a number counts as not given and yields
    // the caller's text. A list keeps its order and its duplicates: "/a.wav" given twice is
    // returned twice.
    const Case cases[] = {
        { args ({ { "path", "/a/song.wav" } }), true, { "/a/song.wav" }, "" },
        { args ({ { "path", "~" } }), true, { home() }, "" },
        { args ({ { "path", "~/Music/a.wav" } }), true, { home() + "/Music/a.wav" }, "" },
        { args ({ { "path", "/a/song.wav" }, { "files", nullptr } }), true, { "/a/song.wav" }, "" },
        { args ({ { "files", Json::array ({ "/a.wav", "~/b.wav", "/a.wav" }) } }), true, { "/a.wav", home() + "/b.wav", "/a.wav" }, "" },
        { args ({ { "path", "song.wav" } }), false, {}, "path" + notAbsolute },
        { Json(), false, {}, "missing" },
        { args ({}), false, {}, "missing" },
        { args ({ { "path", "" } }), false, {}, "missing" },
        { args ({ { "path", 3 } }), false, {}, "missing" },
        { args ({ { "path", "/a.wav" }, { "files", Json::array() } }), false, {}, "path or files, not both: files takes the one file too" },
        { args ({ { "files", Json::array() } }), false, {}, "files: absolute paths of audio files, at least one" },
        { args ({ { "files", "/a.wav" } }), false, {}, "files: absolute paths of audio files, at least one" },
        { args ({ { "files", Json::array ({ "/a.wav", "b.wav" }) } }), false, { "/a.wav" }, "files: b.wav" + notAbsolute },
        { args ({ { "files", Json::array ({ "/a.wav", 7 }) } }), false, { "/a.wav" }, "files: a value that is no path" + notAbsolute },
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> files;
        std::string error;
        // The last argument is the caller's own message for when neither path nor files is usable,
        // which lets each tool give its own example.
        EXPECT_EQ (toolArgumentsFiles (c.arguments, files, error, "missing"), c.ok) << jsonLine (c.arguments);
        // The files are compared after a refusal too. Entries are added until the first bad one,
        // so "/a.wav" followed by "b.wav" fails with "/a.wav" already in the list, and a caller
        // must go by the returned bool.
        EXPECT_EQ (files, c.files) << jsonLine (c.arguments);
        EXPECT_EQ (error, c.error) << jsonLine (c.arguments);
    }
}

TEST (MasteringArguments, ReadsTheOutputOptionsAndRefusesBadValues)
{
    struct Case { Json arguments; bool ok; std::string out; int format; int bits; bool force; std::string error; };
    // The format is a number in the options: 0 for wav, 1 for aiff, 2 for flac, and 0 bits means
    // that none were asked for. The depth is judged by value, so 24.0 passes as 24, while 24.5,
    // the string "24" and true are refused. Format names must match in case, so "WAV" is refused.
    // Depth and format are also judged together: 32 alone is taken, but not with flac.
    const Case cases[] = {
        { args ({}), true, "", 0, 0, false, "" },
        { args ({ { "out_dir", nullptr }, { "format", nullptr }, { "bits", nullptr }, { "force", nullptr } }), true, "", 0, 0, false, "" },
        { args ({ { "out_dir", "~/masters" }, { "format", "flac" }, { "bits", 16 }, { "force", true } }), true, home() + "/masters", 2, 16, true, "" },
        { args ({ { "format", "aiff" }, { "bits", 24.0 } }), true, "", 1, 24, false, "" },
        { args ({ { "bits", 32 } }), true, "", 0, 32, false, "" },
        { args ({ { "out_dir", "masters" } }), false, "", 0, 0, false, "out_dir: an absolute path of a folder" },
        { args ({ { "out_dir", 5 } }), false, "", 0, 0, false, "out_dir: an absolute path of a folder" },
        { args ({ { "format", "WAV" } }), false, "", 0, 0, false, "format: wav, aiff or flac" },
        { args ({ { "bits", 20 } }), false, "", 0, 0, false, "bits: 16, 24 or 32" },
        { args ({ { "bits", "24" } }), false, "", 0, 0, false, "bits: 16, 24 or 32" },
        { args ({ { "bits", 24.5 } }), false, "", 0, 0, false, "bits: 16, 24 or 32" },
        { args ({ { "bits", true } }), false, "", 0, 0, false, "bits: 16, 24 or 32" },
        { args ({ { "format", "flac" }, { "bits", 32 } }), false, "", 2, 32, false, "bits: 32 is float, WAV only" },
        { args ({ { "force", "yes" } }), false, "", 0, 0, false, "force: true or false" },
    };
    for (const Case& c : cases)
    {
        cli::MasterOptions options;
        std::string error;
        EXPECT_EQ (toolOutputOptions (c.arguments, options, error), c.ok) << jsonLine (c.arguments);
        EXPECT_EQ (error, c.error) << jsonLine (c.arguments);
        // Options are compared only when the arguments were taken. After a refusal they may be
        // partly filled, and only the error counts.
        if (c.ok)
        {
            EXPECT_EQ (std::tie (options.out, options.format, options.bits, options.force),
                       std::tie (c.out, c.format, c.bits, c.force)) << jsonLine (c.arguments);
        }
    }
}

TEST (MasteringArguments, SchemaFragmentsKeepTheirKeyOrder)
{
    EXPECT_EQ (jsonLine (outDirSchema()),
               R"({"type":"string","description":"absolute path of the folder for the masters; beside the source when absent"})");
    EXPECT_EQ (jsonLine (formatSchema()),
               R"({"type":"string","enum":["wav","aiff","flac"],"description":"the masters' file format; wav when absent"})");
    // The second literal uses the delimiter j because its text contains a closing bracket followed
    // by a quote, after "cd 16", which would end a plain raw string there.
    EXPECT_EQ (jsonLine (bitsSchema()),
               R"({"type":"integer","enum":[16,24,32],"description":"the masters' bit depth: 32 is float, wav only; flac and )"
               R"j(aiff take at most 24; fewer bits than the master has are dithered; the target's when absent (24; cd 16)"})j");
    EXPECT_EQ (jsonLine (forceSchema()),
               R"({"type":"boolean","description":"master a source that clips: without it, a target that would make it )"
               R"(louder is refused (its clipped peaks would only get louder); false when absent"})");
    // The description is the caller's, and the least length of 1 agrees with the reader, which
    // refuses an empty list.
    EXPECT_EQ (jsonLine (pathListSchema ("several")),
               R"({"type":"array","items":{"type":"string"},"minItems":1,"description":"several"})");
}
