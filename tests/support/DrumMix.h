#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace drummix
{
/** A loud, bright stereo mix of `seconds` at `rate` whose drums stand far over its loudness: a
    kick of a falling sine on every beat of 120 bpm, a noise snare on two and four, bright noise
    hats on every eighth, a saturated bass and saw chords, its peak at -0.5 dBFS. The noise is a
    `minstd_rand` stream, so the mix is the same everywhere. Planar, left first. */
inline std::vector<std::vector<float>> drumMix (double rate, double seconds)
{
    constexpr double twoPi = 6.283185307179586;
    const auto frames = static_cast<std::size_t> (seconds * rate);
    std::vector<double> left (frames), right (frames);
    std::minstd_rand noise (7);
    const auto white = [&noise] { return static_cast<double> (noise()) / 1073741823.5 - 1.0; };
    const double beat = 0.5;
    const double roots[] = { 41.2, 49.0, 36.7, 41.2 };
    const double chords[][3] = { { 164.8, 196.0, 246.9 }, { 196.0, 246.9, 293.7 }, { 146.8, 185.0, 220.0 }, { 164.8, 196.0, 246.9 } };
    double bassPhase = 0.0;
    double lastWhite = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double inBeat = std::fmod (t, beat);
        const auto beatIndex = static_cast<std::int64_t> (t / beat);
        const double inEighth = std::fmod (t, beat / 2.0);
        const auto bar = static_cast<std::size_t> (t / (4.0 * beat)) % 4;

        const double kick = 0.9 * std::sin (twoPi * (50.0 * inBeat + 100.0 * (1.0 - std::exp (-30.0 * inBeat)) / 30.0))
                            * std::exp (-9.0 * inBeat);
        const double w = white();
        const double bright = w - lastWhite;
        lastWhite = w;
        const double snare = beatIndex % 2 == 1 ? 0.35 * w * std::exp (-22.0 * inBeat) : 0.0;
        const double hat = 0.12 * bright * std::exp ((static_cast<std::int64_t> (t / (beat / 2.0)) % 2 == 0 ? -60.0 : -18.0) * inEighth);

        bassPhase += twoPi * roots[bar] / rate;
        const double bass = 0.3 * std::tanh (3.0 * (std::sin (bassPhase) + 0.4 * std::sin (2.0 * bassPhase)))
                            * std::min (1.0, 200.0 * inEighth) * std::exp (-4.0 * inEighth);
        double chord = 0.0;
        for (const double hz : chords[bar])
            for (int k = 1; k <= 12; ++k)
                chord += std::sin (twoPi * 2.0 * hz * k * t) / k;
        chord *= 0.012;

        left[i] = kick + bass + snare + 1.1 * hat + 1.2 * chord;
        right[i] = kick + bass + 0.8 * snare + 0.8 * hat + 0.8 * chord;
    }
    double peak = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    const double gain = std::pow (10.0, -0.5 / 20.0) / peak;
    std::vector<std::vector<float>> channels (2, std::vector<float> (frames));
    for (std::size_t i = 0; i < frames; ++i)
    {
        channels[0][i] = static_cast<float> (left[i] * gain);
        channels[1][i] = static_cast<float> (right[i] * gain);
    }
    return channels;
}
} // namespace drummix
