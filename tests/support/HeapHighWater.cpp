/*
 * Replaces the global operator new and delete with malloc-backed forms that count the bytes in
 * use, so that a test can measure how high a stretch of work drives them. Each new ends in take,
 * which stores the requested size ahead of the block, and each delete ends in giveBack, which
 * reads that size to lower the count. A WatchHeap resets the peak figures, switches their
 * recording on and reads them back. The counters belong to the whole program, so allocations of
 * other threads count too and two guards must not overlap.
 */
#include "tests/support/HeapHighWater.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Every block starts with its size, in a prefix as wide as the allocator's alignment so that
// what follows keeps it.
constexpr std::size_t prefix = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// Counted even when no guard lives, because a block taken before a guard may be given back during
// it.
std::atomic<std::uint64_t> live { 0 };
std::atomic<std::uint64_t> base { 0 };
std::atomic<std::uint64_t> highest { 0 };
std::atomic<std::uint64_t> largest { 0 };
std::atomic<bool> watching { false };

// The distinct sizes of at least smallestKept bytes asked for while watching, kept without
// allocating.
constexpr std::size_t smallestKept = 1024;
constexpr std::size_t keptSizes = 4096;
std::array<std::atomic<std::uint64_t>, keptSizes> sizes {};
std::atomic<std::size_t> sizeCount { 0 };

void keepSize (std::uint64_t size) noexcept
{
    // Once the table is full sizeCount keeps growing past keptSizes, so the count is clamped
    // before it serves as an index limit.
    const std::size_t n = std::min (sizeCount.load (std::memory_order_relaxed), keptSizes);
    for (std::size_t i = 0; i < n; ++i)
        if (sizes[i].load (std::memory_order_relaxed) == size)
            return;
    const std::size_t slot = sizeCount.fetch_add (1, std::memory_order_relaxed);
    if (slot < keptSizes)
        sizes[slot].store (size, std::memory_order_relaxed);
}

void* take (std::size_t size) noexcept
{
    auto* block = static_cast<unsigned char*> (std::malloc (size + prefix));
    if (block == nullptr)
        return nullptr;
    *reinterpret_cast<std::size_t*> (block) = size;
    const std::uint64_t now = live.fetch_add (size, std::memory_order_relaxed) + size;
    if (watching.load (std::memory_order_relaxed))
    {
        // A failed exchange reloads h, so the loop ends either when this total is stored or when
        // another thread has already stored a higher one.
        std::uint64_t h = highest.load (std::memory_order_relaxed);
        while (now > h && ! highest.compare_exchange_weak (h, now, std::memory_order_relaxed))
        {
        }
        std::uint64_t l = largest.load (std::memory_order_relaxed);
        while (size > l && ! largest.compare_exchange_weak (l, size, std::memory_order_relaxed))
        {
        }
        if (size >= smallestKept)
            keepSize (size);
    }
    return block + prefix;
}

void giveBack (void* p) noexcept
{
    if (p == nullptr)
        return;
    auto* block = static_cast<unsigned char*> (p) - prefix;
    // The prefix holds the size asked for, without the prefix itself, so this takes off exactly
    // what take added.
    live.fetch_sub (*reinterpret_cast<std::size_t*> (block), std::memory_order_relaxed);
    std::free (block);
}
} // namespace

namespace heaphighwater
{
WatchHeap::WatchHeap() noexcept
{
    // With 5000 bytes live here and a later peak of 12000, highestRise gives 7000. Recording is
    // switched on last, after every figure has its new start.
    base = live.load();
    highest = base.load();
    largest = 0;
    sizeCount = 0;
    watching = true;
}

WatchHeap::~WatchHeap() { watching = false; }

std::uint64_t WatchHeap::highestRise() const noexcept { return highest.load() - base.load(); }

std::uint64_t WatchHeap::largestAllocation() const noexcept { return largest.load(); }

bool WatchHeap::sawAllocationOf (std::uint64_t size) const noexcept
{
    const std::size_t n = std::min (sizeCount.load(), keptSizes);
    for (std::size_t i = 0; i < n; ++i)
        if (sizes[i].load() == size)
            return true;
    return false;
}
} // namespace heaphighwater

// None of these is inlined: GCC would otherwise see malloc's pointer reach operator delete, or
// operator new's reach free, and warn of a mismatch.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    // A request for 0 bytes still yields a distinct non-null pointer, as the prefix alone makes
    // the malloc size positive.
    if (void* p = take (size))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new[] (std::size_t size) { return ::operator new (size); }
[[gnu::noinline]] void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return take (size); }
[[gnu::noinline]] void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return take (size); }

[[gnu::noinline]] void operator delete (void* p) noexcept { giveBack (p); }
// The size the caller passes is ignored in favour of the stored one, so sized and plain forms
// count alike.
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { giveBack (p); }
[[gnu::noinline]] void operator delete (void* p, const std::nothrow_t&) noexcept { giveBack (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { giveBack (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { giveBack (p); }
[[gnu::noinline]] void operator delete[] (void* p, const std::nothrow_t&) noexcept { giveBack (p); }
