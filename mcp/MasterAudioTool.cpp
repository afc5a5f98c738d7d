/*
 * Turns one tool call's JSON arguments into a batch of masters, and the batch's results into a
 * text report with structured rows. `call` clears the cancel flag, has `masterAudioOptions` read
 * and check the arguments, and makes a batch only when that succeeds. `runBatchForCall` then
 * drives the batch on the calling thread, where a callback passes on progress and watches for a
 * cancel. Each result is printed into the text and turned into a master object, in the same order.
 * The schemas describe the same arguments and reply, so they have to change together with the
 * reader and `masterJson`.
 */
#include "mcp/MasterAudioTool.h"

#include "cli/MasterReport.h"
#include "cli/OwnValues.h"
#include "cli/SharedMasterPool.h"
#include "cli/TargetNames.h"
#include "mcp/MasterObject.h"
#include "mcp/MasteringArguments.h"
#include "mcp/ProgressPacer.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <cmath>
#include <sstream>

namespace tamblet::mcp
{
namespace
{
const Json& given (const Json& arguments, std::string_view name)
{
    static const Json none;
    const Json& value = arguments[name];
    return value.isNull() ? none : value;
}

/** Own's loudness or ceiling: absent, or a finite number. */
bool readOwnValue (const Json& arguments, std::string_view name, std::optional<double>& value, std::string& error)
{
    const Json& number = given (arguments, name);
    // Absent is a success that leaves `value` empty, so later checks can tell "not given" from a
    // number.
    if (number.isVoid())
        return true;
    // Only the kind of value is checked here. Whether the number is allowed, and whether own was
    // asked for at all, is left to `ownValuesProblem`, which knows the targets.
    if (! number.isNumber() || ! std::isfinite (number.asDouble()))
    {
        error = std::string (name) + ": a number";
        return false;
    }
    value = number.asDouble();
    return true;
}

/** Any value as a yes or no, as a loose client may send it: true, a number other than 0, "true". */
bool asLooseBool (const Json& value)
{
    if (value.isBool())
        return value.asBool();
    if (value.isNumber())
        return value.asDouble() != 0.0;
    // Only the exact text "true" counts: "yes", "TRUE", null and an absent member all read as
    // false, so this reader has no error to report.
    return value.isString() && value.asString() == "true";
}
} // namespace

// The checks run in a fixed order and the first one to fail ends the reading, so the client is
// told of one problem at a time. Half-filled options are dropped with the failure, since nothing
// is returned.
std::optional<cli::MasterOptions> masterAudioOptions (const Json& arguments, std::string& error)
{
    cli::MasterOptions options;
    // Shared by the check of the files and the check of the targets, so a call with no arguments
    // learns both requirements from one message with an example.
    const std::string missing = "give path (an absolute path of an audio file) or files (several), and targets (names from "
                                "master_targets), e.g. {\"path\": \"/Users/me/Music/song.wav\", \"targets\": [\"spotify\", \"dense\"]}";
    if (! toolArgumentsFiles (arguments, options.files, error, missing))
        return std::nullopt;

    const Json& targets = given (arguments, "targets");
    // A bare text such as "spotify" is refused as well as an empty list: one target still has to
    // come as ["spotify"].
    if (! targets.isArray() || targets.size() == 0)
    {
        error = missing;
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const Json& name : targets.items())
    {
        // One entry that is no text fails the whole call; it is not skipped, so no master is
        // silently left out.
        if (! name.isString())
        {
            error = "targets: names, as strings";
            return std::nullopt;
        }
        names.push_back (name.asString());
    }
    std::string unmatched;
    options.targets = cli::resolveTargets (cli::listedTargets(), names, unmatched, "master_targets");
    // An empty list is the sign of failure here, and `unmatched` holds the explanation if there is
    // one. The fixed text covers the case where it stayed empty.
    if (options.targets.empty())
    {
        error = unmatched.empty() ? std::string ("no target named") : unmatched;
        return std::nullopt;
    }

    // With a wrong lufs the `||` stops before tp is read, so `error` keeps the message about lufs.
    if (! readOwnValue (arguments, "lufs", options.lufs, error) || ! readOwnValue (arguments, "tp", options.tp, error))
        return std::nullopt;
    // Needs the resolved targets, so it comes after them: lufs and tp go only with the target own.
    // An empty text means no problem.
    const std::string problem = cli::ownValuesProblem (options.targets, { options.lufs, options.tp }, "lufs", "tp", "the target own");
    if (! problem.empty())
    {
        error = problem;
        return std::nullopt;
    }

    options.damage = asLooseBool (arguments["damage"]);
    // Stricter than damage: the text "true" or the number 1 is an error here, not a yes.
    if (const Json& precise = given (arguments, "precise"); ! precise.isVoid())
    {
        if (! precise.isBool())
        {
            error = "precise: true or false";
            return std::nullopt;
        }
        options.precise = precise.asBool();
        // A precise run needs the damage graded, so precise overrides damage: {"damage": false,
        // "precise": true} ends with both true. This has to follow the reading of damage, which
        // would otherwise overwrite it.
        options.damage = options.damage || options.precise;
    }
    if (const Json& saturation = given (arguments, "saturation"); ! saturation.isVoid())
    {
        if (! saturation.isString() || (saturation.asString() != "neutral" && saturation.asString() != "warm"))
        {
            error = "saturation: neutral or warm";
            return std::nullopt;
        }
        // "neutral" sets false explicitly; an absent saturation leaves the option's default.
        options.warm = saturation.asString() == "warm";
    }

    if (! toolOutputOptions (arguments, options, error))
        return std::nullopt;
    options.workers = 0;
    return options;
}

std::vector<cli::BatchResult> runBatchForCall (cli::MasterBatch& batch, CallContext& context,
                                               const std::atomic<bool>& cancelled, const std::string& opening)
{
    // `stop` uses the pacer by reference, so it has to live until `run` returns.
    ProgressPacer pacer (context, opening, "Mastering: ");
    // The batch calls this on the calling thread, so the reports and the reads of the context
    // happen on the tool's own thread.
    const auto stop = [&] (const cli::MasterBoard& board)
    {
        // Either source of a cancel is enough. The flag is passed by reference, so a change made
        // during the run is seen at the next check, and no progress is offered once the run is to
        // stop.
        if (cancelled || context.cancelled())
            return true;
        pacer.offer (batch.progress (board));
        return false;
    };
    return batch.run (nullptr, stop);
}

// Returns at the first refused source, so the hint appears once even when several masters were
// refused for clipping.
std::string clipRefusalLine (const std::vector<cli::BatchResult>& results)
{
    for (const cli::BatchResult& result : results)
        if (result.clipRefused)
            return "\n" + std::string (cli::clippedSourceNote) + ": force true masters it anyway\n";
    return {};
}

// A file name in the result is what marks a master as written. No results at all gives false.
bool anyWritten (const std::vector<cli::BatchResult>& results)
{
    for (const cli::BatchResult& result : results)
        if (! result.file.empty())
            return true;
    return false;
}

std::string MasterAudioTool::name() const { return "master_audio"; }

std::string MasterAudioTool::title() const { return "Master audio"; }

std::string MasterAudioTool::description() const
{
    return "Masters audio files on this computer: makes them louder, maximizes them, or masters them for Spotify, Apple "
           "Music, YouTube, CD, club, vinyl or another target, with Pellory Brimvale's engine. Each master is written as "
           "a new file beside its source (or into out_dir), e.g. \"song (Spotify).wav\", at the target's sample rate and "
           "bit depth (CD: 44.1 kHz, 16-bit, dithered) unless format or bits say otherwise; nothing is overwritten and "
           "nothing is uploaded. path is one file, files several. targets: names from master_targets, e.g. spotify, "
           "apple-music, all-streaming, cd, club, own; or clean, dense, extreme for as loud as it gets (Clean, Dense, "
           "Extreme), from clean to extreme; by-ear makes those three to compare, saturation warm gives them tape "
           "warmth. lufs and tp are Own's loudness and true-peak ceiling: only with the target own. A source that clips "
           "is refused unless force is true. Every target of every file runs at once: about a minute for four masters of "
           "a two-minute song. Returns per master the file and its LUFS, true peak, LRA, PLR, gain and the devices used, "
           "and the engine's words when a target cannot be reached. precise: also a more careful master beside each one, "
           "before the steep break in damage per LU, e.g. \"song (Dense, precise).wav\"; it takes about 3x the time.";
}

Json MasterAudioTool::inputSchema() const
{
    const auto targets = jsonObject ({ { "type", "array" },
                                       { "items", jsonObject ({ { "type", "string" } }) },
                                       { "minItems", 1 },
                                       { "description", "target names from master_targets, e.g. [\"spotify\", \"dense\"]; "
                                                        "by-ear: clean, dense and extreme" } });
    const auto saturation = jsonObject ({ { "type", "string" },
                                          { "enum", Json::array ({ "neutral", "warm" }) },
                                          { "description", "the modes' saturation (clean, dense, extreme): neutral, or warm "
                                                           "(tape); a target is always neutral; neutral when absent" } });
    // These are the keys `masterAudioOptions` reads. As other properties are ruled out below, a
    // new argument has to be added in both places or a client that checks the schema will not send
    // it.
    const auto properties = jsonObject ({
        { "path", typedSchema ("string", "absolute path of the audio file; ~ is the home folder. Give path or files") },
        { "files", pathListSchema ("absolute paths of several audio files, each mastered for every target; in place of path") },
        { "targets", targets },
        { "lufs", typedSchema ("number", "Own's loudness, LUFS: " + cli::ownLufsChoicesText()
                                             + "; only with the target own; -14 when absent") },
        { "tp", typedSchema ("number", "Own's true-peak ceiling, dBTP: " + cli::ownCeilingChoicesText()
                                           + "; only with the target own; -1 when absent") },
        { "out_dir", outDirSchema() },
        { "damage", typedSchema ("boolean", "also return each master's damage: its grade and a number from 0 (none) to 4 "
                                            "(the worst); false when absent") },
        { "precise", typedSchema ("boolean", "also a more careful master beside each one, before the steep break in damage "
                                             "per LU (\"song (Dense, precise).wav\"), its outcome and evidence in `precise`; "
                                             "takes about 3x the time and grades the damage; false when absent") },
        { "saturation", saturation },
        { "format", formatSchema() },
        { "bits", bitsSchema() },
        { "force", forceSchema() },
    });
    // Only targets is required, because path and files replace each other; that exactly one of
    // them is given is enforced when the arguments are read.
    return jsonObject ({ { "type", "object" },
                         { "properties", properties },
                         { "required", Json::array ({ "targets" }) },
                         { "additionalProperties", false } });
}

Json MasterAudioTool::outputSchema() const
{
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject ({ { "masters", jsonObject ({ { "type", "array" }, { "items", masterSchema() } }) } }) },
                         { "required", Json::array ({ "masters" }) } });
}

