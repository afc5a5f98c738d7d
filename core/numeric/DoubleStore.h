#pragma once

#include <cstdint>
#include <memory>

namespace vantrel::session
{
/** A block of doubles planned before processing: `size` slots are usable; the count of filled
    slots is kept by the owner. */
struct DoubleStore
{
    std::uint64_t capacity = 0;
    std::unique_ptr<double[]> data;
    std::uint64_t size = 0;
};

/** Makes the store hold at least n slots and sets its size to n. A smaller block is replaced by
    a new one of n doubles without copying; the contents are not initialised. False, with the
    store unchanged, when the block cannot be had. */
bool reserveDoubles (DoubleStore& store, std::uint64_t n) noexcept;
} // namespace vantrel::session
