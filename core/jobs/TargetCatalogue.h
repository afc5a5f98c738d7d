#pragma once

#include "core/session/SessionRequest.h"
#include "core/tuning/sections/LoadedDocuments.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::session
{
/** A target as a picker shows it. */
struct CatalogueEntry
{
    std::string key;
    std::string name;            ///< the display name
    std::string group;           ///< "main", "max", "standard", "streaming", "delivery" or "aggregator"
    double lufs = 0.0;           ///< target loudness in LUFS
    double dbtp = 0.0;           ///< ceiling in dBTP
    std::int32_t sampleRate = 0; ///< the row's delivery rate in Hz; 0 when it names none
    std::int32_t bitDepth = 0;   ///< the row's delivery bit depth
    bool hasMode = false;        ///< the target masters in its row's loudness mode
};

/** A request's own loudness and ceiling, each optional. */
struct TargetOverrides
{
    std::optional<double> lufs;
    std::optional<double> dbtp;
};

/** A target's loudness in LUFS and ceiling in dBTP. */
struct LoudnessAndCeiling
{
    double lufs = 0.0;
    double dbtp = 0.0;
};

/** The shares of the total gain reduction a plan starts by giving to glue, saturation and the
    limiter's peak cut, each 0..1. */
struct PlanLevels
{
    double glue = 0.0;
    double saturation = 0.0;
    double limiter = 0.0;
};

/** Everything a master can be made for: the rows of the built-in targets document, the keys
    that stand for a loudness mode over a row, the fixed deliveries and the user's own target.
    Built once from the bound configuration and read-only afterwards, so every member may be
    called from any thread. Unknown keys give empty results; nothing here fails. */
class TargetCatalogue
{
public:
    /** The process-wide catalogue, built from `config::load` on the first call (exactly once,
        however many threads make it at the same time) and destroyed at exit. */
    static const TargetCatalogue& instance();

    /** A catalogue over a bound configuration, which it takes over but for its problem list. A
        configuration that did not bind still gives a catalogue of the rows that bound. */
    explicit TargetCatalogue (config::Loaded configuration);

    /** The bound row of a key, an alias first replaced by its row key; null when none. The row
        lives as long as the catalogue. */
    const config::TargetRecord* find (std::string_view key) const noexcept;

    /** A row's group word: "main" for a row of the main list, "max" for a row with a loudness
        mode, "standard" for a broadcast standard, else "delivery", "aggregator" or "streaming"
        by the row's group. */
    std::string_view group (const config::TargetRecord& row) const noexcept;

    /** A key's entry: an alias's by `aliasEntry`, any other key's from its row; none without a row. */
    std::optional<CatalogueEntry> entryFor (std::string_view key) const;

    /** An alias's entry: its row's numbers under the alias key and name, in group "main" for
        "own", with the fixed loudness and ceiling of a fixed delivery; none without a row. */
    std::optional<CatalogueEntry> aliasEntry (std::string_view key) const;

    /** All entries in picker order: the main list, the own target, the max modes, the curve and
        curve-4 modes, the standards, then every other row in document order (40 with the
        built-in documents). */
    const std::vector<CatalogueEntry>& targets() const noexcept { return entries; }

    /** The damage limit of the Damage-stop search: for a fixed delivery or a service or standard
        the rule-4 limit at its loudness (the override when given); for a curve-4 mode key its
        family's `damageMax`; none for every other key and for a limit that is not finite. */
    std::optional<double> damageMax (std::string_view key, std::optional<double> lufsOverride = std::nullopt) const noexcept;

    /** The rule-4 `ceilingLufs` of a curve-4 clean, dense or extreme key; none for other keys. */
    std::optional<double> curve4Value (std::string_view key) const noexcept;

    /** The core text "maxModeNote" with the row's loudness, for a key whose row has a loudness
        mode and that is neither a mode key nor a fixed target; else empty. */
    std::string maxModeNote (std::string_view key) const;

    /** The passes a master for the key is expected to take, for its progress weights: by the
        max-mode family of its row (a fixed target looks up "curve4Dense"), else `expectedPasses`. */
    std::int32_t expectedPasses (std::string_view key) const noexcept;

    /** The session requests that select a target, each tagged from `counter`, which counts up
        once per request: the target (an alias's row key), then when a mode or an override
        applies the loudness overrides. A fixed target carries its mode only, no override. The
        target's key is a view of the catalogue's row key, or of `key` for a key without a row. */
    std::vector<SessionRequest> jobRecords (std::string_view key, const TargetOverrides& overrides,
                                            std::uint64_t& counter) const;

    /** The configuration the catalogue holds: the default target, the main list, the rows in
        document order, the two edit ranges, the notes and the bound tuning. */
    const config::Loaded& configuration() const noexcept { return loaded; }

private:
    CatalogueEntry entryOf (const config::TargetRecord& row, std::string_view groupWord) const;

    config::Loaded loaded;
    std::vector<CatalogueEntry> entries;
};

/** `TargetCatalogue::instance().targets()`. */
const std::vector<CatalogueEntry>& allTargets();

/** The entry of a key among entries (the catalogue's, or a listing of them): the first whose key
    it is, null when none is. The one lookup of a target key in a list of entries. */
const CatalogueEntry* entryWithKey (std::span<const CatalogueEntry> entries, std::string_view key) noexcept;

/** The loudness mode a key masters in: an alias's mode, 14 (curve4Dense) for a service or a
    standard, else none. */
std::optional<std::uint8_t> modeOfTarget (std::string_view key) noexcept;

/** The loudness and ceiling of a fixed delivery (its table values) or of a service or standard
    (its row's), each override that is given winning; none for other keys. */
std::optional<LoudnessAndCeiling> targetLoudnessAndCeiling (std::string_view key, std::optional<double> lufsOverride,
                                                            std::optional<double> dbtpOverride);

/** The start levels of a plan: none for a key with a mode, a max mode's table row, else a law
    of the target's loudness (the override when given) from 0.02, 0, 0.01 at -14 LUFS and below to
    0.10, 0.40, 0.10 at -8 LUFS and above; 0, 0, 0 when there is no loudness. */
PlanLevels targetLevelsForPlan (std::string_view key, std::optional<double> lufsOverride = std::nullopt);

/** One stage-setting request per level above 0, tagged from `counter`: the glue stage's share,
    the saturation stage's share and the limiter's cut share, in this order. */
std::vector<SessionRequest> planJobRecords (const PlanLevels& levels, std::uint64_t& counter);

/** For a mode key or a fixed target, one stage-setting request of the saturation stage's shape,
    tagged from `counter`: tape (7) for a mode key when warm is asked, else cubic (2); no request
    for other keys. */
std::vector<SessionRequest> saturationShapeRecords (std::string_view key, bool warm, std::uint64_t& counter);
} // namespace vantrel::session
