#pragma once

#include <cstdint>

namespace vantrel::session
{
/** The saturation curves, in the order of the settings document's curve names; any other value
    passes samples through unshaped. */
enum class SaturationCurve : std::int32_t
{
    tanh = 0,
    atan = 1,
    cubic = 2,
    asym = 3,          ///< tanh with an input offset, followed by a DC blocker
    tube = 4,          ///< a rational curve of tanh, followed by a DC blocker
    transistor = 5,
    transformer = 6,   ///< saturates only the content below a 40 Hz split
    tape = 7           ///< tanh inside a 50 µs pre-emphasis and its de-emphasis
};

/** The shaper's working curve: its shape, drive, offset and the normalisation by its peak. A new
    record is tanh at drive 1, so its norm is 1 / tanh (1). */
struct ShaperCurve
{
    std::int32_t curve = 0;
    float k = 1.0f;
    float bias = 0.0f;
    float offset = 0.0f;
    float norm = 1.3130352f;

    /** Recomputes the offset, tanh (k bias), and the norm, 1 / the curve's output at a full-scale
        input (for "asym" the larger of its two excursions), so that full scale stays full scale. */
    void normalise() noexcept;

    /** The normalised curve's slope at 0: its gain for small signals. */
    float smallSignalGain() const noexcept;
};

/** 1.5 x - 0.5 x^3, held at ±1 beyond ±1. */
float cubicSoftClip (float x) noexcept;

/** x / (x^4 + 1)^(1/4), its magnitude first limited to 64. */
float softClip (float x) noexcept;
} // namespace vantrel::session
