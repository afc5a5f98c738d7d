#include "core/tuning/FrozenDoc.h"
#include "core/tuning/sections/BuiltinDocuments.h"

// The build freezes each built-in document whose text the source tree holds and says so here.
namespace vantrel::session::frozen
{
#if BRIMVALE_BUILTIN_TARGETS
extern const FrozenDoc targets;
#endif
#if BRIMVALE_BUILTIN_TUNING
extern const FrozenDoc tuning;
#endif
#if BRIMVALE_BUILTIN_BANDS
extern const FrozenDoc bands;
#endif
} // namespace vantrel::session::frozen

namespace vantrel::session
{
const FrozenDoc* builtinDocument (BuiltinDocument which) noexcept
{
    switch (which)
    {
#if BRIMVALE_BUILTIN_TARGETS
        case BuiltinDocument::targets: return &frozen::targets;
#endif
#if BRIMVALE_BUILTIN_TUNING
        case BuiltinDocument::tuning: return &frozen::tuning;
#endif
#if BRIMVALE_BUILTIN_BANDS
        case BuiltinDocument::bands: return &frozen::bands;
#endif
        default: return nullptr;
    }
}
} // namespace vantrel::session
