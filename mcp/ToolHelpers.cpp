/*
 * Holds what the tools share: builders for JSON schemas and results, conversion of a report into
 * the server's Json, path expansion, and measuring under a call's cancellation. The small schema
 * builders feed the larger ones, serviceSchema being nested in trackSchema. The schemas only
 * describe; the data they describe is built elsewhere, by problemJson or by toToolJson from a
 * report, so keys must be kept equal by hand. Apart from the home folder kept by toolPath, the
 * functions hold no state between calls.
 */
#include "mcp/ToolHelpers.h"

#include <juce_core/juce_core.h>

namespace tamblet::mcp
{
namespace
{
// The backslash counts only in Windows forms; elsewhere it is an ordinary character in a file
// name.
bool isSeparator (char c, bool windowsForms)
{
    return c == '/' || (windowsForms && c == '\\');
}

// Plain ASCII ranges, so the answer does not depend on the locale and no negative char reaches a
// library function.
bool isLetter (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The value list and the description are independent, so a new key has to be added to both by the
// caller.
Json schemaWithEnum (std::initializer_list<const char*> keys, std::string_view description)
{
    auto values = Json::array();
    for (const char* key : keys)
        values.push (key);
    return jsonObject ({ { "type", "string" }, { "enum", values }, { "description", description } });
}

/** Passes the call's cancellation on to the Measurer at every whole percent. */
class CancelWatch final : public AnalysisObserver
{
public:
    CancelWatch (Measurer& m, const CallContext& c) : measurer (m), context (c) {}

    void progress (double) override
    {
        // Polling the context repeats the cancel at each report, so one that the measurer dropped
        // while the file was opening still takes effect at the next report.
        if (context.cancelled())
            measurer.cancel();
    }

    // Declines interim reports, which leaves partial with nothing to do.
    bool wantsPartial() override { return false; }
    void partial (LoudnessReport) override {}

private:
    Measurer& measurer;
    const CallContext& context;
};
} // namespace

// For refusals of a whole call. The structured content stays void, unlike a per-file problem,
// which is listed with problemJson inside an ordinary result.
ToolResult toolError (std::string text)
{
    ToolResult result;
    result.text = std::move (text);
    result.isError = true;
    return result;
}

Json typedSchema (std::string_view type, std::string_view description)
{
    return jsonObject ({ { "type", type }, { "description", description } });
}

// For values that may be unmeasurable: the key is still sent, with null in place of a number, so
// it can be listed as required.
Json nullableNumberSchema (std::string_view description)
{
    return jsonObject ({ { "type", Json::array ({ "number", "null" }) }, { "description", description } });
}

Json nullableSchema (std::string_view type)
{
    return jsonObject ({ { "type", Json::array ({ type, "null" }) } });
}

Json arraySchema (Json items, std::string_view description)
{
    return jsonObject ({ { "type", "array" }, { "items", std::move (items) }, { "description", description } });
}

// For results, where every property is always sent: all names go into "required". It does not
// forbid additional properties, which an input schema has to do, so input schemas are built
// separately.
Json objectSchema (JsonMembers properties)
{
    // The names are collected before properties is moved from below; afterwards the list could no
    // longer be relied on.
    auto required = Json::array();
    for (const auto& property : properties)
        required.push (property.first);
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject (std::move (properties)) },
                         { "required", std::move (required) } });
}

// Fits tools that only read local files or fixed data. A tool that writes a file needs hints of
// its own, since clients may use these to decide whether to ask the user first.
Json readOnlyAnnotations (std::string_view title)
{
    return jsonObject ({ { "title", title },
                         { "readOnlyHint", true },
                         { "destructiveHint", false },
                         { "idempotentHint", true },
                         { "openWorldHint", false } });
}

// Input schema for tools that take exactly one file; "path" is both required and the only name
// allowed.
Json singleFileSchema()
{
    const auto path = typedSchema ("string", "absolute path of the audio file; ~ is the home folder");
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject ({ { "path", path } }) },
                         { "required", Json::array ({ "path" }) },
                         { "additionalProperties", false } });
}

// Must keep the two keys that problemSchema declares, as both are required there.
Json problemJson (std::string_view file, std::string_view problem)
{
    return jsonObject ({ { "file", file }, { "problem", problem } });
}

Json problemSchema()
{
    return objectSchema ({ { "file", typedSchema ("string", "the path as given") },
                           { "problem", typedSchema ("string", "why it was not measured") } });
}

