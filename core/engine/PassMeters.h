#pragma once

#include "core/measure/TruePeakMeter.h"

#include <cstdint>

namespace vantrel::session
{
/** The reading a master's ceiling is held by, alike in the gain search's probes, its final
    measurement and the engine's final peak check: 8x, so that a master under its ceiling stays
    under it by the 4x meters of other programs and by finer ones too. Only the maximum is read. */
inline constexpr TruePeakMeter::Grid ceilingGrid = TruePeakMeter::Grid::ceiling;
inline constexpr TruePeakMeter::Readings ceilingReadings = TruePeakMeter::Readings::maximumOnly;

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
