/*
 * Measures a reference track, masters the given files to its loudness and ceiling, and answers in
 * text and in structured JSON. A call settles its arguments before the slow work: first the files,
 * then the reference's path, then the output options. The measured reference then completes the
 * batch's options, and the same reference and results feed both the printed report and
 * matchedJson. The objects built here must keep the shape that outputSchema declares, so a change
 * to a member's name or type has to be made in both. Cancelling reaches a call through the tool's
 * own flag and through the call's context.
 */
#include "mcp/MatchReferenceTool.h"

#include "cli/MasterBatch.h"
#include "cli/MasterReport.h"
#include "cli/ReferenceReport.h"
#include "cli/SharedMasterPool.h"
#include "mcp/MasterAudioTool.h"
#include "mcp/MasterObject.h"
#include "mcp/MasteringArguments.h"
#include "mcp/ToolPaths.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <cmath>
#include <sstream>

namespace tamblet::mcp
{
namespace
{
// JSON has no way to write infinity or NaN, so a reading that is absent or not finite becomes null
// instead of a number.
Json reading (const std::optional<double>& value)
{
    return value.has_value() && std::isfinite (*value) ? Json (*value) : Json (nullptr);
}

Json typeOnly (std::string_view type)
{
    return jsonObject ({ { "type", type } });
}

// Null stands for a result with no file or no master, where there is nothing to compare. Otherwise
// the numbers are master less reference: a master at -9.5 LUFS against a reference at -9.0 gives
// "lufs" -0.5, meaning quieter than the reference.
Json differenceJson (const cli::ReferenceTarget& reference, const cli::BatchResult& result)
{
    if (result.file.empty() || ! result.master.has_value())
        return Json (nullptr);
    const brimvale::MasterResult& master = *result.master;
    // The schema types both differences as numbers: one that is not finite is left out rather
    // than sent as null, which a client checking the schema would refuse the whole answer for.
    JsonMembers members;
    // A reference without a true peak counts as 0.0 dBTP here, so "true_peak_db" is then the
    // master's own peak, e.g. -1.0 for a master at -1.0 dBTP.
    for (const auto& [name, value] : { std::pair { "lufs", master.integratedLufs - reference.loudness },
                                       std::pair { "true_peak_db", master.truePeakDbtp - reference.truePeak.value_or (0.0) } })
        if (std::isfinite (value))
            members.emplace_back (name, value);
    // The words are set whatever the numbers were, so the object has this member even when both
    // differences are left out.
    members.emplace_back ("words", cli::differenceText (reference, master));
    return jsonObject (std::move (members));
}
} // namespace

Json matchedJson (const cli::ReferenceTarget& reference, const std::vector<cli::BatchResult>& results)
{
    const auto file = jsonObject ({
        { "file", reference.path },
        { "integrated_lufs", reading (reference.integrated) },
        { "true_peak_dbtp", reading (reference.truePeak) },
        { "lra_lu", reading (reference.lra) },
        { "plr_db", reading (reference.plr) },
        { "readings", cli::readingsText (reference) },
    });
    // One entry per result in the batch's order, failed ones included, so the array's length
    // matches the results'.
    auto masters = Json::array();
    for (const cli::BatchResult& result : results)
    {
        // The object common to the mastering tools is extended after it is built; outputSchema
        // extends masterSchema in the same way.
        Json master = masterJson (result);
        master.set ("difference", differenceJson (reference, result));
        masters.push (std::move (master));
    }
    return jsonObject ({
        { "reference", file },
        { "target_lufs", reference.loudness },
        { "ceiling_dbtp", reference.ceiling },
        { "ceiling_capped", reference.peaksOver },
        { "ceiling", cli::ceilingText (reference) },
        { "masters", std::move (masters) },
    });
}

std::string MatchReferenceTool::name() const { return "match_reference"; }

std::string MatchReferenceTool::title() const { return "Master to a reference"; }

std::string MatchReferenceTool::description() const
{
    return "Masters audio files on this computer as loud as a reference track (\"make it as loud as this song\"), with "
           "Pellory Brimvale's engine: the reference's integrated loudness (LUFS) is the target and its true peak the "
           "ceiling, at most 0.0 dBTP. Each master is written as a new file beside its source (or into out_dir), 24-bit "
           "WAV at the source's sample rate unless format or bits say otherwise; nothing is overwritten and nothing is "
           "uploaded. path is one file, files several. A source that clips is refused unless force is true. About half "
           "a minute to two minutes for a song. Returns the reference's readings, the ceiling used and why, and per "
           "master its file and readings, the difference (master less reference) and its damage: its grade's words and "
           "the number beside them, 0 (none) to 4 (the worst).";
}

// The server's checkArguments reads this schema before a call and refuses a name that is not among
// its properties. An argument that call() reads must therefore be listed here, or it never
// arrives.
Json MatchReferenceTool::inputSchema() const
{
    const auto properties = jsonObject ({
        { "path", typedSchema ("string", "absolute path of the audio file to master; ~ is the home folder. Give path or files") },
        { "files", pathListSchema ("absolute paths of several audio files, each mastered as loud as the reference; in place of path") },
        { "reference", typedSchema ("string", "absolute path of the track whose loudness to match") },
        { "out_dir", outDirSchema() },
        { "format", formatSchema() },
        { "bits", bitsSchema() },
        { "force", forceSchema() },
    });
    // "required" names the reference alone, because "path" and "files" stand in for each other.
    // The server does not enforce this list, so call() checks for both itself.
    return jsonObject ({ { "type", "object" },
                         { "properties", properties },
                         { "required", Json::array ({ "reference" }) },
                         { "additionalProperties", false } });
}

Json MatchReferenceTool::outputSchema() const
{
    // For the members that reading() may turn into null because the track has no such value.
    const auto number = nullableSchema ("number");
    const auto reference = jsonObject ({
        { "type", "object" },
        { "properties", jsonObject ({
                            { "file", typeOnly ("string") },
                            { "integrated_lufs", typeOnly ("number") },
                            { "true_peak_dbtp", typeOnly ("number") },
                            { "lra_lu", number },
                            { "plr_db", number },
                            { "readings", typeOnly ("string") },
                        }) },
        { "required", Json::array ({ "file", "integrated_lufs", "true_peak_dbtp" }) },
    });
    // Null is allowed because differenceJson gives it for a result without a master. Nothing is
    // listed as required, since a number that is not finite is left out.
    const auto difference = jsonObject ({
        { "type", Json::array ({ "object", "null" }) },
        { "properties", jsonObject ({
                            { "lufs", typedSchema ("number", "LU, the master less the reference") },
                            { "true_peak_db", typedSchema ("number", "dB, the master less the reference") },
                            { "words", typeOnly ("string") },
                        }) },
    });
    // The properties are taken out, extended and put back: without the last step the new member
    // would be missing from the schema. Only this tool's copy gains "difference".
    Json master = masterSchema();
    Json masterProperties = master["properties"];
    masterProperties.set ("difference", difference);
    master.set ("properties", std::move (masterProperties));

    const auto properties = jsonObject ({
        { "reference", reference },
        { "target_lufs", typedSchema ("number", "the loudness mastered to: the reference's") },
        { "ceiling_dbtp", typedSchema ("number", "the true-peak ceiling used") },
        { "ceiling_capped", typedSchema ("boolean", "the reference peaks over 0.0 dBTP, so the ceiling is 0.0") },
        { "ceiling", typedSchema ("string", "the ceiling used and why, in words") },
        { "masters", jsonObject ({ { "type", "array" }, { "items", std::move (master) } }) },
    });
    return jsonObject ({ { "type", "object" },
                         { "properties", properties },
                         { "required", Json::array ({ "reference", "target_lufs", "ceiling_dbtp", "ceiling_capped", "ceiling", "masters" }) } });
}

// Hints for the client. The tool writes files, so it is not read-only, and a second identical call
// does the mastering again, so it is not idempotent.
Json MatchReferenceTool::annotations() const
{
    return jsonObject ({ { "title", title() },
                         { "readOnlyHint", false },
                         { "destructiveHint", false },
                         { "idempotentHint", false },
                         { "openWorldHint", false } });
}

ToolResult MatchReferenceTool::call (const Json& arguments, CallContext& context)
{
    // The tool object serves one call after another, so a cancel meant for an earlier call must
    // not end this one. A cancel that came just before this line is not lost: the server marks the
    // call itself first, and the context still reports it.
    cancelled = false;
    // One message serves two failures, no files and no reference, so it names both and shows a
    // whole example.
    const std::string missing = "give path (the absolute path of the audio file to master) or files (several), and "
                                "reference (the absolute path of the track to match), e.g. {\"path\": "
                                "\"/Users/me/Music/mix.wav\", \"reference\": \"/Users/me/Music/their-single.wav\"}";
    cli::MasterOptions options;
    std::string error;
    if (! toolArgumentsFiles (arguments, options.files, error, missing))
        return toolError (error);
    const Json& given = arguments["reference"];
    if (! given.isString() || given.asString().empty())
        return toolError (missing);
    const auto path = toolPath (given.asString());
    if (! path.has_value())
        return toolError ("reference: " + std::string (notAbsolutePath));
    // Checked before the reference is measured, so that a bad format or bit depth is refused at
    // once and not after the wait.
    if (! toolOutputOptions (arguments, options, error))
        return toolError (error);

    // Sent first because measureReference is given neither the context nor the flag: it reports
    // nothing on the way and a cancel takes effect only after it returns.
    context.progress (0, 1000, "Measuring the reference");
    const auto reference = cli::measureReference (*path, error);
    if (! reference.has_value())
        return toolError (error);
    // Both are asked, since the flag was reset at the start and the context may hold a cancel from
    // before that. Past this point the batch gets both.
    if (cancelled || context.cancelled())
        return toolError ("cancelled");

    // The options are moved into the batch and must not be used afterwards; the reference is only
    // lent, as the report still needs it.
    cli::MasterBatch batch (cli::applyReference (*reference, std::move (options)), makePool);
    const std::vector<cli::BatchResult> results =
        runBatchForCall (batch, context, cancelled, "Mastering to the reference's loudness");

    std::ostringstream text;
    cli::printReferenceReport (text, *reference, results);
    text << clipRefusalLine (results);

    // The call counts as failed only when no master at all was made. With two files of which one
    // fails, isError stays false and the failed one shows in its own entry, with a null
    // "difference".
    bool made = false;
    for (const cli::BatchResult& result : results)
        made = made || (! result.file.empty() && result.master.has_value());

    ToolResult result;
    result.text = text.str();
    result.structured = matchedJson (*reference, results);
    result.isError = ! made;
    return result;
}

} // namespace tamblet::mcp
