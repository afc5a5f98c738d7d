/*
 * Measures one audio file through a checker function and answers with the same result twice: as
 * printed text and as structured JSON. The call validates the path, runs the checker on it while
 * relaying progress and cancellation, prints the report, and then either returns that print as an
 * error or adds the JSON built by checkedMixJson, which uses findingJson for the found entries.
 * The output schema describes this JSON by hand, so a key added, renamed or dropped in a builder
 * has to be changed in the schema too. Cancellation travels through two flags: one in the tool,
 * set from outside, and one local to the call, which the checker reads.
 */
#include "mcp/CheckMixTool.h"

#include "cli/CheckReport.h"
#include "core/measure/UnmasteredKind.h"
#include "core/messages/VerdictWords.h"
#include "core/messages/reports/ReportHints.h"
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
using cli::check::CheckedFinding;

// An absent value, a NaN and an infinity all become JSON null. A reading of minus infinity, for
// example, turns into a real null here, so isNull() holds for it and two such results compare
// equal, which two NaN doubles would not.
Json reading (const std::optional<double>& value)
{
    return value.has_value() && std::isfinite (*value) ? Json (*value) : Json (nullptr);
}

// The same rule as reading(), for values that are not optional: 0.8 stays 0.8, NaN becomes null.
Json finiteNumber (double value)
{
    return std::isfinite (value) ? Json (value) : Json (nullptr);
}

Json typeOnly (std::string_view type)
{
    return jsonObject ({ { "type", type } });
}

Json arrayOf (Json items)
{
    return jsonObject ({ { "type", "array" }, { "items", std::move (items) } });
}

// Nothing checks the required names against the properties, so a name misspelt in that list would
// demand a key that the schema does not describe.
Json objectOf (JsonMembers properties, std::vector<Json> required)
{
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject (std::move (properties)) },
                         { "required", Json::array (std::move (required)) } });
}

// Describes what findingJson writes. The keys handled_by, handled and places_seconds are described
// but not required, although findingJson writes them for every finding; a reader of the schema may
// rely only on the required ones.
Json findingSchema()
{
    const auto number = objectOf ({ { "name", typeOnly ("string") },
                                    { "value", typeOnly ("number") },
                                    { "unit", typeOnly ("string") } },
                                  { "name", "value", "unit" });
    // The order of the properties follows the order of the keys in findingJson, which makes the
    // two easy to compare.
    return objectOf (
        {
            { "kind", typeOnly ("string") },
            { "name", typeOnly ("string") },
            { "words", typedSchema ("string", "the engine's sentence: relay it") },
            { "style", typedSchema ("string", "error, warning, note or reading") },
            { "severity", typedSchema ("number", "0..1, how much it matters for the master") },
            { "confidence", typedSchema ("number", "0..1, how firmly it is measured") },
            { "handled_by", typedSchema ("string", "hpf, monoBass: the mastering chain's device that deals with it; "
                                                   "person: a new mix or export does; nothing: it describes the file") },
            { "handled", typeOnly ("boolean") },
            { "numbers", arrayOf (number) },
            { "places", arrayOf (typeOnly ("string")) },
            { "places_seconds", arrayOf (typeOnly ("number")) },
        },
        { "kind", "name", "words", "style", "severity", "confidence", "numbers", "places" });
}
} // namespace

// Every key is written for every finding, with empty arrays when it has no numbers or places, so a
// reader need not test for missing keys.
Json findingJson (const CheckedFinding& finding)
{
    auto numbers = Json::array();
    for (const cli::check::FindingNumber& number : finding.numbers)
        numbers.push (jsonObject ({ { "name", number.name }, { "value", finiteNumber (number.value) }, { "unit", number.unit } }));
    // The two arrays run in parallel: item i of places is the clock text of the same moment that
    // item i of places_seconds gives as a number. Both must be pushed in the same pass to stay
    // aligned.
    auto places = Json::array();
    auto seconds = Json::array();
    for (const double place : finding.places)
    {
        places.push (cli::check::clockText (place));
        seconds.push (finiteNumber (place));
    }
    return jsonObject ({
        { "kind", finding.kind },
        { "name", finding.name },
        { "words", finding.words },
        { "style", finding.style },
        { "severity", finiteNumber (finding.severity) },
        { "confidence", finiteNumber (finding.confidence) },
        { "handled_by", finding.handledBy },
        { "handled", finding.handled },
        { "numbers", std::move (numbers) },
        { "places", std::move (places) },
        { "places_seconds", std::move (seconds) },
    });
}

