#pragma once

#include "TestSignals.h"

#include <cmath>
#include <cstddef>

namespace tamblet::mcp::test
{
/** A click every `60 / bpm` seconds at 44.1 kHz: a 5 ms burst of a decaying 2 kHz tone, then
    silence; two channels. */
inline testsignals::Channels clickTrack (double seconds, double bpm)
{
    constexpr double rate = 44100.0;
    const auto frames = static_cast<std::size_t> (std::llround (rate * seconds));
    std::vector<float> one (frames, 0.0f);
    const auto burst = static_cast<std::size_t> (0.005 * rate);
    for (double start = 0.0; start < static_cast<double> (frames); start += 60.0 / bpm * rate)
    {
        const auto first = static_cast<std::size_t> (std::llround (start));
        for (std::size_t i = 0; i < burst && first + i < frames; ++i)
            one[first + i] = static_cast<float> (0.8 * std::exp (-static_cast<double> (i) / (0.001 * rate))
                                                 * std::sin (2.0 * testsignals::pi * 2000.0 * static_cast<double> (i) / rate));
    }
    return testsignals::Channels (2, one);
}
} // namespace tamblet::mcp::test
