#include "tests/support/RefusingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<refusingallocator::Rule> installedRule { nullptr };
} // namespace

namespace refusingallocator
{
void install (Rule rule) noexcept { installedRule.store (rule); }
} // namespace refusingallocator

// None of these is inlined: GCC would otherwise see malloc's pointer reach operator delete, or
// operator new's reach free, and warn of a mismatch.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    const refusingallocator::Rule rule = installedRule.load (std::memory_order_relaxed);
    if (rule != nullptr && rule (size))
        throw std::bad_alloc();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Every other form goes through the one above, so that the sanitizer sees one allocator pair.
[[gnu::noinline]] void* operator new[] (std::size_t size) { return ::operator new (size); }

[[gnu::noinline]] void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return ::operator new (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

[[gnu::noinline]] void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new (size, tag); }

[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
