#include "bench/PinkNoise.h"

#include <cmath>
#include <iterator>

namespace brimvale::bench
{
namespace
{
// Kellet's economy filter: three one-pole low-passes and a direct path in parallel, whose sum
// falls close to 3 dB an octave over the audible band at 44.1 kHz (at other rates the bend moves
// with the rate, which a benchmark signal can bear). The direct path is a pole at 0.
constexpr double poles[] = { 0.99765, 0.96300, 0.57000, 0.0 };
constexpr double weights[] = { 0.0990460, 0.2965164, 1.0526913, 0.1848 };

// A uniform draw on [-1, 1) has a variance of 1/3.
constexpr double whiteVariance = 1.0 / 3.0;

// The slowest pole forgets its zero start within a few thousand samples; skipping them keeps
// the file from fading in.
constexpr int settlingSamples = 8192;

// SplitMix64's finaliser: it spreads nearby seeds far apart, so seeds 1, 2, 3 are unrelated.
std::uint64_t mixed (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The output's variance: the sections share their white input, so each pair of them adds the
// cross term g_i g_j / (1 - p_i p_j), and the level comes out exact instead of measured.
double filterVariance()
{
    double sum = 0.0;
    for (std::size_t i = 0; i < std::size (poles); ++i)
        for (std::size_t j = 0; j < std::size (poles); ++j)
            sum += weights[i] * weights[j] / (1.0 - poles[i] * poles[j]);
    return sum * whiteVariance;
}
} // namespace

static_assert (std::size (poles) == PinkNoise::sections && std::size (weights) == PinkNoise::sections);

PinkNoise::PinkNoise (std::uint64_t seed, double rms)
    : state (mixed (seed))
{
    gain = rms / std::sqrt (filterVariance());
    for (int i = 0; i < settlingSamples; ++i)
        next();
}

double PinkNoise::white() noexcept
{
    state += 0x9E3779B97F4A7C15ull;
    // The top 53 bits, scaled onto [-1, 1) in steps of 2^-52, every step equally likely.
    const auto bits = mixed (state) >> 11;
    return static_cast<double> (bits) * 0x1.0p-52 - 1.0;
}

double PinkNoise::next() noexcept
{
    const double w = white();
    double sum = 0.0;
    for (int i = 0; i < sections; ++i)
    {
        held[i] = poles[i] * held[i] + weights[i] * w;
        sum += held[i];
    }
    return sum * gain;
}
} // namespace brimvale::bench
