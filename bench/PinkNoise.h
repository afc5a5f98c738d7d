#pragma once

#include <cstdint>

namespace brimvale::bench
{
/** Pink noise: a seeded generator of white noise through Paul Kellet's economy filter, scaled to
    a chosen RMS. The same seed gives the same samples on every machine. */
class PinkNoise
{
public:
    /** A generator whose output has the given RMS (1.0 being full scale); different seeds give
        streams that do not correlate. */
    PinkNoise (std::uint64_t seed, double rms);

    /** The next sample. It is not bounded: the caller keeps it from full scale. */
    double next() noexcept;

    /** A draw of the seeded white noise that next() filters, uniform on [-1, 1); it advances
        the same stream. */
    double white() noexcept;

    /** The filter's parallel sections: three low-passes and the direct path. */
    static constexpr int sections = 4;

private:

    std::uint64_t state;
    double gain = 1.0;
    double held[sections] = {};
};
} // namespace brimvale::bench
