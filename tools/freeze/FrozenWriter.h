#pragma once

#include "core/tuning/ConfigTree.h"

#include <string>

namespace vantrel::freeze
{
/** Lays a document tree out as frozen node tables and writes them as C++ source that defines
    `vantrel::session::frozen::<symbol>`. Returns false with a message when the tree cannot be
    frozen (a string too long for one pool chunk). */
bool writeFrozenSource (const vantrel::session::config::Tree& root, const std::string& symbol,
                        const std::string& sourceName, std::string& out, std::string& error);
} // namespace vantrel::freeze
