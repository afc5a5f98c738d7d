/*
 * Answers a tool call with a PNG of one file's loudness, a short text and the drawn settings.
 * `call` settles path, target and size first, then measures, draws into memory and copies the
 * bytes into the result. The service rows serve three ends: the target names offered in the
 * schema, the lookup of the chosen one, and the constructor's measurer, whose verdicts supply the
 * closing sentence. Failures on the way return a toolError and no picture.
 */
#include "mcp/LoudnessPictureTool.h"

#include "cli/PictureCommand.h"
#include "core/messages/NumberFormat.h"
#include "core/messages/VerdictWords.h"
#include "dorvel/picture/LoudnessPicture.h"
#include "dorvel/picture/PngWriter.h"
#include "mcp/MeasureForCall.h"
#include "mcp/ToolPaths.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace tamblet::mcp
{
namespace
{
// The schema, the argument check and the error text all read these limits, so a change here
// reaches the three together.
constexpr std::int32_t minWidth = 640;
constexpr std::int32_t maxWidth = 2000;
constexpr std::int32_t minHeight = 300;
constexpr std::int32_t maxHeight = 1000;
} // namespace

// Reads a whole number within the limits, or the fallback when the argument is absent. The
// fallback is held to the same limits. A whole floating value is accepted, so 1200.0 gives 1200
// while 1200.5 is refused; callers must look at `valid` before using `value`.
IntArgument readIntArgument (const Json& arguments, std::string_view name, std::int32_t minimum,
                             std::int32_t maximum, std::int32_t fallback)
{
    const Json& argument = arguments[std::string (name)];
    if (argument.isVoid())
        return { fallback, fallback >= minimum && fallback <= maximum };
    // An explicit null ends here as a refusal, since only an absent argument takes the fallback.
    if (! argument.isNumber())
        return {};
    const double x = argument.isInteger() ? static_cast<double> (argument.asInteger()) : argument.asDouble();
    // The range is tested while the value is still a double: converting something like 1e12 to a
    // 32-bit integer first would be undefined behaviour.
    if (! std::isfinite (x) || x != std::floor (x) || x < minimum || x > maximum)
        return {};
    return { static_cast<std::int32_t> (x), true };
}

Json intSchema (std::int32_t minimum, std::int32_t maximum, std::int32_t fallback, std::string_view description)
{
    return jsonObject ({ { "type", "integer" },
                         { "minimum", minimum },
                         { "maximum", maximum },
                         { "default", fallback },
                         { "description", description } });
}

LoudnessPictureTool::LoudnessPictureTool (SourceFactory& factory, const std::vector<StreamingService>& services)
    : services (services), measurer (factory, services)
{
}

std::string LoudnessPictureTool::name() const { return "loudness_picture"; }

std::string LoudnessPictureTool::title() const { return "Loudness picture"; }

std::string LoudnessPictureTool::description() const
{
    return "One audio file drawn as the Tamblet draws it, read on this computer, returned as a PNG you can look at: "
           "the waveform coloured by its spectrum (bass warm, treble cool), the true peaks and where they pass the "
           "service's ceiling, the short-term (green) and momentary loudness curves on a LUFS scale, the service's "
           "target line, the time; over it the file's readings and what the service does with it. Use it to see the "
           "shape of a track's loudness; measure_loudness gives the numbers, loudness_curve the curve as numbers.";
}

Json LoudnessPictureTool::inputSchema() const
{
    // The choices are built from the service rows, so a new row is offered without a change here.
    // The default below is a fixed key, though, and so is the one in `call`: the two must agree,
    // and the rows need a service with that key.
    auto keys = Json::array ({ "none" });
    for (const StreamingService& service : services)
        keys.push (service.key);
    const auto target = jsonObject ({ { "type", "string" },
                                      { "enum", std::move (keys) },
                                      { "default", "spotify" },
                                      { "description", "the service whose target, ceiling and verdict are drawn; "
                                                       "none for none" } });
    // The defaults 1200 and 480 are repeated as fallbacks in `call`; change both places together,
    // or the schema will promise a size that is not drawn.
    return jsonObject (
        { { "type", "object" },
          { "properties",
            jsonObject ({ { "path", typedSchema ("string", "the audio file's absolute path; ~ is the home folder") },
                          { "target", target },
                          { "width", intSchema (minWidth, maxWidth, 1200, "points") },
                          { "height", intSchema (minHeight, maxHeight, 480, "points") } }) },
          { "required", Json::array ({ "path" }) },
          { "additionalProperties", false } });
}

Json LoudnessPictureTool::outputSchema() const
{
    return objectSchema ({
        { "file", typedSchema ("string", "the file drawn") },
        { "target", typedSchema ("string", "the service drawn, or none") },
        { "width", typedSchema ("integer", "the PNG's width in pixels") },
        { "height", typedSchema ("integer", "the PNG's height in pixels") },
    });
}

Json LoudnessPictureTool::annotations() const { return readOnlyAnnotations (title()); }

ToolResult LoudnessPictureTool::call (const Json& arguments, CallContext& context)
{
    const Json& pathArgument = arguments["path"];
    if (! pathArgument.isString() || pathArgument.asString().empty())
        return toolError ("path: give the absolute path of one audio file, e.g. "
                          "{\"path\": \"/Users/me/Music/track.wav\", \"target\": \"spotify\"}");
    const std::string& given = pathArgument.asString();

    const Json& targetArgument = arguments["target"];
    const std::string target = targetArgument.isVoid() ? std::string ("spotify")
                               : targetArgument.isString() ? targetArgument.asString()
                                                           : std::string();
    // A null service can mean "none" or an unknown key. "none" is kept out of the lookup, and the
    // test below compares the word again to tell the two apart.
    const StreamingService* service = target == "none" ? nullptr : cli::findService (services, target);
    if (target != "none" && service == nullptr)
        return toolError (services.empty() ? std::string ("target: none")
                                           : "target: none, " + cli::joinServiceKeys (services));

    // Size and target are settled before the measurement, so a mistake in them is answered without
    // reading the audio file.
    const IntArgument width = readIntArgument (arguments, "width", minWidth, maxWidth, 1200);
    const IntArgument height = readIntArgument (arguments, "height", minHeight, maxHeight, 480);
    if (! width.valid || ! height.valid)
        return toolError ("width and height: whole points, " + std::to_string (minWidth) + " to "
                          + std::to_string (maxWidth) + " wide and " + std::to_string (minHeight) + " to "
                          + std::to_string (maxHeight) + " high");

    const auto path = toolPath (given);
    if (! path.has_value())
        return toolError (given + ": " + std::string (notAbsolutePath));

    // Asks for the drawn wave trace, which the curve tool's call does not request, because the
    // picture shows the waveform as well as the curves.
    MeasureOutcome outcome = measureForCall (measurer, *path, context, WaveTrace::drawn);
    if (context.cancelled())
        return toolError ("cancelled");
    if (! outcome.measured.has_value())
        return toolError (*path + ": " + outcome.error);
    // Refers into `outcome`, which must therefore stay alive and unmoved while the picture and the
    // text below use it.
    const Measured& measured = *outcome.measured;

    const dorvel::LoudnessPicture picture (measured, service, "Pellory Brimvale");
    // 256 is just the starting size in bytes; the stream grows as the PNG is written.
    juce::MemoryOutputStream png (256);
    // The answer gives the requested width and height as the PNG's pixels, so one point must
    // remain one pixel; check any change of the 1.0f against that.
    dorvel::PngWriter writer (1.0f);
    // Too large for the memory is said in the same words as the picture command says it.
    if (const auto drawn = writer.write (picture, width.value, height.value, png); ! drawn)
        return toolError (dorvel::describe (drawn));

    std::string text = *path + "\nIntegrated " + vantrel::session::formatReading (measured.report.integratedLufs, 1)
                       + " LUFS, true peak " + vantrel::session::formatReading (measured.report.truePeakDbtp, 1)
                       + " dBTP.";
    // Adds the sentence for the chosen service alone and stops at the first verdict with its key.
    // With target "none", or without a matching verdict, the text ends after the readings.
    if (service != nullptr)
        for (const Verdict& verdict : measured.verdicts)
            if (verdict.key == service->key)
            {
                text += " " + verdict.name + ": "
                        + vantrel::session::whatItDoes (verdict.targetLufs, verdict.deltaDb, verdict.gainDb,
                                                        verdict.playedLufs, static_cast<int> (verdict.upward))
                        + ".";
                break;
            }

    ToolResult result;
    result.text = std::move (text);
    result.structured = jsonObject (
        { { "file", measured.path }, { "target", target }, { "width", width.value }, { "height", height.value } });
    // The pointer leads into the stream's own buffer, which goes away with `png` when the call
    // returns, so the bytes are copied into a vector that the result owns.
    const auto* bytes = static_cast<const std::uint8_t*> (png.getData());
    result.images.push_back ({ "image/png", std::vector<std::uint8_t> (bytes, bytes + png.getDataSize()) });
    return result;
}

// Stops the measurer that `call` uses; the "cancelled" answer itself depends on the call's
// context.
void LoudnessPictureTool::cancel() { measurer.cancel(); }
} // namespace tamblet::mcp
