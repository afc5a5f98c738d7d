/*
 * Answers questions about mastering targets from a configuration loaded once, and builds the
 * session requests that set a target up. The constructor fills the list of entries, and the const
 * methods read it and the configuration afterwards. Lookups go through find(), which swaps an
 * alias for the key of its row, while the figures of a fixed delivery are laid over those of a
 * row. The request builders share the caller's counter, so tags rise in the order the requests are
 * made.
 */
#include "core/jobs/TargetCatalogue.h"

#include "core/chain/LandingRules.h"
#include "core/jobs/TargetKeys.h"
#include "core/jobs/TargetTables.h"
#include "core/messages/CoreTexts.h"
#include "core/messages/MessageTexts.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/sections/SaturationTuning.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantrel::session
{
namespace
{
// A limit that is NaN or infinite counts as no limit.
std::optional<double> finiteOrNone (double v) noexcept
{
    return std::isfinite (v) ? std::optional<double> (v) : std::nullopt;
}

/** A fixed delivery's loudness and ceiling over an entry's, with its mode flag cleared. */
void applyFixedTarget (CatalogueEntry& entry) noexcept
{
    if (const FixedTarget* fixed = findFixedTarget (entry.key))
    {
        entry.lufs = fixed->lufs;
        entry.dbtp = fixed->dbtp;
        entry.hasMode = false;
    }
}

bool hasEntry (const std::vector<CatalogueEntry>& entries, std::string_view key) noexcept
{
    return entryWithKey (entries, key) != nullptr;
}

/** The loudness a rule decides for: the override when given, else the fixed delivery's or the
    service's own. */
std::optional<double> ruleLoudness (const TargetCatalogue& catalogue, std::string_view key, std::optional<double> lufsOverride) noexcept
{
    if (const FixedTarget* fixed = findFixedTarget (key))
        return lufsOverride.value_or (fixed->lufs);
    if (isServiceOrStandardKey (key))
        if (const config::TargetRecord* row = catalogue.find (key))
            return lufsOverride.value_or (row->lufs);
    // Mode keys end here without a loudness, which sends damageMax() on to the limit of the mode
    // itself.
    return std::nullopt;
}

// The request takes the counter's value before it rises: at 7 it is tagged 7 and the next one 8. A
// request made and then dropped would leave a gap.
SessionRequest numbered (RequestKind kind, std::uint64_t& counter) noexcept
{
    SessionRequest r;
    r.kind = kind;
    r.tag = counter++;
    return r;
}

SessionRequest stageRequest (StageKind stage, std::uint64_t& counter) noexcept
{
    SessionRequest r = numbered (RequestKind::setStage, counter);
    r.stage.stage = stage;
    return r;
}
} // namespace

const TargetCatalogue& TargetCatalogue::instance()
{
    // A function-local static: the first caller builds it, callers meanwhile wait, and it lives
    // until exit.
    static const TargetCatalogue catalogue { config::load() };
    return catalogue;
}

TargetCatalogue::TargetCatalogue (config::Loaded configuration)
    : loaded (std::move (configuration))
{
    // The configuration is kept as long as the catalogue, and clear() alone would hold on to the
    // list's memory.
    loaded.problems.clear();
    loaded.problems.shrink_to_fit();

    const auto addRow = [this] (std::string_view key) {
        if (const config::TargetRecord* row = find (key); row != nullptr && ! hasEntry (entries, row->key))
            entries.push_back (entryOf (*row, group (*row)));
    };
    // Aliases are added without a check for duplicates, so a key repeated among the alias lists
    // would appear twice.
    const auto addAlias = [this] (std::string_view key) {
        if (auto entry = aliasEntry (key))
            entries.push_back (std::move (*entry));
    };

    // The order of these steps is the order of the list. A row key takes the place where it first
    // comes up, and rows that no list names follow at the end.
    for (const std::string& key : loaded.main)
        addRow (key);
    addAlias ("own");
    for (std::string_view key : maxModeKeys)
        addRow (key);
    for (std::string_view key : curveModeKeys)
        addAlias (key);
    for (std::string_view key : curve4ModeKeys)
        addAlias (key);
    for (std::string_view key : standardKeys)
        addRow (key);
    for (const config::TargetRecord& row : loaded.rows)
        if (! hasEntry (entries, row.key))
            entries.push_back (entryOf (row, group (row)));
}

const config::TargetRecord* TargetCatalogue::find (std::string_view key) const noexcept
{
    // An alias has no row of its own, so callers may pass either kind of key. Those that need the
    // alias's own key or mode must look it up themselves.
    if (const ModeAlias* alias = findModeAlias (key))
        key = alias->rowKey;
    return loaded.findTarget (key);
}

std::string_view TargetCatalogue::group (const config::TargetRecord& row) const noexcept
{
    // The order of the tests decides: a row in the main list that also has a loudness mode is
    // "main", not "max".
    if (std::find (loaded.main.begin(), loaded.main.end(), row.key) != loaded.main.end())
        return "main";
    if (row.loudnessMode != 0)
        return "max";
    if (std::find (standardKeys.begin(), standardKeys.end(), row.key) != standardKeys.end())
        return "standard";
    switch (row.group)
    {
        case 1: return "delivery";
        case 2: return "aggregator";
        default: return "streaming";
    }
}

CatalogueEntry TargetCatalogue::entryOf (const config::TargetRecord& row, std::string_view groupWord) const
{
    CatalogueEntry e;
    e.key = row.key;
    e.name = displayName (row.key);
    e.group = groupWord;
    e.lufs = row.lufs;
    e.dbtp = row.tp;
    e.sampleRate = row.sampleRate;
    e.bitDepth = row.bitDepth;
    e.hasMode = row.loudnessMode != 0;
    // Done last, so that the fixed figures replace the row's.
    applyFixedTarget (e);
    return e;
}

std::optional<CatalogueEntry> TargetCatalogue::entryFor (std::string_view key) const
{
    // Aliases must be tested first: find() would resolve one to its row, and the entry would then
    // carry the row's key and name.
    if (findModeAlias (key) != nullptr)
        return aliasEntry (key);
    if (const config::TargetRecord* row = find (key))
        return entryOf (*row, group (*row));
    return std::nullopt;
}

std::optional<CatalogueEntry> TargetCatalogue::aliasEntry (std::string_view key) const
{
    const config::TargetRecord* row = find (key);
    if (row == nullptr)
        return std::nullopt;
    // The own target joins the main group whatever group its row is in.
    CatalogueEntry e = entryOf (*row, key == "own" ? std::string_view ("main") : group (*row));
    e.key = key;
    e.name = displayName (key);
    // entryOf() looked for a fixed delivery under the row's key; the alias may be one under its
    // own key.
    applyFixedTarget (e);
    return e;
}

std::optional<double> TargetCatalogue::damageMax (std::string_view key, std::optional<double> lufsOverride) const noexcept
{
    // A target with a loudness takes the limit that the landing rules give at that loudness, so an
    // override moves the limit too.
    if (const std::optional<double> lufs = ruleLoudness (*this, key, lufsOverride))
        return finiteOrNone (readLandingLimits (engineTuning()->tuning, *lufs).damageMax);

    const std::optional<std::uint8_t> mode = modeOfTarget (key);
    // Having a mode is not enough: modeOfTarget() gives one to services and standards as well, and
    // only a mode key may take a mode's limit.
    if (! mode.has_value() || ! isModeKey (key))
        return std::nullopt;
    const auto& rule4 = loaded.tuning.landing.rule4;
    switch (static_cast<config::LoudnessMode> (*mode))
    {
        case config::LoudnessMode::curve4Clean: return finiteOrNone (rule4.clean.damageMax);
        case config::LoudnessMode::curve4Dense: return finiteOrNone (rule4.dense.damageMax);
        case config::LoudnessMode::curve4Extreme: return finiteOrNone (rule4.extreme.damageMax);
        default: return std::nullopt;
    }
}

std::optional<double> TargetCatalogue::curve4Value (std::string_view key) const noexcept
{
    // Reads the alias directly and not modeOfTarget(), which would also give a mode to services
    // and standards. The ceiling is passed on as configured, without the test for a finite value
    // that damageMax() makes.
    const ModeAlias* alias = findModeAlias (key);
    if (alias == nullptr || ! isModeKey (key))
        return std::nullopt;
    const auto& rule4 = loaded.tuning.landing.rule4;
    switch (static_cast<config::LoudnessMode> (alias->mode))
    {
        case config::LoudnessMode::curve4Clean: return rule4.clean.ceilingLufs;
        case config::LoudnessMode::curve4Dense: return rule4.dense.ceilingLufs;
        case config::LoudnessMode::curve4Extreme: return rule4.extreme.ceilingLufs;
        default: return std::nullopt;
    }
}

std::string TargetCatalogue::maxModeNote (std::string_view key) const
{
    const config::TargetRecord* row = find (key);
    // Mode keys and fixed deliveries get no note even when the row they resolve to has a loudness
    // mode.
    if (row == nullptr || row->loudnessMode == 0 || isModeKey (key) || isFixedTargetKey (key))
        return {};
    // A whole loudness is written without decimals and others with one: -9 has none, -9.5 keeps
    // its half.
    const bool whole = std::isfinite (row->lufs) && row->lufs == std::trunc (row->lufs);
    const std::string lufs = formatNumber (row->lufs, MessageUnit::none, whole ? 0 : 1);
    return coreText ("maxModeNote", { lufs });
}

std::int32_t TargetCatalogue::expectedPasses (std::string_view key) const noexcept
{
    const auto& master = loaded.tuning.progress.master;
    // A fixed delivery is counted by the row behind "curve4Dense". The choice below goes by the
    // mode of the row, not of the alias, and a key without a row falls back to mode 0.
    const config::TargetRecord* row = find (isFixedTargetKey (key) ? std::string_view ("curve4Dense") : key);
    switch (static_cast<config::LoudnessMode> (row != nullptr ? row->loudnessMode : 0))
    {
        case config::LoudnessMode::maxClean: return master.expectedPassesMaxClean;
        case config::LoudnessMode::maxDense: return master.expectedPassesMaxDense;
        case config::LoudnessMode::maxExtreme: return master.expectedPassesMaxExtreme;
        case config::LoudnessMode::maxNuke: return master.expectedPassesMaxNuke;
        default: return master.expectedPasses;
    }
}

std::vector<SessionRequest> TargetCatalogue::jobRecords (std::string_view key, const TargetOverrides& overrides,
                                                         std::uint64_t& counter) const
{
    std::vector<SessionRequest> requests;
    SessionRequest target = numbered (RequestKind::setTarget, counter);
    // The session keeps the view: a row's key lives as long as the catalogue.
    const config::TargetRecord* row = find (key);
    // An alias is sent as its row's key. A key without a row is sent as the caller's own view,
    // whose text must then outlive the session's use of it.
    target.targetKey = row != nullptr ? std::string_view (row->key) : key;
    requests.push_back (target);

    const std::optional<std::uint8_t> mode = modeOfTarget (key);
    const bool fixed = isFixedTargetKey (key);
    // Overrides do not count for a fixed delivery, so without a mode it needs no second request.
    // Returning before the levels request is numbered keeps an unused one from taking a tag.
    if (! mode.has_value() && (fixed || (! overrides.lufs.has_value() && ! overrides.dbtp.has_value())))
        return requests;

    SessionRequest levels = numbered (RequestKind::setLevels, counter);
    if (mode.has_value())
    {
        levels.levels.loudnessMode = *mode;
        levels.levels.setMode = 1;
    }
    // Each figure travels with its own flag, so a ceiling override alone leaves setLufs untouched
    // and the loudness unasked.
    if (! fixed)
    {
        if (overrides.lufs.has_value())
        {
            levels.levels.lufs = *overrides.lufs;
            levels.levels.setLufs = 1;
        }
        if (overrides.dbtp.has_value())
        {
            levels.levels.dbtp = *overrides.dbtp;
            levels.levels.setDbtp = 1;
        }
    }
    requests.push_back (levels);
    return requests;
}

const std::vector<CatalogueEntry>& allTargets()
{
    return TargetCatalogue::instance().targets();
}

// The pointer leads into the caller's storage and holds only until that is changed or freed. With
// duplicate keys the first entry wins.
const CatalogueEntry* entryWithKey (std::span<const CatalogueEntry> entries, std::string_view key) noexcept
{
    const auto it = std::find_if (entries.begin(), entries.end(), [key] (const CatalogueEntry& e) { return e.key == key; });
    return it != entries.end() ? &*it : nullptr;
}

std::optional<std::uint8_t> modeOfTarget (std::string_view key) noexcept
{
    if (const ModeAlias* alias = findModeAlias (key))
        return alias->mode;
    // Services and standards have no alias mode and get curve4Dense; other keys without an alias
    // have no mode.
    if (isServiceOrStandardKey (key))
        return static_cast<std::uint8_t> (config::LoudnessMode::curve4Dense);
    return std::nullopt;
}

std::optional<LoudnessAndCeiling> targetLoudnessAndCeiling (std::string_view key, std::optional<double> lufsOverride,
                                                            std::optional<double> dbtpOverride)
{
    // Each override replaces its own figure only: a loudness override leaves the delivery's
    // ceiling as it is.
    if (const FixedTarget* fixed = findFixedTarget (key))
        return LoudnessAndCeiling { lufsOverride.value_or (fixed->lufs), dbtpOverride.value_or (fixed->dbtp) };
    if (isServiceOrStandardKey (key))
        if (const config::TargetRecord* row = TargetCatalogue::instance().find (key))
            return LoudnessAndCeiling { lufsOverride.value_or (row->lufs), dbtpOverride.value_or (row->tp) };
    return std::nullopt;
}

PlanLevels targetLevelsForPlan (std::string_view key, std::optional<double> lufsOverride)
{
    if (modeOfTarget (key).has_value())
        return {};
    // The table holds percentages, so 8 becomes a share of 0.08. A key found here ignores the
    // loudness override.
    if (const PlanLevelRow* row = findPlanLevels (key))
        return { row->glue / 100.0, row->saturation / 100.0, row->limiter / 100.0 };

    std::optional<double> lufs = lufsOverride;
    if (! lufs.has_value())
    {
        // The entry is used and not the row, so that a fixed delivery's loudness is already in it.
        if (const CatalogueEntry* entry = entryWithKey (allTargets(), key))
            lufs = entry->lufs;
    }
    // A loudness that is not a number gives no plan rather than NaN shares.
    if (! lufs.has_value() || std::isnan (*lufs))
        return {};
    // Maps -14 LUFS and below to 0 and -8 and above to 1. At -11, c is 0.5: glue 6 gives 0.06,
    // saturation 20 gives 0.20, and limiter 5.5 rounds to 6 and gives 0.06. At -14 the saturation
    // share is 0, for which planJobRecords() makes no request.
    const double c = std::clamp ((*lufs + 14.0) / 6.0, 0.0, 1.0);
    // std::round rounds halves away from zero.
    return { std::round (8.0 * c + 2.0) / 100.0, std::round (40.0 * c) / 100.0, std::round (9.0 * c + 1.0) / 100.0 };
}

std::vector<SessionRequest> planJobRecords (const PlanLevels& levels, std::uint64_t& counter)
{
    std::vector<SessionRequest> requests;
    // A share of zero, or NaN, fails the comparison: it makes no request and uses no tag.
    if (levels.glue > 0.0)
    {
        SessionRequest r = stageRequest (StageKind::glue, counter);
        r.stage.withNumber (knob::glueShare, levels.glue);
        requests.push_back (r);
    }
    if (levels.saturation > 0.0)
    {
        SessionRequest r = stageRequest (StageKind::saturation, counter);
        r.stage.withNumber (knob::saturationShare, levels.saturation);
        requests.push_back (r);
    }
    if (levels.limiter > 0.0)
    {
        SessionRequest r = stageRequest (StageKind::limiter, counter);
        r.stage.withNumber (knob::limiterCutShare, levels.limiter);
        requests.push_back (r);
    }
    return requests;
}

std::vector<SessionRequest> saturationShapeRecords (std::string_view key, bool warm, std::uint64_t& counter)
{
    const bool mode = isModeKey (key);
    // Other targets get no request, and the counter stays where it was.
    if (! mode && ! isFixedTargetKey (key))
        return {};
    // Warmth counts for modes only: a fixed delivery gets the cubic shape even when warm is set.
    const config::SaturationShape shape = mode && warm ? config::SaturationShape::tape : config::SaturationShape::cubic;
    SessionRequest r = stageRequest (StageKind::saturation, counter);
    r.stage.withInteger (knob::saturationType, static_cast<std::int64_t> (shape));
    return { r };
}
} // namespace vantrel::session
