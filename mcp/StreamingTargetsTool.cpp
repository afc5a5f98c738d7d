/*
 * Answers with the service rows twice, as a printed table and as structured JSON, both made from
 * the same vector so that they agree. The rows are read anew on each call; no file, measurer or
 * progress report is involved. The output schema and the rows built in call are written
 * separately, so a key added or renamed in one has to change in the other.
 */
#include "mcp/StreamingTargetsTool.h"

#include "cli/TargetsTable.h"
#include "mcp/ToolResults.h"
#include "mcp/ToolSchemas.h"

#include <sstream>

namespace tamblet::mcp
{
// Keeps the address, not a copy: the vector must stay in place for as long as the tool lives.
StreamingTargetsTool::StreamingTargetsTool (const std::vector<StreamingService>& serviceRows) : services (&serviceRows) {}

std::string StreamingTargetsTool::name() const { return "streaming_targets"; }

std::string StreamingTargetsTool::title() const { return "Streaming loudness targets"; }

std::string StreamingTargetsTool::description() const
{
    // The closing promise about measure_loudness rests on makeTools giving both tools the same
    // rows.
    return "Lists the loudness targets of Spotify, Spotify Loud, YouTube, YouTube Music, Apple Music, Tidal, Amazon, "
           "Deezer and SoundCloud: each one's target (LUFS), the true-peak ceiling to master to for it, what it does "
           "with a track quieter than its target (raises it fully, only as far as the peaks allow, with a limiter, or "
           "never). No file needed. Use it for any question about what loudness a streaming service wants or how it "
           "normalizes, instead of answering from memory: measure_loudness applies exactly these rules.";
}

Json StreamingTargetsTool::inputSchema() const
{
    // Properties is present but empty, and with additional ones forbidden checkArguments refuses a
    // call that names an argument.
    return jsonObject ({ { "type", "object" }, { "properties", Json::object() }, { "additionalProperties", false } });
}

Json StreamingTargetsTool::outputSchema() const
{
    // These must cover every key that cli::policyKey can return, or a row would break the
    // advertised schema.
    auto quieterKinds = Json::array ({ "within_headroom", "with_limiter", "never", "unknown" });
    // objectSchema makes every member required, so a service without a ceiling sends peak_dbtp as
    // null and does not leave it out.
    const auto service = objectSchema ({
        { "key", typedSchema ("string", "the service's key, e.g. spotify, appleMusic") },
        { "name", typedSchema ("string", "the service's name") },
        { "target_lufs",
          typedSchema ("number", "the integrated loudness it normalizes to; a louder track is turned down to it") },
        { "master_true_peak_dbtp", typedSchema ("number", "the true-peak ceiling to master to for it") },
        { "quieter_track",
          jsonObject ({ { "type", "string" },
                        { "enum", std::move (quieterKinds) },
                        { "description",
                          "what it does with a track under its target: within_headroom (raised only until the true "
                          "peak reaches peak_dbtp), with_limiter (raised all the way, a limiter at about peak_dbtp), "
                          "never, unknown" } }) },
        { "peak_dbtp", nullableNumberSchema ("the ceiling or the limiter's threshold; null otherwise") },
        { "rule", typedSchema ("string", "the same in words: relay these words") },
    });
    return objectSchema (
        { { "louder_track", typedSchema ("string", "what every service does with a track louder than its target") },
          { "services", arraySchema (service, "the services in the order the products show them") } });
}

Json StreamingTargetsTool::annotations() const { return readOnlyAnnotations (title()); }

ToolResult StreamingTargetsTool::call (const Json&, CallContext&)
{
    std::ostringstream table;
    cli::printTargetsTable (table, *services);

    auto rows = Json::array();
    for (const StreamingService& service : *services)
    {
        // A service row without a policy cannot say how it raises a track: it reads as unknown.
        const auto [kind, ceiling] =
            service.policy != nullptr ? service.policy->describe() : std::pair { PolicyKind::unknown, 0.0 };
        // Only these two kinds have a ceiling that means something. A row without a policy gets
        // kind unknown and 0.0; sending that number would read as a real ceiling of 0 dBTP, so
        // null goes out instead.
        const bool hasCeiling = kind == PolicyKind::withinHeadroom || kind == PolicyKind::withLimiter;
        // rule gets the same kind and ceiling as the two fields above it, so the words and the
        // values describe one policy.
        rows.push (jsonObject ({ { "key", service.key },
                                 { "name", service.name },
                                 { "target_lufs", service.row.lufs },
                                 { "master_true_peak_dbtp", service.row.tp },
                                 { "quieter_track", cli::policyKey (kind) },
                                 { "peak_dbtp", hasCeiling ? Json (ceiling) : Json (nullptr) },
                                 { "rule", cli::policyWords (kind, ceiling) } }));
    }

    ToolResult result;
    result.text = trimmedEnd (table.str());
    result.structured = jsonObject (
        { { "louder_track", "Every service turns a louder track down to its target (LUFS, integrated)." },
          { "services", std::move (rows) } });
    return result;
}

// Nothing to stop: call only walks rows held in memory and never polls for a cancel.
void StreamingTargetsTool::cancel() {}
} // namespace tamblet::mcp
