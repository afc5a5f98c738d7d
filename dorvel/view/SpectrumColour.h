#pragma once

#include <cstdint>

namespace tamblet::dorvel
{
/** An 8-bit red, green, blue colour. */
struct SpectrumColour
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator== (const SpectrumColour&) const = default;
};

/** The colour of a column from its band energies: red-orange for low, green for mid, violet for
    enough high energy; grey (150, 150, 150) when there is no energy or it is not finite. */
SpectrumColour spectrumColour (float low, float mid, float high) noexcept;
} // namespace tamblet::dorvel
