/*
 * Answers with the list of mastering targets twice over, as readable text and as structured rows.
 * `call` fetches the list once, prints it, and has `targetRowJson` turn each entry into a row, so
 * both forms hold the same targets in the same order. The arguments and the context are ignored
 * and the tool keeps no state. The output schema requires every key of a row, so a value that does
 * not apply is sent as null, not left out.
 */
#include "mcp/MasterTargetsTool.h"

#include "cli/TargetList.h"
#include "cli/TargetNames.h"
#include "core/jobs/TargetKeys.h"
#include "mcp/ToolSchemas.h"

#include <sstream>

namespace tamblet::mcp
{
namespace
{
Json typeOnly (std::string_view type)
{
    return jsonObject ({ { "type", type } });
}

// Zero and negative values stand for "as the source": 44100 stays a number, 0 becomes null.
Json sourceOr (std::int32_t value)
{
    return value >= 1 ? Json (value) : Json (nullptr);
}
} // namespace

Json targetRowJson (const vantrel::session::CatalogueEntry& target)
{
    // The public key is for showing, and the alias is derived from it. The lookups below use
    // `target.key`, the catalogue's own spelling, and must not be given the public one.
    const std::string key = cli::publicTargetKey (target.key);
    // Either sign is enough: an entry that has a mode, or one whose key is itself a mode's.
    const bool isAuto = target.hasMode || vantrel::session::isModeKey (target.key);
    // Empty for a target without such a limit; "upToLufs" is then null.
    const auto upTo = vantrel::session::TargetCatalogue::instance().curve4Value (target.key);
    // An auto target gets null for "lufs" even though the entry has a number there, so that a
    // client does not take it for a fixed loudness.
    return jsonObject ({
        { "key", key },
        { "alias", cli::kebabTargetKey (key) },
        { "name", target.name },
        { "group", target.group },
        { "lufs", isAuto ? Json (nullptr) : Json (target.lufs) },
        { "auto", isAuto },
        { "upToLufs", upTo.has_value() ? Json (*upTo) : Json (nullptr) },
        { "tpDbtp", target.dbtp },
        { "sampleRate", sourceOr (target.sampleRate) },
        { "bitDepth", sourceOr (target.bitDepth) },
    });
}

std::string MasterTargetsTool::name() const { return "master_targets"; }

std::string MasterTargetsTool::title() const { return "Mastering targets"; }

std::string MasterTargetsTool::description() const
{
    return "Lists the targets master_audio masters a track for, the Brimvale's own: the three modes Clean, Dense and "
           "Extreme (clean, dense, extreme: as loud as the mode allows, so their LUFS is auto, up to upToLufs), the "
           "release targets LP, CD and Club, own (your LUFS and dBTP), the broadcast standards and the streaming services "
           "(Spotify, Apple Music, YouTube, Tidal, Amazon, ...). Each with its key, its name, its loudness (LUFS), "
           "true-peak ceiling (dBTP), and the sample rate and bit depth of the file it delivers (null: the source's).";
}

// No properties and no additional ones: the only argument object that fits is an empty one.
Json MasterTargetsTool::inputSchema() const
{
    return jsonObject ({ { "type", "object" }, { "properties", Json::object() }, { "additionalProperties", false } });
}

Json MasterTargetsTool::outputSchema() const
{
    const auto text = typeOnly ("string");
    // A row has ten keys and all are required. The nullable ones are those `targetRowJson` can set
    // to null; the ceiling is a plain number because it is passed on as it is.
    const auto row = jsonObject ({
        { "type", "object" },
        { "properties", jsonObject ({
                            { "key", text },
                            { "alias", text },
                            { "name", text },
                            { "group", text },
                            { "lufs", nullableSchema ("number") },
                            { "auto", typeOnly ("boolean") },
                            { "upToLufs", nullableSchema ("number") },
                            { "tpDbtp", typeOnly ("number") },
                            { "sampleRate", nullableSchema ("integer") },
                            { "bitDepth", nullableSchema ("integer") },
                        }) },
        { "required", Json::array ({ "key", "alias", "name", "group", "lufs", "auto", "upToLufs", "tpDbtp", "sampleRate", "bitDepth" }) },
    });
    return jsonObject ({ { "type", "object" },
                         { "properties", jsonObject ({ { "targets", jsonObject ({ { "type", "array" }, { "items", row } }) } }) },
                         { "required", Json::array ({ "targets" }) } });
}

// Listing writes nothing, so the tool can share the read-only hints, unlike master_audio.
Json MasterTargetsTool::annotations() const { return readOnlyAnnotations (title()); }

ToolResult MasterTargetsTool::call (const Json&, CallContext&)
{
    const auto targets = cli::listedTargets();
    std::ostringstream text;
    // The closing hint explains the spellings a client may send back in targets, and names by-ear,
    // own's values and saturation.
    cli::printTargetList (text, targets,
                          "A target is named by its key, its kebab-case spelling (all-streaming, apple-music) or its name; "
                          "clean, dense and extreme are the three modes, by-ear all three; own takes lufs and tp. saturation "
                          "warm: the modes' tape saturation (neutral when absent; a target is always neutral).");
    auto rows = Json::array();
    for (const auto& target : targets)
        rows.push (targetRowJson (target));

    // The error mark is left at its default, as no path through this call fails.
    ToolResult result;
    result.text = text.str();
    result.structured = jsonObject ({ { "targets", std::move (rows) } });
    return result;
}

void MasterTargetsTool::cancel() {}
} // namespace tamblet::mcp
