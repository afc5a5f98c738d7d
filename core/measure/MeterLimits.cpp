/*
 * Holds the range of formats the meters accept, the test for it and the text that explains a
 * refusal. The test and the text both take their numbers from meterLimits(), so they cannot
 * disagree.
 */
#include "core/measure/MeterLimits.h"

#include <cmath>
#include <cstdio>

namespace tamblet
{
MeterLimits meterLimits() noexcept { return {}; }

bool metersTake (double sampleRate, int channels) noexcept
{
    // A rate that is not a number fails both comparisons and is refused.
    const auto limits = meterLimits();
    return sampleRate >= limits.minimumRate && sampleRate <= limits.maximumRate
        && channels >= 1 && channels <= limits.maximumChannels;
}

std::string meterLimitsText (const SourceFormat& format)
{
    const auto limits = meterLimits();
    const char* pattern = "%.0f Hz, %d channel(s): the meters take %.0f to %.0f Hz and 1 to %d channels";
    // Sized by a first, counting pass: an AIFF header's 80-bit rate can print hundreds of digits.
    const int length = std::snprintf (nullptr, 0, pattern, format.sampleRate, format.channels,
                                      limits.minimumRate, limits.maximumRate, limits.maximumChannels);
    if (length <= 0)
        return {};
    // One extra character leaves room for the terminator snprintf writes, and the resize below
    // drops it: a 77-character text needs a buffer of 78.
    std::string text (static_cast<size_t> (length) + 1, '\0');
    std::snprintf (text.data(), text.size(), pattern, format.sampleRate, format.channels,
                   limits.minimumRate, limits.maximumRate, limits.maximumChannels);
    text.resize (static_cast<size_t> (length));
    return text;
}

bool isPositiveFinite (double x) noexcept
{
    return std::isfinite (x) && x > 0.0;
}
} // namespace tamblet
