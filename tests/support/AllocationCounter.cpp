/*
 * Sends the program's global operator new and delete to malloc and free, tallying requests while a
 * guard lives. The array forms of new forward to the single-object ones, so each request is
 * tallied once. The flag and totals are shared by all threads and guards: a second guard zeroes
 * the first one's totals, and its end stops the counting for both.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };
std::atomic<std::uint64_t> allocatedBytes { 0 };

// Runs inside operator new, so it must not allocate itself: that would recurse.
void note (std::size_t size) noexcept
{
    if (counting.load (std::memory_order_relaxed))
    {
        allocations.fetch_add (1, std::memory_order_relaxed);
        allocatedBytes.fetch_add (size, std::memory_order_relaxed);
    }
}
} // namespace

namespace allocationcounter
{
CountAllocations::CountAllocations() noexcept
{
    // Zeroed before the flag goes up, so no allocation counted under this guard is wiped.
    allocations = 0;
    allocatedBytes = 0;
    counting = true;
}

CountAllocations::~CountAllocations() { counting = false; }

long CountAllocations::count() const noexcept { return allocations.load(); }

std::uint64_t CountAllocations::bytes() const noexcept { return allocatedBytes.load(); }
} // namespace allocationcounter

// None of these is inlined: GCC would otherwise see malloc's pointer reach operator delete, or
// operator new's reach free, and warn of a mismatch.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    note (size);
    // malloc (0) may return null, which would pass for failure here; a zero-size request takes one
    // byte but adds 0 to the byte total.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new[] (std::size_t size) { return operator new (size); }

[[gnu::noinline]] void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Noted before malloc runs, so a failed request counts too.
    note (size);
    return std::malloc (size == 0 ? 1 : size);
}

[[gnu::noinline]] void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