Json MasterAudioTool::annotations() const
{
    // A call writes new files, so it is not read-only. Not destructive and not open-world match
    // the description: nothing is overwritten or uploaded.
    return jsonObject ({ { "title", title() },
                         { "readOnlyHint", false },
                         { "destructiveHint", false },
                         { "idempotentHint", false },
                         { "openWorldHint", false } });
}

ToolResult MasterAudioTool::call (const Json& arguments, CallContext& context)
{
    // The flag belongs to the tool and outlasts a call: left set by an earlier cancel, it would
    // stop this batch at its first check.
    cancelled = false;
    std::string error;
    auto options = masterAudioOptions (arguments, error);
    if (! options.has_value())
        return toolError (error);

    // Counted before the options are moved into the batch, after which their lists can no longer
    // be relied on. Two files for three targets give 6; the extra precise masters are not counted.
    const std::size_t count = options->files.size() * options->targets.size();
    cli::MasterBatch batch (std::move (*options), makePool);
    const std::vector<cli::BatchResult> results =
        runBatchForCall (batch, context, cancelled, "Making " + std::to_string (count) + " master(s)");

    std::ostringstream text;
    auto masters = Json::array();
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        // A newline goes between reports only, not before the first.
        if (i > 0)
            text << '\n';
        cli::printMasterReport (text, results[i]);
        masters.push (masterJson (results[i]));
    }
    text << clipRefusalLine (results);

    ToolResult result;
    result.text = text.str();
    result.structured = jsonObject ({ { "masters", std::move (masters) } });
    // One written master is enough for success: with 1 of 4 written the reply is no error, and the
    // other three explain themselves in their own objects. The text and the objects are returned
    // in either case.
    result.isError = ! anyWritten (results);
    return result;
}

} // namespace tamblet::mcp
