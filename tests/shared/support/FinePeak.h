#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace readback
{
/** The peak between the samples read 8x, as a reference independent of the program's meters: a
    windowed sinc in double precision over 64 samples on either side (Kaiser, beta 10) with its
    cut-off at the Nyquist frequency, so it passes the whole band a master holds and reads within
    a few hundredths of a dB of the continuous peak. Linear, 1.0 being full scale. */
inline double finePeak (const std::vector<std::vector<float>>& channels)
{
    constexpr int phases = 8, side = 64, width = 2 * side;
    const auto besselI0 = [] (double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 200 && term > sum * 1e-17; ++k)
        {
            term *= (x * x / 4.0) / (static_cast<double> (k) * k);
            sum += term;
        }
        return sum;
    };
    // Phase l interpolates at l/8 of a sample after frame n from frames n - 63 .. n + 64.
    std::vector<double> kernel (static_cast<std::size_t> (phases * width));
    double largestGain = 0.0;
    for (int l = 0; l < phases; ++l)
    {
        double gain = 0.0;
        for (int j = 0; j < width; ++j)
        {
            const double t = static_cast<double> (j - side + 1) - static_cast<double> (l) / phases;
            const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (M_PI * t) / (M_PI * t);
            const double u = t / side;
            const double window = std::abs (u) < 1.0 ? besselI0 (10.0 * std::sqrt (1.0 - u * u)) / besselI0 (10.0) : 0.0;
            kernel[static_cast<std::size_t> (l * width + j)] = sinc * window;
            gain += std::abs (sinc * window);
        }
        largestGain = std::max (largestGain, gain);
    }
    double peak = 0.0;
    for (const auto& samples : channels)
    {
        const auto frames = static_cast<long> (samples.size());
        const auto at = [&] (long k) { return k >= 0 && k < frames ? static_cast<double> (samples[static_cast<std::size_t> (k)]) : 0.0; };
        for (long n = 0; n < frames; ++n)
            peak = std::max (peak, std::abs (at (n)));
        // A stretch of 128 frames whose loudest sample times the kernel's largest gain cannot
        // reach the peak so far is passed over: no output there can.
        for (long start = -side; start < frames + side; start += width)
        {
            double loudest = 0.0;
            for (long k = start - side; k < start + width + side; ++k)
                loudest = std::max (loudest, std::abs (at (k)));
            if (loudest * largestGain <= peak)
                continue;
            for (long n = start; n < start + width; ++n)
                for (int l = 1; l < phases; ++l)
                {
                    double sum = 0.0;
                    const double* h = kernel.data() + l * width;
                    for (int j = 0; j < width; ++j)
                        sum += h[j] * at (n + j - side + 1);
                    peak = std::max (peak, std::abs (sum));
                }
        }
    }
    return peak;
}
} // namespace readback
