#pragma once

#include "core/tuning/Binder.h"
#include "core/tuning/sections/TuningSections.h"

#include <string>
#include <vector>

namespace vantrel::session::config
{
/** Binds every section of the tuning document's root table into tuning, in the tuning's binding
    order, and proves the chain and analysers feasible at the supported rates. targetKeys are the
    targets document's row keys; when null the names that should be targets are not checked.
    Every fault becomes a problem in problems, which must be the root binder's own list; the
    root binder is left for the caller to finish. */
void bindTuning (std::vector<BinderProblem>& problems, Binder& root, TuningSections& tuning, const std::vector<std::string>* targetKeys);
} // namespace vantrel::session::config
