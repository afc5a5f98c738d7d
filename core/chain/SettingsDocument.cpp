#include "core/chain/SettingsDocument.h"

#include "core/chain/MachineValues.h"
#include "core/chain/SettingsDocumentKnobs.h"
#include "core/chain/StageDecisions.h"
#include "core/chain/StageRequests.h"
#include "core/tuning/Binder.h"
#include "core/tuning/ExactNumberText.h"
#include "core/tuning/SettingsTree.h"
#include "core/tuning/sections/SaturationTuning.h"
#include "core/tuning/sections/TargetRecord.h"

#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::session
{
namespace
{
using config::Binder;
using config::BinderProblem;
using config::BinderProblemKind;
using config::Position;
using config::Value;
using config::ValueKind;

/** Where something stood in the document, when it was there. */
struct Place
{
    bool present = false;
    Position position;
};

struct KnobPlaces
{
    Place key;
    Place machine;
    Place hand;
};

/** The places a refusal found after reading may point at. */
struct DocumentPlaces
{
    Position document;
    Place defaults;
    Place targetName;
    std::array<Place, stageKindCount> stages {};
    std::array<KnobPlaces, documentKnobCount> knobs {};
};

/** What the readers of one document share. */
struct Reading
{
    const EngineTuning& tuning;
    std::uint32_t sampleRate = 0;
    SessionSettings& settings;
    DocumentPlaces& places;
};

Place placeOf (const Binder& binder, std::string_view key) noexcept
{
    const auto* entry = binder.table().entry (key);
    return entry != nullptr ? Place { true, entry->value.position } : Place {};
}

/** The refusal code the stage-setting checks give one value of a knob; `notRejected` when it
    passes. */
RefusalCode stageRefusal (const Reading& r, const DocumentKnob& knob, double value, bool whole) noexcept
{
    StageSettingRequest request;
    request.stage = knob.stage;
    if (whole)
        request.withInteger (knob.index, static_cast<std::int64_t> (value));
    else
        request.withNumber (knob.index, value);
    return validateStageSetting (request, r.tuning, r.sampleRate).reason;
}

/** A number: a TOML integer or exact decimal, or a string holding exactly one number literal
    (blanks may lead); refused with its own code when `refusal` gives one. Negative zero comes
    back as zero. */
template <typename Refusal>
std::optional<double> readNumberValue (Binder& binder, std::string_view key, const Value& value, Refusal refusal)
{
    double x = 0.0;
    if (value.kind == ValueKind::String)
    {
        const auto number = numberOfText (value.text);
        if (! number)
        {
            binder.takeEntry (key, rejectedProjectType);
            return std::nullopt;
        }
        x = *number;
    }
    else if (! binder.readOptionalNumber (key, x))
    {
        return std::nullopt;
    }
    if (const RefusalCode code = refusal (x); code != notRejected)
    {
        binder.takeEntry (key, code);
        return std::nullopt;
    }
    return x == 0.0 ? 0.0 : x;
}

/** A whole number within 32 bits that the knob's rule accepts (the hpf slope's step, the
    oversampling's power of two). */
std::optional<double> readIntegerValue (Binder& binder, std::string_view key, const Reading& r, const DocumentKnob& knob)
{
    std::int32_t n = 0;
    if (! binder.readInt (key, n))
        return std::nullopt;
    if (stageRefusal (r, knob, n, true) != notRejected)
    {
        binder.takeEntry (key, rejectedNotOneOf);
        return std::nullopt;
    }
    return static_cast<double> (n);
}

std::optional<double> readBoolValue (Binder& binder, std::string_view key)
{
    bool b = false;
    if (! binder.readOptionalBool (key, b))
        return std::nullopt;
    return b ? 1.0 : 0.0;
}

std::optional<double> readNeedlesValue (Binder& binder, std::string_view key)
{
    static constexpr std::string_view names[] = { "auto", "manual", "off" };
    std::string text;
    if (! binder.readString (key, text, true))
        return std::nullopt;
    for (std::size_t i = 0; i < std::size (names); ++i)
        if (names[i] == text)
            return static_cast<double> (i);
    binder.takeEntry (key, rejectedNotOneOf);
    return std::nullopt;
}

/** A curve name; the machine may have saved any curve, a hand may not pick one the requests
    refuse ("atan"). */
std::optional<double> readCurveValue (Binder& binder, std::string_view key, const Reading& r, const DocumentKnob& knob, bool hand)
{
    std::string text;
    if (! binder.readString (key, text, true))
        return std::nullopt;
    const auto shape = config::saturationShapeNamed (text);
    const double code = shape ? static_cast<double> (*shape) : 0.0;
    if (! shape || (hand && stageRefusal (r, knob, code, true) != notRejected))
    {
        binder.takeEntry (key, rejectedNotOneOf);
        return std::nullopt;
    }
    return code;
}

/** One entry of a knob table ("machine" or "hand") by the knob's form. */
std::optional<double> readKnobEntry (Binder& binder, std::string_view key, const Reading& r, const DocumentKnob& knob, bool hand)
{
    const Value* value = binder.take (key, true);
    if (value == nullptr)
        return std::nullopt;
    switch (knob.form)
    {
        case DocumentKnobForm::boolean:
            return readBoolValue (binder, key);
        case DocumentKnobForm::integer:
            return readIntegerValue (binder, key, r, knob);
        case DocumentKnobForm::needles:
            return readNeedlesValue (binder, key);
        case DocumentKnobForm::curve:
            return readCurveValue (binder, key, r, knob, hand);
        case DocumentKnobForm::number:
        default:
            return readNumberValue (binder, key, *value, [&r, &knob] (double x) { return stageRefusal (r, knob, x, false); });
    }
}

/** A hand-only number of the target table ("lufs", "tp") within its knob domain. */
void readTargetNumber (Binder& target, std::string_view key, KnobSlot slot, const Reading& r, OptionalNumber& out)
{
    target.readSection (key, true, [&] (Binder& knob) {
        const Value* value = knob.take ("hand", true);
        if (value == nullptr)
            return;
        const auto& domain = r.tuning.domainOf (slot);
        const auto x = readNumberValue (knob, "hand", *value, [&] (double v) -> RefusalCode {
            return inDomain (domain, v, r.sampleRate) ? notRejected : rejectedOutOfDomain;
        });
        if (x)
            out = { *x, true };
    });
}

/** The target table: the row's key, the hand loudness, ceiling and mode. */
void readTarget (Binder& root, const Reading& r, std::string& name)
{
    root.readSection ("target", false, [&] (Binder& target) {
        target.readString ("name", name, false);
        r.places.targetName = placeOf (target, "name");
        readTargetNumber (target, "lufs", KnobSlot::targetLufs, r, r.settings.lufsOverride);
        readTargetNumber (target, "tp", KnobSlot::targetTp, r, r.settings.tpOverride);
        target.readSection ("loudnessMode", true, [&] (Binder& knob) {
            std::string text;
            if (! knob.readString ("hand", text, false))
                return;
            if (const auto mode = config::loudnessModeNamed (text))
                r.settings.modeOverride = { static_cast<std::uint8_t> (*mode), true };
            else
                knob.takeEntry ("hand", rejectedNotOneOf);
        });
    });
}

/** Every present stage table, in stage order, each knob into its machine and hand layers. */
void readStages (Binder& root, const Reading& r)
{
    for (std::uint8_t s = 0; s < stageKindCount; ++s)
    {
        const auto stage = static_cast<StageKind> (s);
        root.readSection (stageDocumentKey (stage), true, [&] (Binder& table) {
            r.places.stages[s] = { true, table.table().position };
            for (std::size_t k = 0; k < documentKnobCount; ++k)
            {
                const DocumentKnob& knob = documentKnobs[k];
                if (knob.stage != stage)
                    continue;
                KnobPlaces& places = r.places.knobs[k];
                if (const auto* entry = table.table().entry (knob.key))
                    places.key = { true, entry->keyPosition };
                table.readSection (knob.key, true, [&] (Binder& entries) {
                    places.machine = placeOf (entries, "machine");
                    places.hand = placeOf (entries, "hand");
                    if (const auto v = readKnobEntry (entries, "machine", r, knob, false))
                        storeKnobValue (r.settings.stages, knob, false, *v);
                    if (const auto v = readKnobEntry (entries, "hand", r, knob, true))
                        storeKnobValue (r.settings.stages, knob, true, *v);
                });
            }
        });
    }
}

std::uint32_t unsignedOf (std::int32_t v) noexcept
{
    return v > 0 ? static_cast<std::uint32_t> (v) : 0u;
}

void refuseAt (SettingsDocumentResult& result, RefusalCode status, Position position) noexcept
{
    result.status = status;
    result.line = unsignedOf (position.line);
    result.column = unsignedOf (position.column);
}

bool startsWith (std::string_view text, std::string_view head) noexcept
{
    return text.size() >= head.size() && text.substr (0, head.size()) == head;
}

/** Names the knob a problem lies in: one of the target's three hand values, or anything
    inside a stage knob's table. Other paths stay unlocated. */
void locateProblemKnob (std::string_view path, SettingsDocumentResult& result) noexcept
{
    static constexpr std::string_view targetHands[] = { "target.lufs.hand", "target.tp.hand", "target.loudnessMode.hand" };
    for (std::uint8_t i = 0; i < 3; ++i)
        if (path == targetHands[i])
        {
            result.knob = i;
            return;
        }
    for (const DocumentKnob& knob : documentKnobs)
    {
        const std::string_view stageKey = stageDocumentKey (knob.stage);
        if (! startsWith (path, stageKey) || path.size() <= stageKey.size() || path[stageKey.size()] != '.')
            continue;
        const std::string_view rest = path.substr (stageKey.size() + 1);
        if (startsWith (rest, knob.key) && rest.size() > knob.key.size() && rest[knob.key.size()] == '.')
        {
            result.stage = static_cast<std::uint8_t> (knob.stage);
            result.stageLocated = true;
            result.knob = knob.index;
            return;
        }
    }
}

RefusalCode statusOfProblem (const BinderProblem& problem) noexcept
{
    switch (problem.kind)
    {
        case BinderProblemKind::Missing: return rejectedProjectMissing;
        case BinderProblemKind::WrongType: return rejectedProjectType;
        case BinderProblemKind::OutOfRange: return rejectedOutOfDomain;
        case BinderProblemKind::UnknownKey: return rejectedProjectUnknownKey;
        case BinderProblemKind::Refused:
            // The knob readers refuse with status codes; anything else would be a reader's own fault.
            if (problem.reason > 0 && problem.reason <= std::numeric_limits<std::uint8_t>::max())
                return static_cast<RefusalCode> (problem.reason);
            return rejectedProjectSyntax;
        default:
            return rejectedProjectSyntax;
    }
}

/** True for "yyyy-mm" with a month 01..12. */
bool isWellFormedDefaults (std::string_view text) noexcept
{
    if (text.size() != 7 || text[4] != '-')
        return false;
    for (std::size_t i = 0; i < 7; ++i)
        if (i != 4 && (text[i] < '0' || text[i] > '9'))
            return false;
    const std::string_view month = text.substr (5);
    return month >= "01" && month <= "12";
}

/** The position a `rejectedNotOffered` on a knob names: its entry, else its key, else its stage
    table, else the document. */
Position knobPosition (const DocumentPlaces& places, std::size_t k, bool hand) noexcept
{
    const KnobPlaces& knob = places.knobs[k];
    const Place& entry = hand ? knob.hand : knob.machine;
    if (entry.present)
        return entry.position;
    if (knob.key.present)
        return knob.key.position;
    const Place& stage = places.stages[static_cast<std::size_t> (documentKnobs[k].stage)];
    return stage.present ? stage.position : places.document;
}

void refuseKnob (SettingsDocumentResult& result, const DocumentPlaces& places, std::size_t k, bool hand) noexcept
{
    refuseAt (result, rejectedNotOffered, knobPosition (places, k, hand));
    result.stage = static_cast<std::uint8_t> (documentKnobs[k].stage);
    result.stageLocated = true;
    result.knob = documentKnobs[k].index;
}

/** One knob against today's machine: a hand value on a stage that is not offered or does not
    apply is refused (dither only for its offer, so a hand dither tick survives a bit depth
    without dither); a differing machine value is a row, and refused on a stage not offered. */
void compareKnob (SettingsDocumentResult& result, const DocumentPlaces& places, std::size_t k, const SessionTuning& tuning,
                  const StageLayers& today)
{
    const DocumentKnob& knob = documentKnobs[k];
    const StageLayers& saved = result.settings.stages;
    const bool offered = tuning.offers (static_cast<std::uint8_t> (knob.stage));
    if (result.status == notRejected && handKnobSet (saved, knob))
    {
        const bool applies = knob.stage == StageKind::dither
                             || stageApplies (tuning.engine, result.settings.targetIndex, static_cast<std::int32_t> (tuning.channels), knob.stage);
        if (! offered || ! applies)
            refuseKnob (result, places, k, true);
    }
    const double before = machineKnobValue (saved, knob);
    const double now = machineKnobValue (today, knob);
    if (before < now || before > now)
    {
        if (! offered)
            refuseKnob (result, places, k, false);
        if (result.differenceCount < machineDifferenceCapacity)
            result.differences[result.differenceCount++] = { static_cast<std::uint8_t> (knob.stage), knob.index, before, now };
    }
}

void compareMachineLayer (SettingsDocumentResult& result, const DocumentPlaces& places, const SessionTuning& tuning,
                          const StageLayers& today)
{
    for (std::size_t k = 0; k < documentKnobCount; ++k)
        compareKnob (result, places, k, tuning, today);
}

/** Reads and checks the document into result; the caller restores what a refusal must not carry. */
void readInto (SettingsDocumentResult& result, std::string_view text, const SessionTuning& session)
{
    auto parsed = config::parseSettingsTree (text, 0);
    if (! parsed.ok())
    {
        refuseAt (result, rejectedProjectSyntax, { parsed.error.line, parsed.error.column, 0 });
        return;
    }
    const config::Tree& tree = *parsed.tree;

    // The reader's own copy: nothing here may reach back into the session's.
    const EngineTuning tuning = session.engine;
    const std::string_view tuningDefaults = tuning.tuning.child ("defaults").text();

    DocumentPlaces places;
    places.document = tree.position;
    SessionSettings& settings = result.settings;
    const Reading reading { tuning, session.sampleRate, settings, places };

    std::vector<BinderProblem> problems;
    Binder root (tree, problems, "");
    std::string defaults;
    root.readString ("defaults", defaults, false);
    places.defaults = placeOf (root, "defaults");
    bool manual = false;
    if (root.readBool ("manual", manual))
        settings.sessionFlag = manual ? 1 : 0;
    std::string name;
    readTarget (root, reading, name);

    // An unknown target is refused after every problem, so the rest is read against the default row.
    const auto row = tuning.targetIndexOf (name);
    settings.targetIndex = row ? *row : tuning.defaultRow;
    stageDefaults (tuning, settings.targetIndex, session.channels, settings.stages);
    readStages (root, reading);
    root.finish();

    if (! problems.empty())
    {
        const BinderProblem& first = problems.front();
        refuseAt (result, statusOfProblem (first), first.position);
        locateProblemKnob (first.path, result);
        return;
    }

    if (! isWellFormedDefaults (defaults) || defaults != tuningDefaults)
    {
        const bool newer = isWellFormedDefaults (defaults) && defaults > tuningDefaults;
        refuseAt (result, newer ? rejectedNewerDefaults : rejectedUnknownDefaults, places.defaults.position);
        return;
    }
    if (! row)
    {
        refuseAt (result, rejectedUnknownTarget, places.targetName.position);
        return;
    }

    SessionTuning today = session;
    today.targetIndex = settings.targetIndex;
    today.lufsOverride = settings.lufsOverride;
    today.tpOverride = settings.tpOverride;
    today.modeOverride = settings.modeOverride;
    StageLayers todayStages;
    StageDecisions decisions {};
    MachineDetail detail;
    machineStageValues (today, todayStages, decisions, detail);
    if (anyStageWaiting (decisions))
    {
        refuseAt (result, rejectedPlanPending, places.targetName.position);
        return;
    }
    compareMachineLayer (result, places, session, todayStages);
}
} // namespace

SettingsDocumentResult readSettingsDocument (std::string_view text, const SessionTuning& tuning, const SessionSettings& current)
{
    SettingsDocumentResult result;
    readInto (result, text, tuning);
    if (! result.accepted())
    {
        result.settings = current;
        result.differenceCount = 0;
        result.differences = {};
    }
    return result;
}
} // namespace vantrel::session
