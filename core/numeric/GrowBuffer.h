#pragma once

#include <algorithm>
#include <cstdint>

namespace vantrel::session
{
/** A growable array with exact capacity: it grows to exactly the count asked for, never by a
    growth factor, and shrinking keeps the array, so that a buffer sized once before processing
    can be shrunk and grown again within its capacity without allocating.

    A new element, and every element that a grow reaches again after a shrink, takes the
    element type's value-initialised default (`T {}`, with its member defaults). Elements are
    plain records; the buffer releases its array when it is destroyed. */
template <typename T>
class GrowBuffer
{
public:
    GrowBuffer() noexcept = default;
    ~GrowBuffer() { delete[] store; }

    GrowBuffer (const GrowBuffer&) = delete;
    GrowBuffer& operator= (const GrowBuffer&) = delete;

    GrowBuffer (GrowBuffer&& other) noexcept
        : allocated (other.allocated), store (other.store), used (other.used)
    {
        other.allocated = 0;
        other.store = nullptr;
        other.used = 0;
    }

    GrowBuffer& operator= (GrowBuffer&& other) noexcept
    {
        if (this != &other)
        {
            delete[] store;
            allocated = other.allocated;
            store = other.store;
            used = other.used;
            other.allocated = 0;
            other.store = nullptr;
            other.used = 0;
        }
        return *this;
    }

    /** Makes the buffer hold exactly n elements in use. Grows the array to exactly n when n
        exceeds the capacity, keeping the elements in use; elements from the old length up to n
        take the default. Shrinking keeps the array. A count that cannot be allocated throws the
        allocator's error (std::bad_array_new_length, std::bad_alloc) and changes nothing. */
    void resize (std::uint64_t n)
    {
        if (n > capacity())
        {
            // The new array is complete before the old one goes, so a failure leaves the buffer whole.
            T* grown = new T[n]();
            std::copy (store, store + std::min (n, used), grown);
            delete[] store;
            store = grown;
            allocated = n;
        }
        // Slots an earlier shrink left inside the capacity are reset, never revived.
        if (n > used)
            std::fill (store + used, store + n, T {});
        used = n;
    }

    /** Resizes to n, then sets every element, old and new, to value. */
    void assign (std::uint64_t n, const T& value)
    {
        resize (n);
        std::fill (store, store + used, value);
    }

    /** The elements the array can hold; 0 while nothing is allocated. */
    std::uint64_t capacity() const noexcept { return store != nullptr ? allocated : 0; }

    /** The elements in use. */
    std::uint64_t length() const noexcept { return used; }

    /** The element array, or null while nothing is allocated. */
    T* data() noexcept { return store; }
    const T* data() const noexcept { return store; }

    T& operator[] (std::uint64_t i) noexcept { return store[i]; }
    const T& operator[] (std::uint64_t i) const noexcept { return store[i]; }

    T* begin() noexcept { return store; }
    T* end() noexcept { return store + used; }
    const T* begin() const noexcept { return store; }
    const T* end() const noexcept { return store + used; }

private:
    std::uint64_t allocated = 0;
    T* store = nullptr;
    std::uint64_t used = 0;
};
} // namespace vantrel::session
