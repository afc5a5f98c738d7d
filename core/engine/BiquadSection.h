#pragma once

#include <array>
#include <cstdint>

namespace vantrel::session
{
/** One second-order section y = b0 x + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2] (a0 is 1
    and not stored). The default section passes its input unchanged; a first-order section has
    b2 = a2 = 0. */
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Up to eight sections run one after another, `count` of them in use (0 to 8). A fresh
    cascade holds eight identity sections and the count 1. */
struct SectionCascade
{
    static constexpr int capacity = 8;

    std::array<BiquadSection, capacity> sections {};
    std::int32_t count = 1;
};

/** The response shapes a filter slot designs; any other value designs one identity section. */
enum class FilterKind : std::int32_t
{
    bell = 0,
    lowShelf = 1,
    highShelf = 2,
    highPass = 3,
    lowPass = 4,
    bandPass = 5,
    notch = 6,
    allPass = 7,
    tilt = 8
};

/** The magnitude of a section at the angular frequency omega (radians per sample). */
double sectionMagnitude (const BiquadSection& section, double omega) noexcept;

/** The magnitude of the first `count` sections together at omega: the product of theirs. A
    count outside 0..8 is limited to it. */
double cascadeMagnitude (const BiquadSection* sections, int count, double omega) noexcept;

/** The magnitude of the sections a cascade has in use at omega. */
double cascadeMagnitude (const SectionCascade& cascade, double omega) noexcept;
} // namespace vantrel::session