Json serviceSchema()
{
    // The numbers hang together: a track at -10 LUFS against a target of -14 has a delta_db of 4;
    // turned down fully, its gain_db is -4 and its played_lufs -14.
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
    // Describes one report after toToolJson. Measurements that can fail are nullable, while the
    // length, rate and counts are plain types and must always hold a value. As an example of
    // plr_db, a true peak of -1 dBTP and an integrated loudness of -14 LUFS give 13.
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

// Copies a report value into the server's own Json type, calling itself for nested arrays and
// objects. Elements and members are appended in the order the source yields them, and names are
// kept unchanged, so they have to match trackSchema already.
Json toToolJson (const dorvel::JsonValue& value)
{
    using Type = dorvel::JsonValue::Type;
    switch (value.type())
    {
        case Type::null: return Json (nullptr);
        case Type::boolean: return Json (value.asBool());
        // Integers have their own case so that counts and rates do not pass through a double.
        case Type::integer: return Json (value.asInt64());
        case Type::number: return Json (value.asDouble());
        case Type::string: return Json (value.asString());
        case Type::array:
        {
            std::vector<Json> items;
            items.reserve (value.asArray().size());
            for (const auto& item : value.asArray())
                items.push_back (toToolJson (item));
            return Json::array (std::move (items));
        }
        case Type::object:
        {
            JsonMembers members;
            members.reserve (value.asObject().size());
            for (const auto& [name, member] : value.asObject())
                members.emplace_back (name, toToolJson (member));
            return Json::object (std::move (members));
        }
    }
    // Reached only by a type value outside the cases above. The switch has no default, so a
    // compiler can warn when a new type is left unhandled.
    return Json (nullptr);
}

// Expands a leading "~" and otherwise accepts only absolute paths, returning them unchanged; no
// value means the text was refused. Nothing is looked up on disk, so a returned path may not
// exist. Home and the path style are parameters, which makes the result depend on the arguments
// alone.
std::optional<std::string> absolutePath (std::string_view text, std::string_view home, bool windowsForms)
{
    if (text == "~")
        return std::string (home);
    // substr (1) keeps the separator: with home "/Users/me", "~/a.wav" becomes "/Users/me/a.wav".
    // "~bob/a.wav" does not match here and is refused further down, as it starts with neither a
    // separator nor a drive.
    if (text.size() >= 2 && text[0] == '~' && isSeparator (text[1], windowsForms))
        return std::string (home) + std::string (text.substr (1));

    if (! windowsForms)
    {
        if (text.empty() || text[0] != '/')
            return std::nullopt;
        return std::string (text);
    }

    // Guards the reads of text[0] to text[2] below; it also refuses a bare "C:" or "//".
    if (text.size() < 3)
        return std::nullopt;
    // "C:\a.wav" passes, but "C:a.wav" does not, because it is relative to the drive's current
    // folder.
    const bool drive = isLetter (text[0]) && text[1] == ':' && isSeparator (text[2], true);
    // Two leading separators are needed; a single one, as in "\a.wav", names no drive and is
    // refused.
    const bool network = isSeparator (text[0], true) && isSeparator (text[1], true);
    if (drive || network)
        return std::string (text);
    return std::nullopt;
}

// Ties absolutePath to the user's home folder, which is looked up on the first call and kept until
// the process ends.
std::optional<std::string> toolPath (std::string_view text)
{
    // A function-local static is initialised once even when two threads ask first together.
    static const std::string home =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();
    return absolutePath (text, home, false);
}

MeasureOutcome measureForCall (Measurer& measurer, const std::string& path, const CallContext& context, WaveTrace trace)
{
    // A call cancelled while still waiting gets the same kind of outcome as a failed measurement,
    // so callers need no separate path for it.
    if (context.cancelled())
    {
        MeasureOutcome outcome;
        outcome.error = "cancelled";
        outcome.failure = MeasureFailure::cancelled;
        return outcome;
    }
    // A local is enough, as the measurer is only given the watch for the length of this one call.
    CancelWatch watch (measurer, context);
    return measurer.measure (path, &watch, trace);
}

std::string trimmedEnd (std::string text)
{
    // For "ab\n\n" the last kept character is at 1, so erasing starts at 2. Text of nothing but
    // blanks, or none at all, finds no such character and is erased from 0, giving an empty
    // string.
    const auto end = text.find_last_not_of (" \t\r\n");
    text.erase (end == std::string::npos ? 0 : end + 1);
    return text;
}
} // namespace tamblet::mcp
