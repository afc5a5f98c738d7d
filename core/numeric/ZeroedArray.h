#pragma once

#include <cstdint>
#include <memory>
#include <new>

namespace vantrel::session
{
/** Replaces `buffer` with `count` value-initialised elements (none for a count of 0), without
    throwing: false when the memory cannot be had, so a set-up can refuse instead of failing. */
template <typename T>
bool allocateZeroed (std::unique_ptr<T[]>& buffer, std::uint64_t count) noexcept
{
    buffer.reset (count == 0 ? nullptr : new (std::nothrow) T[count]());
    return count == 0 || buffer != nullptr;
}
} // namespace vantrel::session
