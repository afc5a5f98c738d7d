#pragma once

#include <cstdint>
#include <cstring>

namespace vantrel::session
{
/** The 64-bit FNV-1a hash the core keys its results with, over little-endian bytes, so that a
    key is the same on every machine. Start from the offset basis or continue an earlier hash. */
struct Fnv1a
{
    std::uint64_t h = 0xcbf29ce484222325ull;

    void byte (std::uint8_t b) noexcept { h = (h ^ b) * 0x100000001b3ull; }

    /** The `count` low bytes of `w`, least significant first. */
    void bytes (std::uint64_t w, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            byte (static_cast<std::uint8_t> (w >> (8 * i)));
    }

    void word (std::uint64_t w) noexcept { bytes (w, 8); }

    /** A signed integer widened to 64 bits, so a negative one ends in 0xff bytes. */
    void integer (std::int32_t v) noexcept { word (static_cast<std::uint64_t> (static_cast<std::int64_t> (v))); }

    /** The IEEE 754 bits of `v`. */
    void number (double v) noexcept
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &v, sizeof bits);
        word (bits);
    }
};
} // namespace vantrel::session
