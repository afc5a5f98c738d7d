#pragma once

#include "core/measure/TracesSummary.h"

#include <cstdint>
#include <string_view>

namespace vantrel::session
{
/** Where the loudness-trace analyser's readings are published: the observation list of its
    analysis item. `index` is −1 for a programme reading and the channel for a per-channel one,
    which the list writes as the suffix "[i]". */
class ReadingSink
{
public:
    virtual ~ReadingSink() = default;

    /** A count, recorded as a valid reading. */
    virtual void addCount (std::string_view name, int index, std::int64_t value) = 0;

    /** A reading that may be missing, with the analyser's internal reason when it is. */
    virtual void addOptional (std::string_view name, int index, OptionalReading value) = 0;
};

/** Appends the signal facts: "channels", "totalSamples", each channel's finite, non-finite and
    absent sample counts, the programme span, the silences at both edges, the tail window, the
    stereo frame counts and the loudness counters, in their published order. */
void silenceAndSampleFacts (const TracesSummary& summary, ReadingSink& list);

/** Appends the statistics: each channel's DC offset, sample peak, RMS, crest factor, infra-low
    fraction, last sample and last signal sample, then the programme's statistics, stereo
    readings, integrated loudness, true peak, PLR, loudness range and short-term percentiles. */
void summaryStatistics (const TracesSummary& summary, ReadingSink& list);
} // namespace vantrel::session
