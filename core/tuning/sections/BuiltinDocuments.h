#pragma once

#include "core/tuning/FrozenDoc.h"

namespace vantrel::session
{
/** The built-in documents. */
enum class BuiltinDocument { targets, tuning, bands };

/** A built-in document compiled into this build, or null while the build has none. */
const FrozenDoc* builtinDocument (BuiltinDocument which) noexcept;
} // namespace vantrel::session
