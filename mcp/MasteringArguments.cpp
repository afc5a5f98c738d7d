/*
 * Reads the arguments that mastering tools share, the source files and the output options, and
 * supplies the schemas for them. `toolArgumentsFiles` turns path or files into one list of
 * absolute paths, and `toolOutputOptions` fills the folder, format, bit depth and force. Both stop
 * at the first wrong argument, put the reason in `error` and return false. An absent or null
 * output option leaves its field as the caller set it, so the defaults come from the options
 * object.
 */
#include "mcp/MasteringArguments.h"

#include "mcp/ToolPaths.h"
#include "mcp/ToolSchemas.h"

namespace tamblet::mcp
{
namespace
{

/** A member as this reader sees it: a null one is not given either. */
const Json& given (const Json& arguments, std::string_view name)
{
    static const Json none;
    const Json& value = arguments[name];
    return value.isNull() ? none : value;
}
} // namespace

// Paths are added to `files`, not put in place of what it holds, and those read before a bad entry
// stay in it. On false the caller should drop the list, as `masterAudioOptions` does. Repeated
// paths are kept.
bool toolArgumentsFiles (const Json& arguments, std::vector<std::string>& files, std::string& error,
                         std::string_view missing)
{
    const Json& path = given (arguments, "path");
    const Json& list = given (arguments, "files");
    // A null does not count as given, so {"path": null, "files": [...]} passes.
    if (! path.isVoid() && ! list.isVoid())
    {
        error = "path or files, not both: files takes the one file too";
        return false;
    }

    if (list.isVoid())
    {
        // An absent, empty or non-text path gets the caller's own message, which can also mention
        // the tool's other arguments.
        if (! path.isString() || path.asString().empty())
        {
            error = std::string (missing);
            return false;
        }
        const auto absolute = toolPath (path.asString());
        if (! absolute.has_value())
        {
            error = "path: " + std::string (notAbsolutePath);
            return false;
        }
        files.push_back (*absolute);
        return true;
    }

    if (! list.isArray() || list.size() == 0)
    {
        error = "files: absolute paths of audio files, at least one";
        return false;
    }
    for (const Json& item : list.items())
    {
        // Only a text reaches `toolPath`; any other value takes the same failure branch as a path
        // that is not absolute.
        const auto absolute = item.isString() ? toolPath (item.asString()) : std::nullopt;
        if (! absolute.has_value())
        {
            // Quotes the entry at fault, so a client that sent many paths can tell which one to
            // correct.
            error = "files: " + (item.isString() ? item.asString() : std::string ("a value that is no path"))
                  + ": " + std::string (notAbsolutePath);
            return false;
        }
        files.push_back (*absolute);
    }
    return true;
}

bool toolOutputOptions (const Json& arguments, cli::MasterOptions& options, std::string& error)
{
    if (const Json& folder = given (arguments, "out_dir"); ! folder.isVoid())
    {
        const auto absolute = folder.isString() ? toolPath (folder.asString()) : std::nullopt;
        if (! absolute.has_value())
        {
            error = "out_dir: an absolute path of a folder";
            return false;
        }
        options.out = *absolute;
    }

    if (const Json& format = given (arguments, "format"); ! format.isVoid())
    {
        // The position is the format's code: wav 0, aiff 1, flac 2. The order must stay, because
        // the check of 32 bits below relies on wav being 0.
        const std::string_view names[] = { "wav", "aiff", "flac" };
        bool known = false;
        for (std::int32_t code = 0; code < 3; ++code)
            if (format.isString() && format.asString() == names[code])
            {
                options.format = code;
                known = true;
            }
        if (! known)
        {
            error = "format: wav, aiff or flac";
            return false;
        }
    }

    if (const Json& bits = given (arguments, "bits"); ! bits.isVoid())
    {
        // A client may send 24.0 for 24; any other number, or a text, is no depth.
        const double depth = bits.asDouble();
        // `depth` counts only when the value is a number. The comparison is exact, so 24.0 passes
        // while 20 and 24.5 are refused.
        if (! bits.isNumber() || (depth != 16.0 && depth != 24.0 && depth != 32.0))
        {
            error = "bits: 16, 24 or 32";
            return false;
        }
        options.bits = static_cast<std::int32_t> (depth);
    }
    // Comes after both arguments are read, since it depends on the pair: {"format": "flac",
    // "bits": 32} passes each check alone and is refused here, as flac has code 2.
    if (options.bits == 32 && options.format != 0)
    {
        error = "bits: 32 is float, WAV only";
        return false;
    }

    if (const Json& force = given (arguments, "force"); ! force.isVoid())
    {
        if (! force.isBool())
        {
            error = "force: true or false";
            return false;
        }
        options.force = force.asBool();
    }
    return true;
}

Json outDirSchema()
{
    return typedSchema ("string", "absolute path of the folder for the masters; beside the source when absent");
}

// The enum repeats the names that `toolOutputOptions` compares with; a new format has to go into
// both.
Json formatSchema()
{
    return jsonObject ({ { "type", "string" },
                         { "enum", Json::array ({ "wav", "aiff", "flac" }) },
                         { "description", "the masters' file format; wav when absent" } });
}

Json bitsSchema()
{
    // The enum can only list the depths. The rule that 32 goes with wav alone is stated in words
    // and enforced by `toolOutputOptions`.
    return jsonObject ({ { "type", "integer" },
                         { "enum", Json::array ({ 16, 24, 32 }) },
                         { "description", "the masters' bit depth: 32 is float, wav only; flac and aiff take at most 24; "
                                          "fewer bits than the master has are dithered; the target's when absent (24; cd 16)" } });
}

Json forceSchema()
{
    return typedSchema ("boolean", "master a source that clips: without it, a target that would make it louder is refused "
                                   "(its clipped peaks would only get louder); false when absent");
}

// The minimum of one item matches the reader, which refuses an empty list.
Json pathListSchema (std::string_view description)
{
    return jsonObject ({ { "type", "array" },
                         { "items", jsonObject ({ { "type", "string" } }) },
                         { "minItems", 1 },
                         { "description", description } });
}
} // namespace tamblet::mcp
