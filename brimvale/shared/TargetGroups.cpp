/*
 * Joins the pickers' group tables with the target catalogue into rows, and keeps stored wishes in
 * step with the keys in use. One builder fills an edition's lists in turn and remembers the keys
 * it placed, so the closing catch-all group can take up what the tables left out. The finished
 * groups are cached per edition, and the lookups by key search those lists linearly.
 */
#include "brimvale/shared/TargetGroups.h"

#include "core/jobs/PickerGroup.h"
#include "core/jobs/TargetKeys.h"

#include <algorithm>
#include <array>
#include <span>

namespace tamblet::brimvale
{
namespace
{
using vantrel::session::CatalogueEntry;
using vantrel::session::PickerGroup;

template <std::size_t n>
bool listed (const std::array<std::string_view, n>& keys, std::string_view key) noexcept
{
    return std::find (keys.begin(), keys.end(), key) != keys.end();
}

bool isRetiredModeKey (std::string_view key) noexcept
{
    return listed (vantrel::session::maxModeKeys, key) || listed (vantrel::session::curveModeKeys, key);
}

// The catalogue keeps the distributors out of listings under this name.
bool isDistributorKey (std::string_view key) noexcept
{
    return listed (vantrel::session::hiddenTargetKeys, key);
}

// A curve-4 mode leaves the loudness empty and carries its cap instead. A retired mode key is
// marked automatic too but keeps the catalogue's loudness, so a reader of the row cannot take a
// loudness as proof of a fixed target.
TargetRow rowOf (const CatalogueEntry& entry)
{
    const auto& catalogue = vantrel::session::TargetCatalogue::instance();
    TargetRow row;
    row.key = entry.key;
    row.name = entry.name;
    // The curve-4 modes find their loudness up to a cap of their own.
    const bool curve4 = vantrel::session::isModeKey (entry.key);
    if (! curve4)
        row.lufs = entry.lufs;
    row.dbtp = entry.dbtp;
    row.automatic = curve4 || isRetiredModeKey (entry.key);
    if (curve4)
        row.upTo = catalogue.curve4Value (entry.key);
    return row;
}

// Holds the state of one build. The placed keys gather over successive calls of add, so one
// builder must serve all of an edition's tables, and addOther has to come after them.
struct Builder
{
    const std::vector<CatalogueEntry>& entries = vantrel::session::allTargets();
    std::vector<std::string> placed;

    void add (std::span<const PickerGroup> table, std::vector<TargetGroup>& out)
    {
        for (const PickerGroup& g : table)
        {
            TargetGroup group { std::string (g.titleKey), {}, g.firstFlag, g.secondFlag };
            const auto place = [&] (const CatalogueEntry& entry) {
                group.rows.push_back (rowOf (entry));
                placed.push_back (entry.key);
            };
            // Keys named by the table come first, in the table's order; the entries matched by
            // group word follow in catalogue order. Earlier placements are not consulted, so a
            // target may stand in more than one group.
            for (std::string_view key : g.keys)
                if (const CatalogueEntry* entry = vantrel::session::entryWithKey (entries, key))
                    place (*entry);
            // Without this test an empty word would match every entry whose own group is empty.
            if (! g.groupWord.empty())
                for (const CatalogueEntry& entry : entries)
                    if (entry.group == g.groupWord)
                        place (entry);
            if (! group.rows.empty())
                out.push_back (std::move (group));
        }
    }

