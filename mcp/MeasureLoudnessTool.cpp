/*
 * Measures a list of audio files one after another and answers with readable text and structured
 * JSON side by side. The arguments become a checked list first; then each path is expanded,
 * measured through measureForCall and filed under tracks or failed, so one bad file does not end
 * the call. One measurer serves all the files in turn, and it is also what cancel reaches from the
 * reading thread while call runs on the worker.
 */
#include "mcp/MeasureLoudnessTool.h"

#include "cli/ReportWriter.h"
#include "dorvel/app/ReportJson.h"
#include "mcp/MeasureForCall.h"
#include "mcp/ToolPaths.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <sstream>

namespace tamblet::mcp
{
namespace
{

// Every element must be a non-empty string; one bad element refuses the whole list.
std::vector<std::string> pathList (const Json& arguments)
{
    const Json& paths = arguments["paths"];
    std::vector<std::string> list;
    for (const Json& item : paths.items())
    {
        // The empty list returned here looks the same as one from an empty array, so call needs a
        // single test and a single message for both. Given "/a.wav" and 5, nothing is measured,
        // not even the first.
        if (! item.isString() || item.asString().empty())
            return {};
        list.push_back (item.asString());
    }
    return list;
}
} // namespace

MeasureLoudnessTool::MeasureLoudnessTool (SourceFactory& factory, const std::vector<StreamingService>& services)
    : measurer (factory, services), formatNotes (factory.formatNotes())
{
}

std::string MeasureLoudnessTool::name() const { return "measure_loudness"; }

std::string MeasureLoudnessTool::title() const { return "Measure loudness"; }

std::string MeasureLoudnessTool::description() const
{
    // The service names are typed out here, not read from the rows, so a change to the rows needs
    // a change to this text too.
    return "Measures audio files on this computer: integrated loudness (LUFS, ITU-R BS.1770), true peak (dBTP), "
           "loudness range (LRA), short-term and momentary maximum, PLR; and says what Spotify, Spotify Loud, "
           "YouTube, YouTube Music, Apple Music, Tidal, Amazon, Deezer and SoundCloud do with each file's loudness "
           "(turn it down, turn it up, or leave it quieter). Reads "
           + formatNotes
           + ". The files are read here; nothing is uploaded. Use it instead of ffmpeg or other tools for any "
             "question about how loud a track is.";
}

Json MeasureLoudnessTool::inputSchema() const
{
    // maxItems comes from the same constant that call tests, so the advertised limit and the
    // enforced one cannot drift apart.
    const auto paths = jsonObject ({ { "type", "array" },
                                     { "items", jsonObject ({ { "type", "string" } }) },
                                     { "minItems", 1 },
                                     { "maxItems", static_cast<int> (maxPaths) },
                                     { "description", "absolute paths of the audio files; ~ is the home folder" } });
    // Written out instead of using objectSchema, which does not set additionalProperties;
    // checkArguments relies on that entry to refuse unknown names.
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject ({ { "paths", paths } }) },
                         { "required", Json::array ({ "paths" }) },
                         { "additionalProperties", false } });
}

Json MeasureLoudnessTool::outputSchema() const
{
    // objectSchema marks both lists as required, which is why call sends both even when one is
    // empty.
    return objectSchema ({ { "tracks", jsonObject ({ { "type", "array" }, { "items", trackSchema() } }) },
                           { "failed", jsonObject ({ { "type", "array" }, { "items", problemSchema() } }) } });
}

Json MeasureLoudnessTool::annotations() const { return readOnlyAnnotations (title()); }

ToolResult MeasureLoudnessTool::call (const Json& arguments, CallContext& context)
{
    const std::vector<std::string> paths = pathList (arguments);
    if (paths.empty())
        return toolError ("paths: give one or more absolute paths of audio files, e.g. "
                          "{\"paths\": [\"/Users/me/Music/track.wav\"]}");
    // Tested before any file is opened: 1000 paths pass, 1001 are refused as a whole. It also
    // keeps the cast to int32_t below in range.
    if (paths.size() > maxPaths)
        return toolError ("at most " + std::to_string (maxPaths) + " files a call: split them over several calls");

    std::string text;
    auto tracks = Json::array();
    auto failed = Json::array();
    const cli::TableWriter table;
    const auto total = static_cast<std::int32_t> (paths.size());

    for (std::int32_t i = 0; i < total; ++i)
    {
        // Files already done stay in the result; those not reached appear in neither list.
        if (context.cancelled())
            break;
        const std::string& given = paths[static_cast<std::size_t> (i)];
        // Reports the files finished before this one: with three files, 0, 1 and 2 of 3.
        context.progress (i, total, given);

        const auto path = toolPath (given);
        if (! path.has_value())
        {
            failed.push (problemJson (given, std::string (notAbsolutePath)));
            text += given + ": " + std::string (notAbsolutePath) + "\n\n";
            continue;
        }

        MeasureOutcome outcome = measureForCall (measurer, *path, context);
        if (outcome.measured.has_value())
        {
            tracks.push (toToolJson (dorvel::reportJson (*outcome.measured)));
            std::ostringstream out;
            table.write (out, *outcome.measured);
            text += out.str() + "\n";
        }
        else
        {
            failed.push (problemJson (*path, outcome.error));
            text += *path + ": " + outcome.error + "\n\n";
        }
    }

    ToolResult result;
    // One measured file is enough for success. The call is an error only when no file was
    // measured, which includes a cancel before the first.
    result.isError = tracks.size() == 0;
    result.text = trimmedEnd (std::move (text));
    result.structured = jsonObject ({ { "tracks", std::move (tracks) }, { "failed", std::move (failed) } });
    return result;
}

void MeasureLoudnessTool::cancel() { measurer.cancel(); }
} // namespace tamblet::mcp
