#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamblet::dorvel
{
// How much memory a rendered picture takes, and how much this computer can give it, so that a
// picture too large for the memory is refused before its pixels are asked for.

/** The bytes of the allowance for the painting beside the pixels: a constant part for the
    renderer's state and the PNG encoder, and a part that grows with the rows, which the
    rasteriser's edge tables do. */
std::uint64_t paintingBytes (std::int64_t pixelsHigh);

/** The bytes that drawing a picture of that many pixels takes: four a pixel for the ARGB image,
    and `paintingBytes` for the painting beside it. */
std::uint64_t pictureBytesNeeded (std::int64_t pixelsWide, std::int64_t pixelsHigh);

/** The bytes this computer can give the program now: the kernel's MemAvailable plus SwapFree,
    and no more than the control group's limit leaves (its usage less the page cache it can drop);
    nothing when the system tells neither. */
std::optional<std::uint64_t> memoryAvailable();

/** What /proc/meminfo's text says can be had: MemAvailable plus SwapFree in bytes; nothing
    without a MemAvailable line. */
std::optional<std::uint64_t> meminfoAvailable (std::string_view meminfo);

/** What a control group's limit leaves: the limit less the usage, the usage without the
    inactive page cache in `stat` (its line under `cacheKey`); nothing for no limit ("max", or
    an unreadable number). */
std::optional<std::uint64_t> cgroupAvailable (std::string_view limit, std::string_view usage, std::string_view stat,
                                              std::string_view cacheKey);

/** A byte count for people: "512 MB", "4.2 GB" (decimal units, one decimal from a gigabyte). */
std::string bytesText (std::uint64_t bytes);
} // namespace tamblet::dorvel