    void addOther (std::vector<TargetGroup>& out)
    {
        TargetGroup other { "groupOther", {}, false, false };
        for (const CatalogueEntry& entry : entries)
        {
            // This group names no keys, so a catalogue entry that no table mentions turns up here
            // by itself unless one of these conditions holds it back.
            const bool shown = std::find (placed.begin(), placed.end(), entry.key) == placed.end()
                            && ! isDistributorKey (entry.key) && ! isHiddenTarget (entry) && entry.key != "cdDynamic"
                            && entry.key != "bandcamp";
            if (shown)
            {
                TargetRow row;
                row.key = entry.key;
                row.name = entry.name;
                row.lufs = entry.lufs;
                row.dbtp = entry.dbtp;
                other.rows.push_back (std::move (row));
            }
        }
        if (! other.rows.empty())
            out.push_back (std::move (other));
    }
};

struct Replacement
{
    std::string_view from;
    std::string_view to;
};

// Each old key stands once on the left, and no new key appears there, so a single pass settles a
// key without chains. Several old keys share one new key, which is why the caller has to look for
// repeats after replacing.
constexpr std::array<Replacement, 10> replacedKeys { {
    { "maxClean", "curve4Clean" },
    { "curveClean", "curve4Clean" },
    { "maxDense", "curve4Dense" },
    { "curveDense", "curve4Dense" },
    { "maxExtreme", "curve4Extreme" },
    { "curveExtreme", "curve4Extreme" },
    { "maxNuke", "curve4Extreme" },
    { "curveNuke", "curve4Extreme" },
    { "curve4Nuke", "curve4Extreme" },
    { "cdDynamic", "cd" },
} };
} // namespace

bool isHiddenTarget (const CatalogueEntry& entry) noexcept
{
    // Comes before the wider tests, since a curve-4 key also counts as a mode key and would
    // otherwise be hidden.
    if (listed (vantrel::session::curve4ModeKeys, entry.key))
        return false;
    return entry.hasMode || isRetiredModeKey (entry.key) || vantrel::session::isModeKey (entry.key);
}

TargetGroups buildTargetGroups (int edition)
{
    Builder builder;
    TargetGroups groups;
    if (edition == 1)
    {
        builder.add (vantrel::session::editionOnePickerGroups, groups.main);
        builder.add (vantrel::session::editionOneFurtherPickerGroups, groups.more);
        // Must follow both tables: run earlier, it would repeat targets that they place.
        builder.addOther (groups.more);
    }
    else
    {
        // The second list stays empty for this edition.
        builder.add (vantrel::session::desktopPickerGroups, groups.main);
    }
    return groups;
}

const TargetGroups& targetGroups (int edition)
{
    // Function-local statics: the first caller builds each, callers meanwhile wait.
    if (edition == 1)
    {
        static const TargetGroups one = buildTargetGroups (1);
        return one;
    }
    static const TargetGroups zero = buildTargetGroups (0);
    return zero;
}

bool inTargetGroups (const TargetGroups& groups, std::string_view key) noexcept
{
    const auto holds = [key] (const std::vector<TargetGroup>& list) {
        return std::any_of (list.begin(), list.end(), [key] (const TargetGroup& g) {
            return std::any_of (g.rows.begin(), g.rows.end(), [key] (const TargetRow& r) { return r.key == key; });
        });
    };
    return holds (groups.main) || holds (groups.more);
}

bool isEditionOneTarget (std::string_view key)
{
    return inTargetGroups (targetGroups (1), key) && ! inTargetGroups (targetGroups (0), key);
}

std::vector<std::string> wishedTargetKeys (const TargetGroups& groups, const std::vector<std::string>& wishes)
{
    std::vector<std::string> keys;
    // Walks the groups rather than the wishes, so the order in which wishes were stored has no
    // effect, and a wish without a row drops out.
    for (const auto* list : { &groups.main, &groups.more })
        for (const TargetGroup& group : *list)
            for (const TargetRow& row : group.rows)
                if (std::find (wishes.begin(), wishes.end(), row.key) != wishes.end())
                    keys.push_back (row.key);
    return keys;
}

// Order is that of first appearance. For example "maxNuke", "curveNuke", "cdDynamic" become
// "curve4Extreme", "cd": the second key maps to one already kept. Keys are not checked against the
// catalogue, so an unlisted one passes through unchanged.
std::vector<std::string> keepKnownTargets (const std::vector<std::string>& stored)
{
    std::vector<std::string> kept;
    bool droppedDistributor = false;
    for (const std::string& key : stored)
    {
        // Leaves the flag below alone, so a list holding only this key comes back empty, without
        // the fallback.
        if (key == "bandcamp")
            continue;
        if (isDistributorKey (key))
        {
            droppedDistributor = true;
            continue;
        }
        std::string_view now = key;
        for (const Replacement& r : replacedKeys)
            if (r.from == key)
                now = r.to;
        // Compares the replaced key, not the stored one, so an old key and its successor do not
        // both stay.
        if (std::find (kept.begin(), kept.end(), now) == kept.end())
            kept.emplace_back (now);
    }
    // An empty stored list stays empty; the fallback needs a dropped distributor.
    if (droppedDistributor && kept.empty())
        kept.emplace_back ("curve4Dense");
    return kept;
}
} // namespace tamblet::brimvale
