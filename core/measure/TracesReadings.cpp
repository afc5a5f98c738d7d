/*
 * Flattens a finished trace summary into named readings, appended one by one to a sink. One
 * function sends the counts and the other the statistics that may be missing; neither calls the
 * other, so the caller's order of calls decides which group comes first. Both only read the
 * summary, and both bound their per-channel loops with the same helper.
 */
#include "core/measure/TracesReadings.h"

namespace vantrel::session
{
namespace
{
// Bounds the loops to the 16 entries of the summary's channel array: a count of 20 gives 16 and −2
// gives 0, so a bad count never indexes outside it.
int channelsOf (const TracesSummary& s) noexcept
{
    return s.channels < 0 ? 0 : (s.channels > 16 ? 16 : s.channels);
}
} // namespace

void silenceAndSampleFacts (const TracesSummary& s, ReadingSink& list)
{
    // The count is published as stored, not clamped, so it can differ from the number of channels
    // listed below.
    list.addCount ("channels", -1, s.channels);
    list.addCount ("totalSamples", -1, s.totalSamples);
    // The three counts of one channel go out together before the next channel's, so a stereo
    // source gives three readings with index 0, then three with index 1.
    for (int i = 0; i < channelsOf (s); ++i)
    {
        list.addCount ("finiteSamples", i, s.channel[i].finiteSamples);
        list.addCount ("nonFiniteSamples", i, s.channel[i].nonFiniteSamples);
        list.addCount ("absentSamples", i, s.channel[i].absentSamples);
    }
    list.addCount ("programmeSpanSamples", -1, s.programmeSpanSamples);
    list.addCount ("programmeSpanFinite", -1, s.programmeSpanFinite);
    list.addCount ("leadingSilenceSamples", -1, s.leadingSilenceSamples);
    // The flag is sent as a count of 0 or 1 beside the length, which is published even when the
    // flag is 0.
    list.addCount ("leadingSilenceValid", -1, s.leadingSilenceValid);
    // The sink takes only integers here and a scoped enum does not convert by itself, so the cast
    // sends its number: noSignal goes out as 3. Renumbering the enum would change published
    // values.
    list.addCount ("leadingSilenceReason", -1, static_cast<std::int64_t> (s.leadingSilenceReason));
    list.addCount ("trailingSilenceSamples", -1, s.trailingSilenceSamples);
    list.addCount ("trailingSilenceValid", -1, s.trailingSilenceValid);
    list.addCount ("trailingSilenceReason", -1, static_cast<std::int64_t> (s.trailingSilenceReason));
    list.addCount ("leadingDigitalSilenceSamples", -1, s.leadingDigitalSilenceSamples);
    list.addCount ("trailingDigitalSilenceSamples", -1, s.trailingDigitalSilenceSamples);
    list.addCount ("silenceEdges", -1, s.silenceEdges);
    list.addCount ("tailWindowSamples", -1, s.tailWindowSamples);
    list.addCount ("tailWindowFinite", -1, s.tailWindowFinite);
    list.addCount ("stereoFrames", -1, s.stereoFrames);
    list.addCount ("stereoBitIdenticalFrames", -1, s.stereoBitIdenticalFrames);
    list.addCount ("stereoValueEqualFrames", -1, s.stereoValueEqualFrames);
    list.addCount ("shortTermObservations", -1, s.shortTermObservations);
    list.addCount ("shortTermGatedObservations", -1, s.shortTermGatedObservations);
    list.addCount ("uncoveredSubHopSamples", -1, s.uncoveredSubHopSamples);
    list.addCount ("nonFiniteInputSamples", -1, s.nonFiniteInputSamples);
    list.addCount ("nonFiniteIntermediates", -1, s.nonFiniteIntermediates);
    list.addCount ("loudnessDroppedBlocks", -1, s.loudnessDroppedBlocks);
    list.addCount ("loudnessNonFiniteSubHops", -1, s.loudnessNonFiniteSubHops);
    list.addCount ("shortTermDroppedObservations", -1, s.shortTermDroppedObservations);
}

// No reading is skipped when its value is missing: the sink receives the whole OptionalReading
// with its reason, so the number of entries depends only on the channel count.
void summaryStatistics (const TracesSummary& s, ReadingSink& list)
{
    for (int i = 0; i < channelsOf (s); ++i)
    {
        const auto& c = s.channel[i];
        list.addOptional ("dcOffset", i, c.dcOffset);
        list.addOptional ("samplePeak", i, c.samplePeak);
        list.addOptional ("rms", i, c.rms);
        list.addOptional ("crestFactorDb", i, c.crestFactorDb);
        list.addOptional ("infraLowFraction", i, c.infraLowFraction);
        list.addOptional ("lastSample", i, c.lastSample);
        list.addOptional ("lastSignalSample", i, c.lastSignalSample);
    }
    // These names repeat ones used in the loop above; only the index of −1 tells the programme's
    // reading from a channel's.
    list.addOptional ("samplePeak", -1, s.samplePeak);
    list.addOptional ("rms", -1, s.rms);
    list.addOptional ("crestFactorDb", -1, s.crestFactorDb);
    list.addOptional ("infraLowFraction", -1, s.infraLowFraction);
    list.addOptional ("programmeMeanSquare", -1, s.programmeMeanSquare);
    list.addOptional ("tailEnergyRatio", -1, s.tailEnergyRatio);
    list.addOptional ("stereoBalanceDb", -1, s.stereoBalanceDb);
    list.addOptional ("stereoCorrelation", -1, s.stereoCorrelation);
    list.addOptional ("stereoSideToMidRatio", -1, s.stereoSideToMidRatio);
    list.addOptional ("integratedLufs", -1, s.integratedLufs);
    list.addOptional ("truePeakDbtp", -1, s.truePeakDbtp);
    list.addOptional ("plrDb", -1, s.plrDb);
    list.addOptional ("lraLu", -1, s.lraLu);
    list.addOptional ("shortTermP10", -1, s.shortTermP10);
    list.addOptional ("shortTermP50", -1, s.shortTermP50);
    list.addOptional ("shortTermP95", -1, s.shortTermP95);
    list.addOptional ("shortTermSpreadLu", -1, s.shortTermSpreadLu);
}
} // namespace vantrel::session
