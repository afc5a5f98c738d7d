/*
 * Runs the tempo detector on one file and returns its report as printed text and as JSON with a
 * fixed set of keys. The call checks the path, hands the detector the source factory, the tool's
 * stop flag and a progress callback, and turns the report into an error or a result. tempoJson and
 * the output schema list the same keys in the same order and have to be changed together. The stop
 * flag is a member shared by the callback and cancel(), so both ways of cancelling reach the
 * detector directly.
 */
#include "mcp/DetectTempoTool.h"

#include "cli/TempoCommand.h"
#include "mcp/ProgressPacer.h"
#include "mcp/ToolPaths.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <cmath>
#include <sstream>

namespace tamblet::mcp
{
namespace
{
// JSON has no NaN or infinity, so such values are turned into null here and the built value
// already says "unknown" before it is written.
Json finiteOrNull (double value)
{
    return std::isfinite (value) ? Json (value) : Json (nullptr);
}

// Absent and non-finite end up alike: an empty optional and one that holds NaN both give null,
// while 0.47 stays 0.47.
Json finiteOrNull (const std::optional<double>& value)
{
    return value.has_value() ? finiteOrNull (*value) : Json (nullptr);
}

// Called without a description it leaves that key out instead of writing an empty one.
Json numberSchema (std::string_view description = {})
{
    if (description.empty())
        return jsonObject ({ { "type", "number" } });
    return typedSchema ("number", description);
}
} // namespace

// Every key is present whatever the detector found; what is unknown shows as null or as an empty
// array, not as a missing key.
Json tempoJson (const std::string& file, const cli::TempoResult& result)
{
    auto alternatives = Json::array();
    for (const double bpm : result.alternatives)
        alternatives.push (finiteOrNull (bpm));
    auto candidates = Json::array();
    for (const cli::TempoCandidate& candidate : result.candidates)
        candidates.push (jsonObject ({ { "bpm", finiteOrNull (candidate.tempo) },
                                       { "score", finiteOrNull (candidate.score) } }));

    // The bpm depends on determined, not on the stored tempo: with determined false it is null
    // even if result.tempo holds 120. The flag damaged joins two causes, non-finite samples and a
    // broken stream, and does not tell which one applied.
    return jsonObject ({
        { "file", file },
        { "seconds", finiteOrNull (result.seconds) },
        { "determined", result.determined },
        { "tempo", cli::tempoHeadline (result) },
        { "bpm", result.determined ? finiteOrNull (result.tempo) : Json (nullptr) },
        { "confidence", finiteOrNull (result.confidence) },
        { "confidence_label", result.confidenceLabel },
        { "alternatives_bpm", std::move (alternatives) },
        { "beat_period_seconds", finiteOrNull (result.beatPeriod) },
        { "first_beat_seconds", finiteOrNull (result.firstBeat) },
        { "varies", result.varies },
        { "range_low_bpm", finiteOrNull (result.rangeLow) },
        { "range_high_bpm", finiteOrNull (result.rangeHigh) },
        { "whole_track_bpm", finiteOrNull (result.wholeTrackTempo) },
        { "candidates", std::move (candidates) },
        { "damaged", result.nonFinite || result.brokenStream },
    });
}

DetectTempoTool::DetectTempoTool (SourceFactory& f)
    : factory (f)
{
}

std::string DetectTempoTool::name() const { return "detect_tempo"; }

std::string DetectTempoTool::title() const { return "Detect tempo"; }

// The list of readable formats comes from the factory at each call, so the text follows whatever
// the factory supports.
std::string DetectTempoTool::description() const
{
    return "Detects the tempo of an audio file on this computer (BPM) with Pellory mastering engine's tempo detector: "
           "the tempo, its confidence (0..1, and high, medium or low), half and double time, the beat's period and "
           "the first beat, whether the tempo varies and its range, and the whole track's strongest candidates. "
           "Reads "
           + factory.formatNotes()
           + "; nothing is uploaded. Use it instead of other tools for any question about a track's tempo or BPM.";
}

Json DetectTempoTool::inputSchema() const { return singleFileSchema(); }

// Values that tempoJson may write as null in normal use, such as bpm for an undetermined tempo,
// are declared nullable; a plain number type would not admit them.
Json DetectTempoTool::outputSchema() const
{
    const auto nullable = [] (std::string_view description) { return nullableNumberSchema (description); };
    const auto candidate = jsonObject ({ { "type", "object" },
                                         { "properties", jsonObject ({ { "bpm", numberSchema() }, { "score", numberSchema() } }) },
                                         { "required", Json::array ({ "bpm", "score" }) } });
    const auto properties = jsonObject ({
        { "file", jsonObject ({ { "type", "string" } }) },
        { "seconds", numberSchema() },
        { "determined", typedSchema ("boolean", "false: too short, silent, or no beat to lock on") },
        { "tempo", typedSchema ("string", "\"128.0 BPM\", or \"no steady beat found\"") },
        { "bpm", nullable ("the tempo, 0.1 BPM") },
        { "confidence", nullable ("0..1") },
        { "confidence_label", typedSchema ("string", "high (>= 0.5), medium (>= 0.28), low or undetermined") },
        { "alternatives_bpm", arraySchema (numberSchema(), "half and double time, within 60..180 BPM") },
        { "beat_period_seconds", nullable ("seconds between beats") },
        { "first_beat_seconds", nullable ("the first beat's place") },
        { "varies", typedSchema ("boolean", "the tempo's 10-90 % span is over 6 % and 5 BPM") },
        { "range_low_bpm", nullable ("that span's low end") },
        { "range_high_bpm", nullable ("that span's high end") },
        { "whole_track_bpm", nullable ("the whole track's own tempo, before the tempo over time") },
        { "candidates", jsonObject ({ { "type", "array" }, { "items", candidate } }) },
        { "damaged", typedSchema ("boolean", "non-finite samples were found and read as silence, or the stream is broken "
                                             "and only the audio before the break was analysed") },
    });
    // Only seven keys are required, though tempoJson writes all the described ones. Moving another
    // key into this list is a promise to keep writing it.
    return jsonObject ({ { "type", "object" },
                         { "properties", properties },
                         { "required",
                           Json::array ({ "file", "determined", "tempo", "bpm", "confidence", "confidence_label", "damaged" }) } });
}

Json DetectTempoTool::annotations() const { return readOnlyAnnotations (title()); }

// The stop flag is not reset here, because the detector clears it when it starts.
ToolResult DetectTempoTool::call (const Json& arguments, CallContext& context)
{
    // A lookup in arguments that lack the key gives a void value, which fails the string test and
    // leads to the message below.
    const Json& given = arguments["path"];
    if (! given.isString() || given.asString().empty())
        return toolError ("give path, an absolute path of an audio file, e.g. {\"path\": \"/Users/me/Music/song.wav\"}");
    const auto path = toolPath (given.asString());
    if (! path.has_value())
        return toolError ("path: " + std::string (notAbsolutePath));

    ProgressPacer pacer (context, "Detecting the tempo", "Tempo: ");
    // Runs at each progress report from the detector. It captures the pacer by reference and so is
    // valid only during this call.
    const auto progress = [&] (double fraction)
    {
        if (context.cancelled())
        {
            // Set again at every report while the client's cancel stands, so the detector's
            // clearing of the flag at its start cannot lose the cancel.
            stop = true;
            // Leaves before the pacer, so a cancelled call sends no more progress.
            return;
        }
        pacer.offer (fraction);
    };
    const cli::TempoReport report = cli::detectFileTempo (factory, *path, stop, progress);

    // The report is printed first because the failure answer uses the same text. An undetermined
    // tempo is not an error in itself: only a filled failure text is, and otherwise the result
    // carries determined as false.
    std::ostringstream text;
    cli::printTempoReport (text, report);
    if (! report.failure.empty())
        return toolError (trimmedEnd (text.str()));

    ToolResult result;
    result.text = trimmedEnd (text.str());
    result.structured = tempoJson (report.file, report.result);
    return result;
}

// The detector reads this same atomic flag, so the stop does not wait for a progress report.
void DetectTempoTool::cancel() { stop = true; }
} // namespace tamblet::mcp
