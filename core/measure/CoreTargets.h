#pragma once

#include "core/measure/StreamingService.h"

#include <memory>
#include <vector>

namespace vantrel::session::config
{
struct Loaded;
}

namespace tamblet
{
namespace detail
{
/** A lookup of target rows by key over freshly loaded and bound built-in documents; the lookup
    holds them for as long as it lives. Throws std::runtime_error when they did not bind. */
TargetLookup coreTargets();

/** A lookup of target rows by key (exact bytes) over documents that are already bound. Throws
    std::runtime_error when there are none or they bound with problems. */
TargetLookup coreTargetsOver (std::shared_ptr<const vantrel::session::config::Loaded> loaded);
} // namespace detail

/** The nine streaming services with their rows from the built-in targets document, in a new list
    on every call. Throws std::runtime_error when the built-in documents are broken. */
std::vector<StreamingService> streamingServices();
} // namespace tamblet
