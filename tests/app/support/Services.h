#pragma once

#include "core/measure/CoreTargets.h"

#include <vector>

namespace apptest
{
/** The built-in streaming services, read once for the whole run. */
inline const std::vector<tamblet::StreamingService>& services()
{
    static const std::vector<tamblet::StreamingService> rows = tamblet::streamingServices();
    return rows;
}
} // namespace apptest
