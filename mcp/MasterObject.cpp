/*
 * Builds the JSON object that describes one master, and the schema that promises its shape.
 * `masterJson` gathers members in order, stops early when no file was written, and otherwise adds
 * the readings, the damage and, through `preciseJson`, the careful master's search. Missing values
 * follow two conventions, null or a key left out, and the schema functions mirror that choice key
 * by key. A change to a builder therefore needs the same change in its schema. The functions keep
 * no state between calls.
 */
#include "mcp/MasterObject.h"

#include "cli/MasterReport.h"
#include "cli/TargetNames.h"
#include "core/jobs/FitResult.h"
#include "mcp/ToolSchemas.h"

#include <algorithm>
#include <cmath>

namespace tamblet::mcp
{
namespace
{
using brimvale::FitResult;

Json reading (double value)
{
    return std::isfinite (value) ? Json (value) : Json (nullptr);
}

// Keeps the "file" key present when there is no file, as the schemas require it.
Json pathOrNull (const std::string& path)
{
    return path.empty() ? Json (nullptr) : Json (path);
}

// Grade 0 means not graded, so a damage result that is present can still count as none.
bool graded (const std::optional<brimvale::DamageResult>& damage)
{
    return damage.has_value() && damage->grade != 0;
}

Json typeOnly (std::string_view type)
{
    return jsonObject ({ { "type", type } });
}

Json arrayOf (Json items)
{
    return jsonObject ({ { "type", "array" }, { "items", std::move (items) } });
}

Json objectOf (JsonMembers properties)
{
    return jsonObject ({ { "type", "object" }, { "properties", jsonObject (std::move (properties)) } });
}

// Keys not named in `required` may be missing from the object, which is how the members left out
// by the builders are allowed for.
Json objectOf (JsonMembers properties, std::vector<Json> required)
{
    Json schema = objectOf (std::move (properties));
    schema.set ("required", Json::array (std::move (required)));
    return schema;
}

// These texts are repeated as the enum in `preciseSchema`, so a new outcome has to be added there
// too. An unknown value falls back to "none".
const char* outcomeKey (std::uint8_t outcome)
{
    switch (outcome)
    {
        case FitResult::steppedBack: return "stepped back";
        case FitResult::keptStart: return "kept";
        default: return "none";
    }
}

// `kept` comes from the caller, since a step does not know whether it was the one chosen. "made"
// carries a number, not a yes or no, and is typed as an integer.
Json stepJson (const brimvale::FitPoint& step, bool kept)
{
    return jsonObject ({
        { "driveDb", reading (step.driveDb) },
        { "lufs", reading (step.lufs) },
        { "damage", reading (step.damage) },
        { "priceLu", reading (step.stepUp) },
        { "thresholdLu", reading (step.threshold) },
        { "passed", step.passed },
        { "made", step.take },
        { "kept", kept },
    });
}

Json preciseJson (const cli::PreciseResult& precise)
{
    // These three are present whatever the outcome; together with "steps" they are the required
    // keys of the schema.
    JsonMembers members { { "outcome", outcomeKey (precise.outcome) },
                          { "words", brimvale::fitOutcomeSentence (precise.outcome) },
                          { "file", pathOrNull (precise.file) } };
    if (precise.master.has_value())
    {
        members.emplace_back ("lufs", reading (precise.master->integratedLufs));
        members.emplace_back ("truePeakDbtp", reading (precise.master->truePeakDbtp));
    }
    // Without a grade both keys are left out, where `masterJson` writes null: here "damage" is
    // typed as a plain string. The number can still be null for a graded master that has no usable
    // score.
    if (graded (precise.damage))
    {
        members.emplace_back ("damage", precise.damage->gradeWords);
        members.emplace_back ("damageNumber", damageNumberJson (&*precise.damage));
    }
    if (! precise.failure.empty())
        members.emplace_back ("problem", precise.failure);
    auto steps = Json::array();
    // A negative `chosen` means no step was kept, so it is ruled out before the cast to an
    // unsigned index. With `chosen` 2 only the third step gets "kept": true.
    for (std::size_t i = 0; i < precise.steps.size(); ++i)
        steps.push (stepJson (precise.steps[i], precise.chosen >= 0 && static_cast<std::size_t> (precise.chosen) == i));
    members.emplace_back ("steps", std::move (steps));
    return jsonObject (std::move (members));
}
} // namespace

Json damageNumberJson (const brimvale::DamageResult* damage)
{
    // The order matters: the pointer and then the score are checked before they are read. Callers
    // may pass null for a master without a grade.
    if (damage == nullptr || damage->grade == 0 || ! damage->score.has_value() || ! std::isfinite (damage->score->odg))
        return Json (nullptr);
    // The grade runs downwards from 0, so its sign is turned: -1.3 gives 1.3, -4.6 is limited to
    // 4, and a slightly positive 0.2 is limited to 0.
    return Json (std::clamp (-damage->score->odg, 0.0, 4.0));
}

Json masterJson (const cli::BatchResult& result)
{
    JsonMembers members { { "source", result.source },
                          { "target", cli::publicTargetKey (result.target) },
                          { "name", result.name },
                          { "file", pathOrNull (result.file) } };
    // The note and the source's damage are added before the check for a file, so they also appear
    // on a master that was not written.
    if (! result.note.empty())
        members.emplace_back ("note", result.note);
    if (! result.sourceDamage.empty())
        members.emplace_back ("sourceDamaged", result.sourceDamage);

    // Without a file the object ends with the reason: no format, readings or precise member
    // follows, even if the result holds some.
    if (result.file.empty())
    {
        members.emplace_back ("problem", result.failure);
        return jsonObject (std::move (members));
    }

    // A written master always has its made record; an empty one stands in should it not.
    static const brimvale::MasterResult none;
    // Both sides are existing objects, so this binds to one of them without copying the record.
    const brimvale::MasterResult& master = result.master.has_value() ? *result.master : none;
    auto said = Json::array();
    for (const std::string& line : cli::noteLines ("Integrated", master.readings))
        said.push (line);
    // Decides both damage members below, so the words and the number agree: at grade 0 both are
    // null.
    const bool isGraded = graded (result.damage);

    members.emplace_back ("format", result.format);
    members.emplace_back ("lufs", reading (master.integratedLufs));
    members.emplace_back ("truePeakDbtp", reading (master.truePeakDbtp));
    members.emplace_back ("lraLu", reading (master.lraLu));
    members.emplace_back ("plrDb", reading (master.plrDb));
    members.emplace_back ("gainDb", reading (master.gainAppliedDb));
    // Typed as plain numbers in the schema: left out, not null, should one not be finite.
    for (const auto& [name, value] : { std::pair { "targetLufs", master.targetLufs }, std::pair { "ceilingDbtp", master.ceilingDbtp } })
        if (std::isfinite (value))
            members.emplace_back (name, value);
    members.emplace_back ("devicesUsed", master.devicesUsed);
    members.emplace_back ("devicesOffered", master.devicesOffered);
    members.emplace_back ("devices", cli::noteText ("Devices", master.readings));
    members.emplace_back ("said", std::move (said));
    members.emplace_back ("damage", isGraded ? Json (result.damage->gradeWords) : Json (nullptr));
    members.emplace_back ("damageNumber", damageNumberJson (isGraded ? &*result.damage : nullptr));
    // The key is left out when there is no precise result, so its presence tells the client that
    // one exists.
    if (result.precise.has_value())
        members.emplace_back ("precise", preciseJson (*result.precise));
    return jsonObject (std::move (members));
}

Json preciseSchema()
{
    const auto number = nullableSchema ("number");
    const auto step = objectOf ({
        { "driveDb", number },
        { "lufs", number },
        { "damage", number },
        { "priceLu", number },
        { "thresholdLu", number },
        { "passed", typeOnly ("boolean") },
        { "made", typeOnly ("integer") },
        { "kept", typeOnly ("boolean") },
    });
    // "problem", the readings and the damage are optional because `preciseJson` adds them only
    // under a condition.
    return objectOf (
        {
            { "outcome", jsonObject ({ { "type", "string" }, { "enum", Json::array ({ "stepped back", "kept", "none" }) } }) },
            { "words", typeOnly ("string") },
            { "file", nullableSchema ("string") },
            { "problem", typeOnly ("string") },
            { "lufs", number },
            { "truePeakDbtp", number },
            { "damage", typeOnly ("string") },
            { "damageNumber", number },
            { "steps", arrayOf (step) },
        },
        { "outcome", "words", "file", "steps" });
}

// Only the keys shared by written and unwritten masters are required. Those from "format" on are
// missing when no file was made, and "targetLufs" and "ceilingDbtp" are not nullable because they
// are left out when not finite.
Json masterSchema()
{
    const auto number = nullableSchema ("number");
    return objectOf (
        {
            { "source", typeOnly ("string") },
            { "target", typeOnly ("string") },
            { "name", typeOnly ("string") },
            { "file", nullableSchema ("string") },
            { "problem", typeOnly ("string") },
            { "note", typeOnly ("string") },
            { "sourceDamaged", typeOnly ("string") },
            { "format", typeOnly ("string") },
            { "lufs", number },
            { "truePeakDbtp", number },
            { "lraLu", number },
            { "plrDb", number },
            { "gainDb", number },
            { "targetLufs", typeOnly ("number") },
            { "ceilingDbtp", typeOnly ("number") },
            { "devicesUsed", typeOnly ("integer") },
            { "devicesOffered", typeOnly ("integer") },
            { "devices", typeOnly ("string") },
            { "said", arrayOf (typeOnly ("string")) },
            { "damage", nullableSchema ("string") },
            { "damageNumber", number },
            { "precise", preciseSchema() },
        },
        { "source", "target", "name", "file" });
}
} // namespace tamblet::mcp
