#pragma once

// Signals for the grading tests, made with the core's portable functions and plain arithmetic so
// that they are the same bits in every build.
#include "core/numeric/PortableMath.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace gradingsignals
{
using Channels = std::vector<std::vector<float>>;

/** A music-like signal at 48 kHz: 81 harmonics of 196 Hz (up to 15.9 kHz) falling as 1/√h, each
    channel with its own phases, under a 3 Hz swell; about -26 dBFS RMS. */
inline Channels musicLike (std::int64_t frames, int channels)
{
    constexpr double twoPi = 6.283185307179586;
    Channels out (static_cast<std::size_t> (channels), std::vector<float> (static_cast<std::size_t> (frames)));
    for (int c = 0; c < channels; ++c)
    {
        // Each harmonic is a rotating phasor, so a sample costs a few multiplications.
        double re[81], im[81], stepRe[81], stepIm[81];
        for (int h = 0; h < 81; ++h)
        {
            const double phase = 0.7 * (h + 1) + c;
            re[h] = vantrel::session::portableCos (phase);
            im[h] = vantrel::session::portableSin (phase);
            const double w = twoPi * 196.0 * (h + 1) / 48000.0;
            stepRe[h] = vantrel::session::portableCos (w);
            stepIm[h] = vantrel::session::portableSin (w);
        }
        for (std::int64_t i = 0; i < frames; ++i)
        {
            double s = 0.0;
            for (int h = 0; h < 81; ++h)
            {
                s += im[h] / std::sqrt (static_cast<double> (h + 1));
                const double r = re[h] * stepRe[h] - im[h] * stepIm[h];
                im[h] = re[h] * stepIm[h] + im[h] * stepRe[h];
                re[h] = r;
            }
            const double swell = 0.6 + 0.4 * vantrel::session::portableSin (twoPi * 3.0 * static_cast<double> (i) / 48000.0 + c);
            out[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)] = static_cast<float> (0.05 * swell * s);
        }
    }
    return out;
}

/** Uniform white noise in [-1, 1) from a 64-bit linear congruential generator. */
struct WhiteNoise
{
    std::uint64_t state = 0x9e3779b97f4a7c15ull;

    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double> (state >> 11) * 0x1p-52 - 1.0;
    }
};

/** Noise that fills the whole band up to 24 kHz, each channel from its own generator, at `amplitude`
    (the white noise's peak): white, or pink through Paul Kellet's filter of seven poles (-3 dB an
    octave within 0.05 dB from 9 Hz up, so its top band is 20 dB under its bass and still there). */
inline Channels fullBandNoise (std::int64_t frames, int channels, bool pink, double amplitude)
{
    Channels out (static_cast<std::size_t> (channels), std::vector<float> (static_cast<std::size_t> (frames)));
    for (int c = 0; c < channels; ++c)
    {
        WhiteNoise white;
        white.state += 0x632be59bd9b4e019ull * static_cast<std::uint64_t> (c + 1);
        double b[7] {};
        for (std::int64_t i = 0; i < frames; ++i)
        {
            const double x = white.next();
            double y = x;
            if (pink)
            {
                b[0] = 0.99886 * b[0] + x * 0.0555179;
                b[1] = 0.99332 * b[1] + x * 0.0750759;
                b[2] = 0.96900 * b[2] + x * 0.1538520;
                b[3] = 0.86650 * b[3] + x * 0.3104856;
                b[4] = 0.55000 * b[4] + x * 0.5329522;
                b[5] = -0.7616 * b[5] - x * 0.0168980;
                y = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + x * 0.5362) * 0.11;
                b[6] = x * 0.115926;
            }
            out[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)] = static_cast<float> (amplitude * y);
        }
    }
    return out;
}

/** The signal times a gain. */
inline Channels scaled (const Channels& x, double gain)
{
    Channels out = x;
    for (auto& ch : out)
        for (float& v : ch)
            v = static_cast<float> (gain * static_cast<double> (v));
    return out;
}

/** The signal through a gentle soft clip, tanh (d x) / d: the larger `drive`, the more it bends. */
inline Channels softClipped (const Channels& x, double drive)
{
    Channels out = x;
    for (auto& ch : out)
        for (float& v : ch)
            v = static_cast<float> (std::tanh (drive * static_cast<double> (v)) / drive);
    return out;
}

/** The signal through a one-pole low-pass, y += k (x − y): at 48 kHz, k = 0.3 is 3 dB down at
    2.75 kHz and 15 dB at 20 kHz. */
inline Channels lowPassed (const Channels& x, double k)
{
    Channels out = x;
    for (auto& ch : out)
    {
        double y = 0.0;
        for (float& v : ch)
        {
            y += k * (static_cast<double> (v) - y);
            v = static_cast<float> (y);
        }
    }
    return out;
}

/** The mean power of every sample of every channel. */
inline double meanPower (const Channels& x)
{
    double sum = 0.0;
    std::size_t n = 0;
    for (const auto& ch : x)
        for (float v : ch)
        {
            sum += static_cast<double> (v) * static_cast<double> (v);
            ++n;
        }
    return n > 0 ? sum / static_cast<double> (n) : 0.0;
}

/** The signal with white noise added at `snrDb` below its mean power. */
inline Channels withNoise (const Channels& x, double snrDb)
{
    WhiteNoise noise;
    // Uniform noise of amplitude a has the power a² / 3.
    const double amplitude = std::sqrt (3.0 * meanPower (x) * vantrel::session::portableExp10 (-snrDb / 10.0));
    Channels out = x;
    for (auto& ch : out)
        for (float& v : ch)
            v = static_cast<float> (static_cast<double> (v) + amplitude * noise.next());
    return out;
}

/** The signal delayed by `frames` samples of silence, cut to its length. */
inline Channels delayed (const Channels& x, std::int64_t frames)
{
    Channels out = x;
    for (auto& ch : out)
        for (std::int64_t i = static_cast<std::int64_t> (ch.size()) - 1; i >= 0; --i)
            ch[static_cast<std::size_t> (i)] = i >= frames ? ch[static_cast<std::size_t> (i - frames)] : 0.0f;
    return out;
}

/** Channel pointers of a signal, from an offset on. */
inline std::vector<const float*> pointers (const Channels& x, std::int64_t offset = 0)
{
    std::vector<const float*> p;
    for (const auto& ch : x)
        p.push_back (ch.data() + offset);
    return p;
}
} // namespace gradingsignals
