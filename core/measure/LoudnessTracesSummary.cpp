/*
 * Turns the analyser's finished counters and sums into the published summary, where a reading
 * holds either a value or the reason it is missing. summarise first works out each channel and
 * folds it into programme totals, then derives the programme readings, the tail ratio and the edge
 * silences, and leaves the stereo and loudness readings to two helpers. It needs the finishing
 * phases to be done, since it reads the tail window sums, the integrated loudness and the
 * quantiles they leave behind. The tests for missing readings are ordered, and the first that
 * applies gives the reason.
 */
#include "core/measure/LoudnessTraces.h"

#include "core/numeric/PortableMath.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel::session
{
namespace
{
// The analyser's internal reasons for a missing reading.
using reason = TracesReason;

// Copies the bit pattern rather than converting the number; memcpy does this without breaking the
// aliasing rules.
float floatOf (std::uint32_t bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// Counts above the largest signed value are held at that value, where a plain cast could turn them
// negative.
std::int64_t signedCount (std::uint64_t n) noexcept
{
    constexpr auto most = static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t> (n < most ? n : most);
}
} // namespace

void LoudnessTraces::summarise() noexcept
{
    auto& s = summary;
    const auto total = static_cast<std::int64_t> (framePosition);
    const bool signal = firstSignalFrame >= 0;
    s.channels = channels;
    s.totalSamples = total;
    s.sampleRate = sampleRate;

    double peak = 0.0;
    bool anyFinite = false;
    bool anyNonFinite = false;
    // Set by a single unusable channel, and then enough to withhold the programme's infra-low
    // fraction.
    bool anyInfraBroken = false;
    double squares = 0.0, squaresCompensation = 0.0;
    double infraSquares = 0.0, infraCompensation = 0.0;
    double spanCount = 0.0, spanCountCompensation = 0.0;
    std::int64_t spanFinite = 0;

    for (std::int32_t c = 0; c < channels; ++c)
    {
        const auto& ch = channel[c];
        auto& out = s.channel[c];
        out.finiteSamples = signedCount (ch.finiteSamples);
        out.nonFiniteSamples = signedCount (ch.nonFiniteSamples);
        out.absentSamples = signedCount (ch.absentSamples);
        anyFinite = anyFinite || ch.finiteSamples > 0;
        anyNonFinite = anyNonFinite || ch.nonFiniteSamples > 0;
        anyInfraBroken = anyInfraBroken || ch.infraUsable == 0;

        // A channel that got no samples at all reads noSignal; one that got some, none of them
        // finite, reads noFiniteSample.
        if (ch.finiteSamples == 0)
            out.samplePeak = OptionalReading::missing (ch.nonFiniteSamples == 0 ? reason::noSignal : reason::noFiniteSample);
        else
            out.samplePeak = OptionalReading::of (ch.peak);
        if (ch.peak > peak)
            peak = ch.peak;

        // Leading and trailing frames count only finite samples, so the span never goes negative.
        const auto b = static_cast<std::int64_t> (ch.finiteSamples - ch.leadingSilentFrames - ch.trailingSilentFrames);
        // As an example, 1000 finite samples with 200 leading and 100 trailing silent ones add 700
        // to the span.
        spanFinite += b;
        // The compensation term holds what rounding took from the sum, so the two must be added
        // before use; the sum alone would lack that part.
        const double spanSquares = ch.spanSquares + ch.spanSquaresCompensation;
        const double spanInfra = ch.spanInfra + ch.spanInfraCompensation;
        detail::addCompensated (spanCount, spanCountCompensation, static_cast<double> (b));
        detail::addCompensated (squares, squaresCompensation, spanSquares);
        detail::addCompensated (infraSquares, infraCompensation, spanInfra);

        // Below one sample the divisions by the count would have no meaning. A channel can get
        // here although the programme has signal, when its own samples in the span are not finite
        // or are absent.
        if (! signal || b < 1)
        {
            const auto why = OptionalReading::missing (signal ? reason::noFiniteSample : reason::noSignal);
            out.dcOffset = out.rms = out.crestFactorDb = out.infraLowFraction = why;
        }
        else
        {
            const double count = static_cast<double> (b);
            const double rms = std::sqrt (spanSquares / count);
            out.rms = OptionalReading::of (rms);
            out.dcOffset = OptionalReading::of ((ch.spanSum + ch.spanSumCompensation) / count);
            // A channel that is all zero within the span has an rms of 0, which must not become a
            // divisor. Otherwise a peak of 1.0 over an rms of 0.5 gives about 6.02 dB.
            out.crestFactorDb = rms > 0.0 ? OptionalReading::of (20.0 * portableLog10 (ch.peak / rms))
                                          : OptionalReading::missing (reason::noSignal);
            // nonFiniteInput is shared by the channels, so one bad sample anywhere withholds this
            // reading for all of them, whereas infraUsable speaks for this channel alone.
            if (nonFiniteInput > 0)
                out.infraLowFraction = OptionalReading::missing (reason::nonFiniteInput);
            else if (ch.infraUsable == 0)
                out.infraLowFraction = OptionalReading::missing (reason::nonFiniteValues);
            else if (spanSquares == 0.0)
                out.infraLowFraction = OptionalReading::missing (reason::noSignal);
            else
                out.infraLowFraction = OptionalReading::of (spanInfra / spanSquares);
        }

        if (ch.finiteSamples + ch.nonFiniteSamples == 0)
            out.lastSample = OptionalReading::missing (reason::noFiniteSample);
        else if (ch.latestFinite == 0)
            out.lastSample = OptionalReading::missing (reason::nonFiniteInput);
        else
            out.lastSample = OptionalReading::of (floatOf (ch.latestBits));

        // The stored bits are published just when all three flags are set; each flag that is clear
        // has its own reason.
        if (ch.signalSeen == 0)
            out.lastSignalSample = OptionalReading::missing (reason::noSignal);
        else if (ch.signalGiven == 0)
            out.lastSignalSample = OptionalReading::missing (reason::noFiniteSample);
        else if (ch.signalFinite == 0)
            out.lastSignalSample = OptionalReading::missing (reason::nonFiniteInput);
        else
            out.lastSignalSample = OptionalReading::of (floatOf (ch.signalBits));
    }

    if (! anyFinite)
        s.samplePeak = OptionalReading::missing (anyNonFinite ? reason::noFiniteSample : reason::noSignal);
    else
        s.samplePeak = OptionalReading::of (peak);

    const double spanTotal = spanCount + spanCountCompensation;
    const double squareTotal = squares + squaresCompensation;
    const double infraTotal = infraSquares + infraCompensation;
    double meanSquare = 0.0;
    if (! signal || spanTotal < 1.0)
    {
        const auto why = OptionalReading::missing (signal ? reason::noFiniteSample : reason::noSignal);
        s.rms = s.crestFactorDb = s.infraLowFraction = s.programmeMeanSquare = why;
    }
    else
    {
        // Pools the samples of all channels instead of averaging channel means: 100 samples with a
        // sum of squares of 10 and 300 samples with a sum of 2 give 12 / 400 = 0.03, not the 0.053
        // of the two means.
        meanSquare = squareTotal / spanTotal;
        const double rms = std::sqrt (meanSquare);
        s.programmeMeanSquare = OptionalReading::of (meanSquare);
        s.rms = OptionalReading::of (rms);
        s.crestFactorDb = rms > 0.0 ? OptionalReading::of (20.0 * portableLog10 (peak / rms))
                                    : OptionalReading::missing (reason::noSignal);
        if (nonFiniteInput > 0)
            s.infraLowFraction = OptionalReading::missing (reason::nonFiniteInput);
        else if (anyInfraBroken)
            s.infraLowFraction = OptionalReading::missing (reason::nonFiniteValues);
        else if (squareTotal == 0.0)
            s.infraLowFraction = OptionalReading::missing (reason::noSignal);
        else
            s.infraLowFraction = OptionalReading::of (infraTotal / squareTotal);
    }

    // Both edges belong to the span: a first signal frame of 100 and a last of 899 make 800
    // frames.
    const std::int64_t span = signal ? lastSignalFrame - firstSignalFrame + 1 : 0;
    if (! signal)
        s.tailEnergyRatio = OptionalReading::missing (reason::noSignal);
    else if (static_cast<std::uint64_t> (span) < tailCapacity)
        s.tailEnergyRatio = OptionalReading::missing (reason::shorterThanTail);
    else if (tailWindowFinite == 0)
        s.tailEnergyRatio = OptionalReading::missing (reason::noFiniteSample);
    else if (spanTotal == 0.0 || squareTotal == 0.0)
        s.tailEnergyRatio = OptionalReading::missing (reason::noEnergy);
    else
        s.tailEnergyRatio = OptionalReading::of (((tailWindowEnergy + tailWindowCompensation) / static_cast<double> (tailWindowFinite)) / meanSquare);

    summariseStereo();
    summariseLoudness();

    s.programmeSpanSamples = span;
    s.programmeSpanFinite = signal ? spanFinite : 0;
    // Frame numbers count from 0, so the first signal frame equals the number of frames before it.
    // Without signal, leading and trailing silence both report the whole source and must not be
    // added together.
    s.leadingSilenceSamples = signal ? firstSignalFrame : total;
    // The length is written even when a non-finite sample lies in the stretch; readers have to
    // check the valid flag beside it.
    s.leadingSilenceValid = nonFiniteBeforeSignal > 0 ? 0 : 1;
    s.leadingSilenceReason = nonFiniteBeforeSignal > 0 ? reason::nonFiniteInput : reason::none;
    // With 1000 frames and the last signal at frame 899, 100 frames remain.
    s.trailingSilenceSamples = signal ? total - 1 - lastSignalFrame : total;
    s.trailingSilenceValid = nonFiniteSinceSignal > 0 ? 0 : 1;
    s.trailingSilenceReason = nonFiniteSinceSignal > 0 ? reason::nonFiniteInput : reason::none;
    // Digital silence ends at the first non-zero frame, a separate edge from the signal frame used
    // above.
    s.leadingDigitalSilenceSamples = firstNonZeroFrame >= 0 ? firstNonZeroFrame : total;
    s.trailingDigitalSilenceSamples = lastNonZeroFrame >= 0 ? total - 1 - lastNonZeroFrame : total;
    s.silenceEdges = signedCount (edgeEvents);
    s.tailWindowSamples = signedCount (tailCapacity);
    s.tailWindowFinite = signedCount (tailWindowFinite);
    s.stereoFrames = signedCount (stereoFrames);
    s.stereoBitIdenticalFrames = signedCount (stereoBitIdentical);
    s.stereoValueEqualFrames = signedCount (stereoValueEqual);
    s.shortTermObservations = signedCount (shortTermStored + shortTermDropped);
    s.shortTermGatedObservations = gatedCount;
    // Frames after the last closed hop, which no loudness value covers: 1000 frames with a hop of
    // 480 close 2 hops and leave 40.
    s.uncoveredSubHopSamples = total - signedCount (hopsClosed * hopFrames);
    s.nonFiniteInputSamples = signedCount (nonFiniteInput);
    s.nonFiniteIntermediates = signedCount (nonFiniteIntermediates);
    s.loudnessDroppedBlocks = meter.momentaryDropped;
    s.loudnessNonFiniteSubHops = signedCount (meter.nonFiniteHops);
    s.shortTermDroppedObservations = signedCount (shortTermDropped);
}

void LoudnessTraces::summariseStereo() noexcept
{
    auto& s = summary;
    // The stereo readings are about a pair; any other channel count has none to give.
    OptionalReading why;
    if (channels != 2)
        why = OptionalReading::missing (reason::singleChannel);
    else if (stereoFrames == 0)
        why = OptionalReading::missing (reason::noStereoFrame);
    else if (! std::isfinite (stereo.leftSquares) || ! std::isfinite (stereo.rightSquares) || ! std::isfinite (stereo.crossProducts)
             || ! std::isfinite (stereo.midSquares) || ! std::isfinite (stereo.sideSquares))
        why = OptionalReading::missing (reason::nonFiniteValues);
    // Relies on a default-constructed OptionalReading carrying reason::none, which here means that
    // no test above refused the pair.
    if (why.reason != reason::none)
    {
        s.stereoCorrelation = s.stereoBalanceDb = s.stereoSideToMidRatio = why;
        return;
    }

    // If either side is silent the product is 0 and the correlation has no usable denominator, so
    // a floor of 1e-12 decides.
    s.stereoCorrelation = std::sqrt (stereo.leftSquares * stereo.rightSquares) > 1e-12 ? OptionalReading::of (stereo.correlation())
                                                                                       : OptionalReading::missing (reason::noSignal);
    // The inputs are sums of squares, hence the factor 10: left 4 against right 1 gives about
    // +6.02 dB, positive when the left is louder.
    s.stereoBalanceDb = stereo.leftSquares > 0.0 && stereo.rightSquares > 0.0
                            ? OptionalReading::of (10.0 * portableLog10 (stereo.leftSquares / stereo.rightSquares))
                            : OptionalReading::missing (reason::noSignal);
    s.stereoSideToMidRatio = stereo.midSquares > 0.0 ? OptionalReading::of (stereo.sideSquares / stereo.midSquares)
                                                     : OptionalReading::missing (reason::noSignal);
}

void LoudnessTraces::summariseLoudness() noexcept
{
    auto& s = summary;
    TracesReason common = reason::none;
    // Non-finite input is tested first because it is the more basic cause; either reason withholds
    // every reading of this method.
    if (nonFiniteInput > 0)
        common = reason::nonFiniteInput;
    else if (meter.nonFiniteHops > 0 || nonFiniteLoudness > 0)
        common = reason::nonFiniteValues;
    if (common != reason::none)
    {
        const auto why = OptionalReading::missing (common);
        s.truePeakDbtp = s.integratedLufs = s.plrDb = why;
        s.shortTermP10 = s.shortTermP50 = s.shortTermP95 = s.shortTermSpreadLu = s.lraLu = why;
        return;
    }

    // Takes the larger of the two peaks, so the published true peak does not fall below the sample
    // peak.
    const double h = truePeak.truePeakMax() > truePeak.samplePeakMax() ? truePeak.truePeakMax() : truePeak.samplePeakMax();
    if (! std::isfinite (h))
        s.truePeakDbtp = OptionalReading::missing (reason::nonFiniteValues);
    else if (h > 1e-12)
        s.truePeakDbtp = OptionalReading::of (20.0 * portableLog10 (h));
    else
        s.truePeakDbtp = OptionalReading::missing (reason::noSignal);

    // Dropped blocks never reached the gates, so a mean over the stored ones would describe just
    // part of the source.
    if (meter.momentaryDropped > 0)
        s.integratedLufs = OptionalReading::missing (reason::storeFull);
    else if (! std::isfinite (integrated))
        s.integratedLufs = OptionalReading::missing (reason::nonFiniteValues);
    else if (meter.momentaryCount >= 1)
        s.integratedLufs = integrated == -120.0 ? OptionalReading::missing (reason::noSignal) : OptionalReading::of (integrated);
    else
        s.integratedLufs = OptionalReading::missing (reason::noGatingBlock);

    // A true peak of -1 dBTP and a loudness of -14 LUFS give 13. If both are missing, the true
    // peak's reason is passed on.
    if (s.truePeakDbtp.valid != 0 && s.integratedLufs.valid != 0)
        s.plrDb = OptionalReading::of (s.truePeakDbtp.value - s.integratedLufs.value);
    else
        s.plrDb = OptionalReading::missing (s.truePeakDbtp.valid == 0 ? s.truePeakDbtp.reason : s.integratedLufs.reason);

    if (shortTermDropped > 0)
    {
        const auto why = OptionalReading::missing (reason::storeFull);
        s.shortTermP10 = s.shortTermP50 = s.shortTermP95 = s.shortTermSpreadLu = s.lraLu = why;
    }
    else if (gatedCount > 1)
    {
        s.shortTermP10 = OptionalReading::of (p10);
        s.shortTermP50 = OptionalReading::of (p50);
        s.shortTermP95 = OptionalReading::of (p95);
        s.shortTermSpreadLu = OptionalReading::of (p95 - p10);
        // The quantiles rest on the absolute gate, the range on the stricter relative one, so the
        // range can be missing while they are valid.
        s.lraLu = lraCount >= 2 ? OptionalReading::of (lra) : OptionalReading::missing (reason::tooFewGated);
    }
    else
    {
        // Two or more stored values mean that the gate turned them away; with fewer, the source
        // gave too little to judge.
        const auto why = OptionalReading::missing (shortTermStored > 1 ? reason::tooFewGated : reason::noGatingBlock);
        s.shortTermP10 = s.shortTermP50 = s.shortTermP95 = s.shortTermSpreadLu = s.lraLu = why;
    }
}
} // namespace vantrel::session
