#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The runs of marked trace entries as disjoint sets over entry indices: every entry's parent,
    and for a root its run's first entry and size. The arrays belong to the caller's work store. */
struct RunSets
{
    std::uint32_t* parents = nullptr;
    std::uint32_t* firsts = nullptr;    ///< valid at roots
    std::uint32_t* sizes = nullptr;     ///< marked entries of the run, valid at roots
};

/** The root of the run that holds entry x; every entry on the way is given its grandparent as
    parent (path halving), so later lookups stay short. */
std::uint32_t runSetRoot (RunSets& sets, std::uint32_t x) noexcept;
} // namespace vantrel::session
