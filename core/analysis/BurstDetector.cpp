/*
 * Turns a stream of frames into a list of bursts by filtering out a frequency band, summing its
 * power over fixed-length hops and comparing each full hop with the median of the hops before it.
 * A successful prepare must come first; feed then filters and sums the frames and calls closeHop
 * at each hop's end, which opens, extends or ends a burst through noteOnset and endBurst. The
 * rings of energies, damage flags and onset bits are indexed by hop number modulo their length,
 * and closeHop writes a hop's entries only after deciding it. After finish, feed refuses frames
 * until reset or prepare.
 */
#include "core/analysis/BurstDetector.h"

#include "core/numeric/PortableMath.h"
#include "core/tuning/FootprintPlanners.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vantrel::session
{
namespace
{
/** Adds with the Kahan-Babuška term, so a long sum of small band powers keeps what rounding
    would lose. */
void addCompensated (BurstChannelEnergy& e, double addend) noexcept
{
    // The smaller operand loses its low bits in t, so each branch recovers the loss by starting
    // from the larger one. With sum 1e16 and addend 1, t stays 1e16 and the 1 goes to
    // compensation; the true total is sum + compensation.
    const double t = e.sum + addend;
    if (std::fabs (e.sum) >= std::fabs (addend))
        e.compensation += (e.sum - t) + addend;
    else
        e.compensation += (addend - t) + e.sum;
    e.sum = t;
}

template <typename T>
std::unique_ptr<T[]> buffer (std::uint64_t n) noexcept
{
    // Plain new leaves doubles and flags unset, so their contents mean nothing until reset fills
    // them. A null result tells prepare that memory ran out.
    return std::unique_ptr<T[]> (new (std::nothrow) T[n == 0 ? 1 : n]);
}

void flush (LinkwitzRileyCrossover& x) noexcept
{
    flushFilterStates (x.low1);
    flushFilterStates (x.low2);
    flushFilterStates (x.high1);
    flushFilterStates (x.high2);
}
} // namespace

bool BurstDetector::prepare (double rate, std::int32_t channelCount) noexcept
{
    // Cleared first, so that an early return below leaves a detector that feed and finish refuse.
    prepared = 0;
    finished = 0;
    inBurst = 0;
    hasOnset = 0;
    const AnalysisFootprint f = planAnalysisFootprint (rate, channelCount, settings);
    if (! f.ok)
        return false;

    channels = channelCount;
    hopFrames = static_cast<std::int32_t> (f.hopFrames);
    baselineHops = static_cast<std::int32_t> (f.baselineHops);
    sampleRate = rate;
    enterRatio = portableExp10 (settings.enterDb / 10.0);
    exitRatio = portableExp10 (settings.exitDb / 10.0);

    lowEdge.prepare (rate, channels);
    lowEdge.setFrequency (static_cast<float> (settings.bandLowHz));
    highEdge.prepare (rate, channels);
    highEdge.setFrequency (static_cast<float> (settings.bandHighHz));

    history = buffer<double> (f.baselineValues);
    scratch = buffer<double> (f.sortedValues);
    damagedRing = buffer<std::uint8_t> (f.baselineFlags);
    eventCapacity = f.eventCapacity;
    events = buffer<BurstEvent> (eventCapacity);
    energy = buffer<BurstChannelEnergy> (f.channels);
    if (history == nullptr || scratch == nullptr || damagedRing == nullptr || events == nullptr || energy == nullptr)
        return false;

    // Must be set before reset, which fills the buffers only on a prepared detector; the other way
    // round they would keep unset values.
    prepared = 1;
    reset();
    return true;
}

void BurstDetector::reset() noexcept
{
    lowEdge.reset();
    highEdge.reset();
    flushCountdown = 64;
    finished = 0;
    if (prepared != 0)
    {
        const auto b = static_cast<std::size_t> (baselineHops);
        std::fill_n (history.get(), b, 0.0);
        std::fill_n (scratch.get(), b, 0.0);
        std::fill_n (damagedRing.get(), b, std::uint8_t { 0 });
        std::fill_n (events.get(), eventCapacity, BurstEvent {});
        std::fill_n (energy.get(), static_cast<std::size_t> (channels), BurstChannelEnergy {});
    }

    samples = 0;
    nextHopEnd = hopFrames;
    hops = 0;
    hopBandEnergy = hopRawEnergy = 0.0;
    hopDamaged = 0;

    eligibleHops = zeroBaselineHops = burstHopsTotal = damagedHops = 0;
    damagedInWindow = 0;
    filterNonFinite = 0;
    firstNonFiniteAt = -1;
    tailPartialSamples = 0;
    tailPartialEnergy = 0.0;

    inBurst = 0;
    burstStart = peakSample = -1;
    hopsInBurst = 0;
    eventsFound = 0;
    burstEnergy = peakEnergy = peakBaseline = peakRawEnergy = 0.0;
    damagedInBurst = damagedBaseline = 0;

    std::fill (std::begin (onsetBits), std::end (onsetBits), 0);
    std::fill (std::begin (intervalHistogram), std::end (intervalHistogram), 0);
    std::fill (std::begin (lagHistogram), std::end (lagHistogram), 0);
    onsets = intervals = intervalOverflow = 0;
    lastOnsetHop = 0;
    hasOnset = 0;
}

bool BurstDetector::feed (const float* const* channelPointers, std::int32_t channelCount, std::int32_t count) noexcept
{
    if (count < 0 || channelCount < 0 || prepared == 0 || finished != 0 || channelCount > channels)
        return false;

    for (std::int32_t i = 0; i < count; ++i)
    {
        // Runs over the prepared channels, not just the given ones, so a missing channel feeds
        // zeros and its filter states stay in step with the rest. The channels share the hop sums,
        // so one burst decision covers them together.
        for (std::int32_t c = 0; c < channels; ++c)
        {
            float x = 0.0f;
            const float* given = c < channelCount && channelPointers != nullptr ? channelPointers[c] : nullptr;
            if (given == nullptr)
            {
                ++energy[c].absent;
            }
            else
            {
                x = given[i];
                // A NaN would stay in the state of a recursive filter, so the sample enters as 0
                // and the hop is marked damaged instead.
                if (! std::isfinite (x))
                {
                    ++energy[c].nonFinite;
                    if (firstNonFiniteAt < 0)
                        firstNonFiniteAt = samples;
                    hopDamaged = 1;
                    x = 0.0f;
                }
            }

            hopRawEnergy += static_cast<double> (x) * static_cast<double> (x);
            const float band = highEdge.lowSample (c, lowEdge.highSample (c, x));
            if (std::isfinite (band))
            {
                const double power = static_cast<double> (band) * static_cast<double> (band);
                hopBandEnergy += power;
                addCompensated (energy[c], power);
            }
            else
            {
                ++filterNonFinite;
                hopDamaged = 1;
            }
        }

        ++samples;
        if (--flushCountdown <= 0)
        {
            // Denormal states would slow every later sample; a broken state would spoil them all.
            flush (lowEdge);
            flush (highEdge);
            flushCountdown = 64;
        }
        while (samples == nextHopEnd)
        {
            closeHop (hopFrames, true);
            nextHopEnd += hopFrames;
        }
    }
    return true;
}

void BurstDetector::closeHop (std::int64_t length, bool full) noexcept
{
    const double e = hopBandEnergy;
    const std::int64_t h = hops;
    const std::int64_t start = h * hopFrames;
    double median = 0.0;
    bool known = false;
    bool above = false;
    bool began = false;

    // The baseline ring is full only from hop baselineHops on: with 100 baseline hops, hops 0 to
    // 99 just fill it and hop 100 is the first decided.
    if (full && h >= baselineHops && prepared != 0)
    {
        const auto b = static_cast<std::size_t> (baselineHops);
        // Selecting the median reorders its input, so it works on a copy; history must keep its
        // slots in hop order. For an even count, index b / 2 is the upper of the two middle
        // values: 1, 2, 3, 4 gives 3.
        std::copy_n (history.get(), b, scratch.get());
        std::nth_element (scratch.get(), scratch.get() + b / 2, scratch.get() + b);
        median = scratch[b / 2];

        if (median > 0.0)
        {
            ++eligibleHops;
            // With an enter ratio of 4, an exit ratio of 2 and a median of 10, a hop of 41 opens a
            // burst, a following 25 keeps it open and a 20 ends it.
            known = true;
            // Strictly above: a hop exactly at the threshold neither begins nor keeps a burst.
            above = e > median * (inBurst != 0 ? exitRatio : enterRatio);
            if (inBurst == 0 && above)
            {
                // The opening hop seeds the peak values here and then runs on into the next block,
                // which counts it and adds its energy. That is why hopsInBurst and burstEnergy
                // start from 0.
                inBurst = 1;
                burstStart = peakSample = start;
                hopsInBurst = 0;
                burstEnergy = 0.0;
                damagedInBurst = damagedBaseline = 0;
                peakEnergy = e;
                peakBaseline = median;
                peakRawEnergy = hopRawEnergy;
                noteOnset (h);
                began = true;
            }
            if (inBurst != 0 && above)
            {
                ++hopsInBurst;
                ++burstHopsTotal;
                burstEnergy += e;
                if (hopDamaged != 0)
                    damagedInBurst = 1;
                if (damagedInWindow > 0)
                    damagedBaseline = 1;
                // The hop furthest over its own baseline, compared without dividing.
                if (e * peakBaseline > median * peakEnergy)
                {
                    peakEnergy = e;
                    peakBaseline = median;
                    peakRawEnergy = hopRawEnergy;
                    peakSample = start;
                }
            }
            else if (inBurst != 0)
            {
                endBurst (start, false);
            }
        }
        else
        {
            // Over a median of 0 the slightest energy would count as above, so the hop stays
            // undecided and an open burst ends.
            ++zeroBaselineHops;
            if (inBurst != 0)
                endBurst (start, false);
        }
    }

    if (report != nullptr)
    {
        HopReport r;
        r.hop = h;
        r.startSample = start;
        r.endSample = start + length;
        r.bandEnergy = e;
        r.rawEnergy = hopRawEnergy;
        r.baselineMedian = median;
        r.full = full ? 1 : 0;
        r.baselineKnown = known ? 1 : 0;
        r.damaged = hopDamaged;
        r.above = above ? 1 : 0;
        r.inBurst = inBurst;
        r.burstStart = inBurst != 0 ? burstStart : -1;
        r.burstPeak = inBurst != 0 ? peakSample : -1;
        report (reportContext, r);
    }

    if (hopDamaged != 0)
        ++damagedHops;
    if (! full || prepared == 0)
        return;

    // Clearing matters as much as setting: the slot still holds the bit of hop h - 512, which
    // later hops would take for a recent onset. As 512 is a multiple of 64, h % 64 is also the bit
    // within the ring's word: hop 700 uses word 2, bit 60.
    const std::uint64_t bit = std::uint64_t { 1 } << (h % 64);
    std::uint64_t& word = onsetBits[(h % onsetSpan) / 64];
    word = began ? (word | bit) : (word & ~bit);

    const auto slot = static_cast<std::size_t> (h % baselineHops);
    // A running count: the new hop's flag comes in and that of the hop leaving the window goes
    // out, so the old flag must be read before it is overwritten.
    damagedInWindow += static_cast<std::int32_t> (hopDamaged) - static_cast<std::int32_t> (damagedRing[slot]);
    damagedRing[slot] = hopDamaged;
    history[slot] = e;
    ++hops;
    hopBandEnergy = hopRawEnergy = 0.0;
    hopDamaged = 0;
}

void BurstDetector::endBurst (std::int64_t endSample, bool truncated) noexcept
{
    if (eventsFound < eventCapacity)
    {
        BurstEvent& v = events[eventsFound];
        const double frames = static_cast<double> (hopFrames);
        v.startSample = burstStart;
        // The end is exclusive: with 480-frame hops, a burst opened by hop 100 and ended by hop
        // 103 starts at 48000 and is 1440 frames long.
        v.lengthSamples = endSample - burstStart;
        v.peakSample = peakSample;
        v.peakEnergyPerSample = peakEnergy / frames;
        v.baselinePerSample = peakBaseline / frames;
        v.peakRatioDb = peakBaseline > 0.0 ? 10.0 * portableLog10 (peakEnergy / peakBaseline) : 0.0;
        v.peakRawPerSample = peakRawEnergy / frames;
        v.burstEnergy = burstEnergy;
        v.hopsInBurst = static_cast<std::uint64_t> (hopsInBurst);
        v.damagedInBurst = damagedInBurst;
        v.damagedBaseline = damagedBaseline;
        v.truncated = truncated ? 1 : 0;
    }
    ++eventsFound;
    inBurst = 0;
    burstStart = peakSample = -1;
}

void BurstDetector::noteOnset (std::int64_t h) noexcept
{
    ++onsets;
    if (hasOnset != 0)
    {
        ++intervals;
        // Onsets at hops 10, 14 and 20 give the intervals 4 and 6, while the lag loop below also
        // counts 10, the distance from the first to the third.
        const std::int64_t d = h - lastOnsetHop;
        if (d >= 1 && d <= onsetSpan)
            ++intervalHistogram[d - 1];
        else
            ++intervalOverflow;
    }
    lastOnsetHop = h;
    hasOnset = 1;

    // The bit of hop h - 512 still sits in hop h's slot: this hop's own bit is written after.
    for (std::int64_t i = 1; i <= onsetSpan && h - i >= 0; ++i)
    {
        const std::int64_t earlier = (h - i) % onsetSpan;
        if ((onsetBits[earlier / 64] >> (earlier % 64)) & 1u)
            ++lagHistogram[i - 1];
    }
}

void BurstDetector::finish() noexcept
{
    if (prepared == 0 || finished != 0)
        return;
    tailPartialSamples = samples - hops * hopFrames;
    if (tailPartialSamples > 0)
    {
        // closeHop decides nothing for a partial hop, so damage in the tail has to be marked on
        // the open burst here. The tail's energy is not added to burstEnergy, though the burst's
        // length runs to the last frame.
        tailPartialEnergy = hopBandEnergy;
        if (inBurst != 0 && hopDamaged != 0)
            damagedInBurst = 1;
        closeHop (tailPartialSamples, false);
    }
    if (inBurst != 0)
        endBurst (samples, true);
    finished = 1;
}

std::uint64_t BurstDetector::storedEventCount() const noexcept
{
    return std::min (eventsFound, eventCapacity);
}
} // namespace vantrel::session
