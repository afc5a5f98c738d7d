#pragma once

#include "core/measure/AudioSource.h"

#include <string>

namespace tamblet
{
/** The formats the meters take. */
struct MeterLimits
{
    double minimumRate = 8000.0;
    double maximumRate = 768000.0;
    int maximumChannels = 16;
};

/** The meters' limits. */
MeterLimits meterLimits() noexcept;

/** True when 8000 ≤ rate ≤ 768000 Hz and 1 ≤ channels ≤ 16. */
bool metersTake (double sampleRate, int channels) noexcept;

/** Why a format is refused, e.g. "4000 Hz, 2 channel(s): the meters take 8000 to 768000 Hz and
    1 to 16 channels". Any rate prints whole, however long its digits. */
std::string meterLimitsText (const SourceFormat& format);

/** True for a finite number above 0. */
bool isPositiveFinite (double x) noexcept;
} // namespace tamblet
