#pragma once

// The failing allocator of the tests that show an allocation failure is met cleanly. A binary that
// links RefusingAllocator.cpp has the global operator new (plain, array and nothrow) replaced by
// one that asks the installed rule first: a refused allocation throws std::bad_alloc, or answers
// null in the nothrow forms. Until a rule is installed nothing is refused.
#include <cstddef>

namespace refusingallocator
{
/** Decides whether an allocation of `size` bytes fails. It runs inside operator new, so it must
    not allocate. */
using Rule = bool (*) (std::size_t size) noexcept;

/** Installs `rule` for every later allocation; null refuses nothing. */
void install (Rule rule) noexcept;
} // namespace refusingallocator
