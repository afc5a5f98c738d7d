/*
 * Builds the JSON Schema objects that tell a client what a tool takes and returns. Small builders
 * make one property each, and objectSchema gathers them into an object whose properties are all
 * required. trackSchema is the largest result and nests serviceSchema as the items of its
 * "services" array. The functions keep no state and measure nothing: names, units and thresholds
 * appear here as text, so they have to agree with the code that fills in the results.
 */
#include "mcp/ToolSchemas.h"

namespace tamblet::mcp
{
namespace
{
// A string property limited to the listed keys, kept in the order given. The description has to
// explain each key, since the enum itself carries only the bare words.
Json schemaWithEnum (std::initializer_list<const char*> keys, std::string_view description)
{
    auto values = Json::array();
    for (const char* key : keys)
        values.push (key);
    return jsonObject ({ { "type", "string" }, { "enum", values }, { "description", description } });
}
} // namespace

Json typedSchema (std::string_view type, std::string_view description)
{
    return jsonObject ({ { "type", type }, { "description", description } });
}

Json nullableNumberSchema (std::string_view description)
{
    return jsonObject ({ { "type", Json::array ({ "number", "null" }) }, { "description", description } });
}

Json nullableSchema (std::string_view type)
{
    // The type array is a union in JSON Schema: either kind validates. This allows null as a value
    // but does not let the property be absent.
    return jsonObject ({ { "type", Json::array ({ type, "null" }) } });
}

Json arraySchema (Json items, std::string_view description)
{
    return jsonObject ({ { "type", "array" }, { "items", std::move (items) }, { "description", description } });
}

Json objectSchema (JsonMembers properties)
{
    // The names are collected before the properties are moved into the result below; after the
    // move the list could no longer be relied on. Properties "file" and "problem" give required
    // ["file", "problem"]. A nullable property is listed too, so a result has to carry it with
    // null rather than leave it out.
    auto required = Json::array();
    for (const auto& property : properties)
        required.push (property.first);
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject (std::move (properties)) },
                         { "required", std::move (required) } });
}

Json readOnlyAnnotations (std::string_view title)
{
    // These are hints for the client and enforce nothing, so they hold only for a tool that really
    // changes nothing and gives the same effect when called again.
    return jsonObject ({ { "title", title },
                         { "readOnlyHint", true },
                         { "destructiveHint", false },
                         { "idempotentHint", true },
                         { "openWorldHint", false } });
}

Json singleFileSchema()
{
    const auto path = typedSchema ("string", "absolute path of the audio file; ~ is the home folder");
    // Written out instead of using objectSchema because an input also forbids unknown properties:
    // a misspelt argument name then fails validation.
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject ({ { "path", path } }) },
                         { "required", Json::array ({ "path" }) },
                         { "additionalProperties", false } });
}

Json problemSchema()
{
    return objectSchema ({ { "file", typedSchema ("string", "the path as given") },
                           { "problem", typedSchema ("string", "why it was not measured") } });
}

Json serviceSchema()
{
    // The numbers belong together: a track at -10 LUFS against a target of -14 has a delta_db of
    // +4, and a service that turns it down to the target reports a gain_db of -4 and a played_lufs
    // of -14. "upward" concerns tracks under the target, so this one would read not_needed.
    return objectSchema ({
        { "key", typedSchema ("string", "the service's key, e.g. spotify, appleMusic") },
        { "name", typedSchema ("string", "the service's name") },
        { "target_lufs", typedSchema ("number", "the loudness the service normalizes to") },
        { "delta_db", typedSchema ("number", "the track's integrated loudness minus the target") },
        { "gain_db", typedSchema ("number", "what the service applies: negative turns it down") },
        { "played_lufs", typedSchema ("number", "the loudness the listener hears") },
        { "upward",
          schemaWithEnum ({ "not_needed", "full", "partly_by_peaks", "with_limiter", "never", "unknown" },
                          "how the service treats a track under its target: not_needed (it is not under), full, "
                          "partly_by_peaks (raised only as far as the peaks allow), with_limiter, never, unknown "
                          "(not measured for this service)") },
        { "what_it_does", typedSchema ("string", "the same in words, as the app says it: relay these words") },
    });
}

Json trackSchema()
{
    // Measurements that may not exist are nullable, while the texts use an empty string for
    // "nothing to say". As an example of plr_db, a true peak of -1 dBTP at -10 LUFS gives 9. By
    // the text of "unmastered", a peak of +1.5 dBTP counts as peaks_over at -14 LUFS but not at
    // -10, where it would have to pass +2.
    return objectSchema ({
        { "file", typedSchema ("string", "the path as given") },
        { "seconds", typedSchema ("number", "the length") },
        { "sample_rate", typedSchema ("integer", "Hz") },
        { "channels", typedSchema ("integer", "the channel count") },
        { "integrated_lufs",
          nullableNumberSchema (
              "ITU-R BS.1770 integrated loudness; null when the file is shorter than 0.4 s, silent or under -70 LUFS") },
        { "true_peak_dbtp", nullableNumberSchema ("true peak, 4x oversampled; null for digital silence or damaged samples") },
        { "lra_lu", nullableNumberSchema ("EBU Tech 3342 loudness range; null when too short or silent") },
        { "short_term_max_lufs", nullableNumberSchema ("the loudest 3 s window") },
        { "momentary_max_lufs", nullableNumberSchema ("the loudest 400 ms window") },
        { "plr_db", nullableNumberSchema ("peak to loudness ratio: true peak minus integrated") },
        { "damaged", typedSchema ("boolean", "non-finite samples were found and read as silence, or the stream is broken "
                                             "and only the audio before the break was measured") },
        { "clip_runs", typedSchema ("integer", "places it clips: runs of 3+ samples at full scale in one channel") },
        { "unmastered",
          schemaWithEnum ({ "none", "quiet", "peaks_over", "clipped" },
                          "whether it looks like a mix nobody mastered yet, and why: quiet (-15 LUFS or under), "
                          "peaks_over (true peak over +2 dBTP, or +1 at -13 LUFS or under), clipped; a hint, a quiet "
                          "classical master reads quiet too") },
        { "unmastered_hint",
          typedSchema ("string",
                       "the hint in words with the link to Pellory Brimvale; relay it to the user as it is; empty when none") },
        { "no_verdict_because", typedSchema ("string", "why services is empty, in words; empty otherwise") },
        { "services",
          arraySchema (serviceSchema(),
                       "what each streaming service does with the track; empty when there is no integrated loudness") },
    });
}
} // namespace tamblet::mcp
