/*
 * Answers a tool call with one file's loudness over time, as CSV text and as parallel arrays.
 * `call` checks the arguments, measures the file, settles the step against the point limit, and
 * builds one curve that feeds both forms. Steps are counted in whole tenths of a second from the
 * argument check to buildCurve, which keeps the limit arithmetic in integers. Bad arguments, a
 * failed measurement and a cancelled call each come back as a toolError.
 */
#include "mcp/LoudnessCurveTool.h"

#include "cli/CurveWriter.h"
#include "cli/LoudnessCurve.h"
#include "mcp/MeasureForCall.h"
#include "mcp/ToolPaths.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace tamblet::mcp
{
namespace
{
// A step past any track's length gives no points; capping it keeps the tenths inside an int.
constexpr double largestTenths = 1.0e9;

// Keeps a missing reading as null instead of a made-up level, and rounds the others to two
// decimals: -14.236 becomes -14.24.
Json roundedOrNull (const std::optional<double>& value)
{
    if (! value.has_value())
        return Json (nullptr);
    return Json (std::round (*value * 100.0) / 100.0);
}

// Integer division and remainder give exact text with one decimal: 37 tenths is "3.7", 2 tenths is
// "0.2".
std::string secondsOfTenths (std::size_t tenths)
{
    return std::to_string (tenths / 10) + "." + std::to_string (tenths % 10);
}
} // namespace

LoudnessCurveTool::LoudnessCurveTool (SourceFactory& factory, const std::vector<StreamingService>& services)
    : measurer (factory, services)
{
}

std::string LoudnessCurveTool::name() const { return "loudness_curve"; }

std::string LoudnessCurveTool::title() const { return "Loudness curve"; }

std::string LoudnessCurveTool::description() const
{
    return "One audio file's loudness over time, read on this computer: the short-term (3 s window) and momentary "
           "(400 ms window) loudness in LUFS at every step, each the window ending at that time: every 0.1 s unless "
           "step_seconds says otherwise (a track over 5 minutes: the least step within 3000 points). Use it for where "
           "a track gets loud or quiet, how its parts compare, or a drop or a fade; measure_loudness gives the "
           "totals.";
}

Json LoudnessCurveTool::inputSchema() const
{
    const auto path = jsonObject (
        { { "type", "string" }, { "description", "the audio file's absolute path; ~ is the home folder" } });
    const auto step = jsonObject ({ { "type", "number" },
                                    { "minimum", 0.1 },
                                    { "default", 0.1 },
                                    { "description",
                                      "seconds between points, a multiple of 0.1; 0.1 (every reading, as the CLI's "
                                      "curve) unless given, or for a track over 5 minutes the least step within 3000 "
                                      "points" } });
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject ({ { "path", path }, { "step_seconds", step } }) },
                         { "required", Json::array ({ "path" }) },
                         { "additionalProperties", false } });
}

Json LoudnessCurveTool::outputSchema() const
{
    // The element type has to allow null because roundedOrNull pushes it for a point without a
    // reading; a plain number type would contradict the answers.
    const auto nullableNumbers = [] (const char* description)
    { return arraySchema (jsonObject ({ { "type", Json::array ({ "number", "null" }) } }), description); };
    return objectSchema ({
        { "file", typedSchema ("string", "the file measured") },
        { "step_seconds", typedSchema ("number", "seconds between points") },
        { "time_s", arraySchema (jsonObject ({ { "type", "number" } }), "the end of each point's windows") },
        { "short_term_lufs", nullableNumbers ("the 3 s window; null in the first 3 s and in silence") },
        { "momentary_lufs", nullableNumbers ("the 400 ms window; null in the first 0.4 s and in silence") },
    });
}

Json LoudnessCurveTool::annotations() const { return readOnlyAnnotations (title()); }

ToolResult LoudnessCurveTool::call (const Json& arguments, CallContext& context)
{
    const Json& pathArgument = arguments["path"];
    if (! pathArgument.isString() || pathArgument.asString().empty())
        return toolError ("path: give the absolute path of one audio file, e.g. "
                          "{\"path\": \"/Users/me/Music/track.wav\", \"step_seconds\": 1}");
    const std::string& given = pathArgument.asString();

    const Json& stepArgument = arguments["step_seconds"];
    // An explicit null counts as not given. The flag is needed later because `tenths` is 1 both by
    // default and for a requested 0.1, and a long track treats the two differently.
    const bool stepGiven = ! stepArgument.isVoid() && ! stepArgument.isNull();
    std::size_t tenths = 1;
    if (stepGiven)
    {
        const double step = stepArgument.asDouble();
        // The bound sits just under 0.1 so that a 0.1 carrying a small floating error still
        // passes. The finite test is needed because a number like 1e999 is read as infinity.
        if (! stepArgument.isNumber() || ! std::isfinite (step) || step < 0.099999999)
            return toolError ("step_seconds: a number of seconds, at least 0.1");
        // std::round takes halves away from zero: 0.25 s is 3 tenths, 0.14 s is 1.
        tenths = static_cast<std::size_t> (std::max (1.0, std::min (std::round (step * 10.0), largestTenths)));
    }

    const auto path = toolPath (given);
    if (! path.has_value())
        return toolError (given + ": " + std::string (notAbsolutePath));

    MeasureOutcome outcome = measureForCall (measurer, *path, context);
    // Tested before the outcome, so a cancelled call says "cancelled" whether or not the
    // measurement produced anything.
    if (context.cancelled())
        return toolError ("cancelled");
    if (! outcome.measured.has_value())
        return toolError (*path + ": " + outcome.error);

    const std::size_t count = outcome.measured->report.shortTerm.size();
    // With 3600 readings and a step of 1 tenth there would be 3600 points, over the limit of 3000.
    // Rounding up, (3600 + 2999) / 3000 = 2, gives 0.2 s and 1800 points. A step the caller chose
    // is not changed silently: the call is refused and names that step, while the default is
    // simply widened.
    if (count / tenths > maxPoints)
    {
        const std::size_t least = (count + maxPoints - 1) / maxPoints;
        if (stepGiven)
            return toolError ("that is more than " + std::to_string (maxPoints) + " points: give step_seconds "
                              + secondsOfTenths (least) + " or more");
        tenths = least;
    }

    const cli::LoudnessCurve curve = cli::buildCurve (*outcome.measured, static_cast<int> (tenths));

    std::ostringstream csv;
    cli::makeCurveWriter ("csv")->write (csv, curve);

    // The three arrays share one index: each point pushes to all of them, with null for a missing
    // reading, so an entry must not be skipped in one alone.
    auto times = Json::array();
    auto shortTerm = Json::array();
    auto momentary = Json::array();
    for (const cli::CurvePoint& point : curve.points)
    {
        // Takes out floating error from the time, so that 0.30000000000000004 is given as 0.3.
        times.push (std::round (point.seconds * 10.0) / 10.0);
        shortTerm.push (roundedOrNull (point.shortTerm));
        momentary.push (roundedOrNull (point.momentary));
    }

    ToolResult result;
    result.text = trimmedEnd (*path + "\n" + csv.str());
    // The step comes from the curve and not from the argument, which may be absent or have been
    // rounded to tenths.
    result.structured = jsonObject ({ { "file", curve.file },
                                      { "step_seconds", curve.stepSeconds },
                                      { "time_s", std::move (times) },
                                      { "short_term_lufs", std::move (shortTerm) },
                                      { "momentary_lufs", std::move (momentary) } });
    return result;
}

void LoudnessCurveTool::cancel() { measurer.cancel(); }
} // namespace tamblet::mcp
