#include "core/measure/CoreTargets.h"

#include "core/tuning/sections/LoadedDocuments.h"

#include <stdexcept>
#include <utility>

namespace tamblet
{
namespace detail
{
TargetLookup coreTargetsOver (std::shared_ptr<const vantrel::session::config::Loaded> loaded)
{
    // One text for a fault in any of the three documents: the set is built in and used as one,
    // so all a caller can do is report it broken.
    if (loaded == nullptr || ! loaded->bound())
        throw std::runtime_error ("vantrel-mastering-core's targets.toml did not bind");
    return [loaded = std::move (loaded)] (std::string_view key) -> std::optional<TargetRow> {
        if (const auto* row = loaded->findTarget (key))
            return TargetRow { row->lufs, row->tp };
        return std::nullopt;
    };
}

TargetLookup coreTargets()
{
    return coreTargetsOver (std::make_shared<const vantrel::session::config::Loaded> (vantrel::session::config::load()));
}
} // namespace detail

std::vector<StreamingService> streamingServices()
{
    return bindStreamingServices (detail::coreTargets());
}
} // namespace tamblet