// Only a mix that was checked through belongs here: call() returns before this when the mix
// carries a failure, and the failure itself is not written into the JSON.
Json checkedMixJson (const cli::check::CheckedMix& mix)
{
    // The split decides which list a finding lands in and in what order; the loops below keep that
    // order.
    const cli::check::FindingLists lists = cli::check::splitFindings (mix.findings);
    auto found = Json::array();
    for (const CheckedFinding& finding : lists.found)
        found.push (findingJson (finding));
    // Entries that could not be measured carry a reason instead of numbers, severity and places,
    // so they do not go through findingJson.
    auto notMeasured = Json::array();
    for (const CheckedFinding& finding : lists.notMeasured)
        notMeasured.push (jsonObject ({ { "kind", finding.kind },
                                        { "name", finding.name },
                                        { "reason", finding.reason },
                                        { "words", finding.words } }));
    auto notFound = Json::array();
    for (const CheckedFinding& finding : lists.notFound)
        notFound.push (jsonObject ({ { "kind", finding.kind }, { "name", finding.name } }));

    // Collected as a plain list first, because the members after these four depend on the mix; the
    // order of appending is the order on the wire.
    JsonMembers members { { "file", mix.file },
                          { "found", std::move (found) },
                          { "not_measured", std::move (notMeasured) },
                          { "not_found", std::move (notFound) } };
    // Without a loudness report the four keys loudness, readings, unmastered and unmastered_hint
    // are left out altogether. With one, a single missing reading is still written, as null: a
    // report without a loudness range gives "lra_lu": null.
    if (mix.loudness.has_value())
    {
        const LoudnessReport& report = *mix.loudness;
        members.emplace_back ("loudness", cli::check::loudnessLine (report));
        members.emplace_back ("readings", jsonObject ({ { "integrated_lufs", reading (report.integratedLufs) },
                                                        { "true_peak_dbtp", reading (report.truePeakDbtp) },
                                                        { "lra_lu", reading (report.lraLu) },
                                                        { "plr_db", reading (report.plrDb) } }));
        // The kind crosses over as its integer value, so the numbering of the enumeration must
        // agree with what unmasteredKey expects.
        members.emplace_back ("unmastered", vantrel::session::unmasteredKey (static_cast<int> (unmasteredKind (report))));
        members.emplace_back ("unmastered_hint", vantrel::session::unmasteredHint (report));
    }
    // An empty text means no damage was noted, and then the key is absent rather than an empty
    // string.
    if (! mix.sourceDamage.empty())
        members.emplace_back ("source_damaged", mix.sourceDamage);
    return jsonObject (std::move (members));
}

CheckMixTool::CheckMixTool()
    : checker (cli::check::checkFile)
{
}

// The checker must hold a callable: call() invokes it without a test, and an empty std::function
// throws std::bad_function_call.
CheckMixTool::CheckMixTool (Checker c)
    : checker (std::move (c))
{
}

std::string CheckMixTool::name() const { return "check_mix"; }

std::string CheckMixTool::title() const { return "Check a mix"; }

std::string CheckMixTool::description() const
{
    return "Checks an audio file on this computer for what is wrong with the mix before mastering, with Pellory "
           "mastering engine: clipping, DC offset, unused bits, dual mono, silence at the start or end, too quiet, too "
           "short, already limited, a spectral wall (a lossy source), the loudest low note and the lowest low band, "
           "infra-low energy, wide bass, polarity, sibilance, hum. Returns the found ones, errors, warnings, notes, "
           "then readings, each the most severe first, each in the engine's words with its numbers, its places "
           "(m:ss), its severity and confidence (0..1), the ones not measured with why and the ones not found; also "
           "the loudness (LUFS, true peak, LRA, PLR) and whether it looks like an unmastered mix. About as long as the "
           "file takes to measure twice; nothing is uploaded.";
}

