#pragma once

#include "core/jobs/TargetCatalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamblet::brimvale
{
/** One row of a target picker: what it prints of one target. */
struct TargetRow
{
    std::string key;
    std::string name;             ///< the catalogue's display name
    std::string note;             ///< a second line; empty in every row built here
    std::optional<double> lufs;   ///< the target's loudness; none for the curve-4 modes
    double dbtp = 0.0;            ///< the ceiling
    bool automatic = false;       ///< the loudness is found by a loudness mode
    std::optional<double> upTo;   ///< a curve-4 mode's loudness cap, shown as "up to"
};

/** One group of a target picker. */
struct TargetGroup
{
    std::string key;              ///< the words key of the heading; empty for no heading
    std::vector<TargetRow> rows;
    bool warm = false;            ///< the group offers the warm character
    bool own = false;             ///< the group holds the own target
};

/** The groups of one edition's pickers: the main list and the list behind "More". */
struct TargetGroups
{
    std::vector<TargetGroup> main;
    std::vector<TargetGroup> more;
};

/** False for the three curve-4 mode keys; true for an entry whose loudness a mode sets, a retired
    mode key and "curve4Nuke": targets a picker never shows. */
bool isHiddenTarget (const vantrel::session::CatalogueEntry& entry) noexcept;

/** The groups of an edition (1, else 0) from its group tables and the catalogue: a key the
    catalogue lacks gives no row and a group without rows is left out. Edition 1 adds "groupOther"
    with every shown catalogue target no group placed, distributors, "cdDynamic" and "bandcamp"
    excepted. Built anew on every call. */
TargetGroups buildTargetGroups (int edition);

/** The groups of Edition 1 for 1, of Edition 0 otherwise, each built once on first use from any
    thread and kept to the end of the program. */
const TargetGroups& targetGroups (int edition);

/** True when some row of either list has the key. */
bool inTargetGroups (const TargetGroups& groups, std::string_view key) noexcept;

/** True for a key in Edition 1's groups and not in Edition 0's. */
bool isEditionOneTarget (std::string_view key);

/** The keys of every row that is among the wishes, in group order (main list, then the other); a
    key that stands in two groups comes twice. */
std::vector<std::string> wishedTargetKeys (const TargetGroups& groups, const std::vector<std::string>& wishes);

/** Stored wishes made valid today: "bandcamp" and the distributors dropped, replaced keys given
    their new key, repeats left out; "curve4Dense" when only dropped distributors were there. */
std::vector<std::string> keepKnownTargets (const std::vector<std::string>& stored);
} // namespace tamblet::brimvale
