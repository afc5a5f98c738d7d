#pragma once

#include "core/measure/TruePeakMeter.h"

#include <cstdint>

namespace vantrel::session
{
/** What a core loudness meter is to be set up with: its rate, channels and hop. */
struct MeterSettings
{
    double sampleRate = 48000.0;
    std::int32_t channels = 2;
    std::int32_t hopFrames = 480;
};

/** The measuring parts of a pass run: its loudness meter's settings and a true-peak meter. */
struct PassMeters
{
    MeterSettings loudness;
    TruePeakMeter truePeak;
};
} // namespace vantrel::session
