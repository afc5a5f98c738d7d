/*
 * Climbs parent links to a self-parented root; the links mean something only for entries already
 * marked.
 */
#include "core/engine/RunSets.h"

namespace vantrel::session
{
std::uint32_t runSetRoot (RunSets& sets, std::uint32_t x) noexcept
{
    std::uint32_t* parent = sets.parents;
    while (parent[x] != x)
    {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}
} // namespace vantrel::session
