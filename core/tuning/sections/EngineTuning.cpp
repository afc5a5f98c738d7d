#include "core/tuning/sections/EngineTuning.h"

#include "core/tuning/sections/BuiltinDocuments.h"

namespace vantrel::session
{
namespace
{
EngineTuning makeEngineTuning() noexcept
{
    EngineTuning t;
    t.targets = NodeRef::root (builtinDocument (BuiltinDocument::targets));
    t.tuning = NodeRef::root (builtinDocument (BuiltinDocument::tuning));
    t.bands = NodeRef::root (builtinDocument (BuiltinDocument::bands)).child ("bands");

    const NodeRef rows = t.targets.child ("targets");
    t.targetCount = static_cast<std::uint16_t> (rows.childCount());
    const auto wanted = t.targets.child ("default").text();
    for (std::uint32_t i = 0; i < rows.childCount(); ++i)
        if (! wanted.empty() && rows.element (i).key() == wanted)
        {
            t.defaultRow = static_cast<std::uint16_t> (i);
            break;
        }
    return t;
}
} // namespace

const EngineTuning* engineTuning() noexcept
{
    static const EngineTuning tuning = makeEngineTuning();
    return &tuning;
}
} // namespace vantrel::session
