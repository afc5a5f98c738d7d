#include "Loaded.h"

#include "FrozenDoc.h"
#include "TuningTrap.h"

#include <optional>

namespace vantrel::session::config
{
namespace
{
/** Binds one document's root through its binder and collects the problems. */
void bindDocument (const Tree& root, DocumentNumber document, Loaded& loaded)
{
    std::vector<BinderProblem> found;
    Binder binder (root, found, {});
    // Each document's section binders read through `binder` here as they join the build;
    // whatever no reader takes is reported as an unknown key.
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

Loaded bind (const Tree* targets, const Tree* tuning, const Tree* bands)
{
    Loaded loaded;
    if (tuning != nullptr)
        bindDocument (*tuning, DocumentNumber::tuning, loaded);
    if (targets != nullptr)
        bindDocument (*targets, DocumentNumber::targets, loaded);
    if (bands != nullptr)
        bindDocument (*bands, DocumentNumber::bands, loaded);
    return loaded;
}

Loaded load()
{
    const auto targets = copyOf (BuiltinDocument::targets, targetsDocumentId);
    const auto tuning = copyOf (BuiltinDocument::tuning, tuningDocumentId);
    const auto bands = copyOf (BuiltinDocument::bands, bandsDocumentId);
    return bind (targets ? &*targets : nullptr, tuning ? &*tuning : nullptr, bands ? &*bands : nullptr);
}
} // namespace vantrel::session::config
