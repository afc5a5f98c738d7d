#include "core/tuning/sections/LoadedDocuments.h"

#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/BandsBinder.h"
#include "core/tuning/sections/BuiltinDocuments.h"
#include "core/tuning/sections/TuningBinder.h"
#include "core/tuning/TuningTrap.h"

#include <optional>

namespace vantrel::session::config
{
namespace
{
/** The row keys of the targets document, in entry order; empty when it has no targets table. */
std::vector<std::string> targetKeysOf (const Tree& targets)
{
    std::vector<std::string> keys;
    const Entry* table = targets.entry ("targets");
    if (table != nullptr && table->value.kind == ValueKind::Table && table->value.table != nullptr)
        for (const Entry& row : table->value.table->entries)
            keys.push_back (row.key);
    return keys;
}

/** Binds one document's root through its binder, finishes the root and collects the problems. */
template <typename BindRoot>
void bindDocument (const Tree& root, DocumentNumber document, Loaded& loaded, BindRoot&& bindRoot)
{
    std::vector<BinderProblem> found;
    Binder binder (root, found, {});
    bindRoot (binder, found);
    binder.finish();
    collectProblems (found, document, loaded.problems);
}

std::optional<Tree> copyOf (BuiltinDocument which, std::int32_t documentId)
{
    const FrozenDoc* doc = builtinDocument (which);
    if (doc == nullptr)
        return std::nullopt;
    return Tree::fromFrozen (NodeRef::root (doc), documentId, 0);
}
} // namespace

void collectProblems (const std::vector<BinderProblem>& found, DocumentNumber document, std::vector<Problem>& out)
{
    for (const auto& p : found)
    {
        if (p.kind == BinderProblemKind::Refused && (p.reason < 0 || p.reason > 14))
            tuningTrap();
        out.push_back (toProblem (p, static_cast<std::uint8_t> (document)));
    }
}

const TargetRecord* Loaded::findTarget (std::string_view key) const noexcept
{
    return rowWithKey (rows, key);
}

Loaded bind (const Tree* targets, const Tree* tuning, const Tree* bands)
{
    Loaded loaded;
    // The tuning checks target names only when there is a targets document to check them against.
    std::optional<std::vector<std::string>> targetKeys;
    if (targets != nullptr)
        targetKeys = targetKeysOf (*targets);

    // Tuning comes first: the targets take their crossover and low-gain bounds from it.
    if (tuning != nullptr)
        bindDocument (*tuning, DocumentNumber::tuning, loaded, [&] (Binder& root, std::vector<BinderProblem>& found) {
            bindTuning (found, root, loaded.tuning, targetKeys ? &*targetKeys : nullptr);
        });
    if (targets != nullptr)
        bindDocument (*targets, DocumentNumber::targets, loaded, [&] (Binder& root, std::vector<BinderProblem>&) {
            bindTargets (root, loaded, loaded.tuning);
        });
    if (bands != nullptr)
        bindDocument (*bands, DocumentNumber::bands, loaded, [&] (Binder& root, std::vector<BinderProblem>&) {
            bindBands (root, loaded.tuning);
        });
    return loaded;
}

Loaded load()
{
    const auto targets = copyOf (BuiltinDocument::targets, targetsDocumentId);
    const auto tuning = copyOf (BuiltinDocument::tuning, tuningDocumentId);
    const auto bands = copyOf (BuiltinDocument::bands, bandsDocumentId);
    return bind (targets ? &*targets : nullptr, tuning ? &*tuning : nullptr, bands ? &*bands : nullptr);
}

const Loaded& builtInLoaded()
{
    static const Loaded loaded = load();
    return loaded;
}
} // namespace vantrel::session::config