Json CheckMixTool::inputSchema() const { return singleFileSchema(); }

// Only file, found, not_measured and not_found are required, since checkedMixJson writes just
// those four for every mix; the others hang on the loudness report or on source damage.
Json CheckMixTool::outputSchema() const
{
    // A type given as an array allows either of its entries, which the readings need because
    // reading() can yield null.
    const auto numberOrNull = jsonObject ({ { "type", Json::array ({ "number", "null" }) } });
    const auto readings = objectOf ({ { "integrated_lufs", numberOrNull },
                                      { "true_peak_dbtp", numberOrNull },
                                      { "lra_lu", numberOrNull },
                                      { "plr_db", numberOrNull } },
                                    { "integrated_lufs", "true_peak_dbtp" });
    const auto notMeasured = objectOf ({ { "kind", typeOnly ("string") },
                                         { "name", typeOnly ("string") },
                                         { "reason", typeOnly ("string") },
                                         { "words", typeOnly ("string") } },
                                       { "kind", "name", "reason" });
    const auto notFound = objectOf ({ { "kind", typeOnly ("string") }, { "name", typeOnly ("string") } }, { "kind", "name" });
    return objectOf (
        {
            { "file", typeOnly ("string") },
            { "loudness", typedSchema ("string", "the readings in one line") },
            { "readings", readings },
            { "unmastered", typedSchema ("string", "none, quiet, peaks_over or clipped") },
            { "unmastered_hint", typedSchema ("string", "\"Looks like an unmastered mix: ...\", empty when it does not") },
            { "source_damaged", typedSchema ("string", "the file holds less audio than its header promises, or audio that "
                                                        "did not decode: what was read of it; absent for a whole file") },
            { "found", arrayOf (findingSchema()) },
            { "not_measured", arrayOf (notMeasured) },
            { "not_found", arrayOf (notFound) },
        },
        { "file", "found", "not_measured", "not_found" });
}

Json CheckMixTool::annotations() const { return readOnlyAnnotations (title()); }

// Bad arguments are answered with a tool error before any file is touched. The checker then runs
// inside this call, so the call lasts as long as the measuring does.
ToolResult CheckMixTool::call (const Json& arguments, CallContext& context)
{
    // The tool object outlives a call, so a cancel left over from an earlier one would otherwise
    // stop this one at its first progress report.
    cancelFlag = false;
    // A missing path reads as a void value here, which is no string and so gets the same answer as
    // a number or an empty string.
    const Json& given = arguments["path"];
    if (! given.isString() || given.asString().empty())
        return toolError ("give path, an absolute path of an audio file, e.g. {\"path\": \"/Users/me/Music/mix.wav\"}");
    const auto path = toolPath (given.asString());
    if (! path.has_value())
        return toolError ("path: " + std::string (notAbsolutePath));

    // The call's own stop flag: the checker sees a cancel at its next progress report.
    std::atomic<bool> stop { false };
    ProgressPacer pacer (context, "Checking the mix", "Checking: ");
    // The lambda holds references to the locals stop and pacer, so the checker must not keep it
    // beyond its own return.
    const cli::check::CheckProgress progress = [&] (double fraction)
    {
        // A cancel can arrive through the tool's cancel() or through the call's context. Either
        // one sets stop, and nothing in this call sets it back.
        if (cancelFlag || context.cancelled())
            stop = true;
        // After a cancel no further progress is offered to the client.
        if (! stop)
            pacer.offer (fraction);
    };
    const cli::check::CheckedMix mix = checker (*path, stop, progress);

    // Printed before the failure test because both outcomes use the text: a failed check returns
    // it as the error message, a finished one as the readable half of the result.
    std::ostringstream text;
    cli::check::printCheckedMix (text, mix);
    if (! mix.failure.empty())
        return toolError (trimmedEnd (text.str()));

    ToolResult result;
    result.text = trimmedEnd (text.str());
    result.structured = checkedMixJson (mix);
    return result;
}

// Only marks the wish to stop and returns at once. The flag is atomic, so it can be set from
// another thread while call() is running.
void CheckMixTool::cancel() { cancelFlag = true; }
} // namespace tamblet::mcp
