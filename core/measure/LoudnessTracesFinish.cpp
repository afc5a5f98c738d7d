/*
 * Closes the 10 ms hops while a source is fed, then turns the stored values into gated loudness,
 * quantiles and loudness range. closeHop writes one weighted energy per hop into a 300-slot ring,
 * and closeShortTerm averages that ring into the short-term store. Once feeding is over,
 * gatedLoudness walks the phases in small steps, which share position, items and total as their
 * cursor and running sums. Values stay linear mean squares until they are binned or converted to
 * LUFS at the end.
 */
#include "core/measure/LoudnessTraces.h"

#include "core/measure/LoudnessGating.h"
#include "core/numeric/KWeightingDesign.h"
#include "core/numeric/PortableMath.h"

#include <cmath>

namespace vantrel::session
{
namespace
{
using namespace gating;

// Clears the cursor and sums the phases share, so a phase must take what it needs from items and
// total before it moves on.
void beginPhase (LoudnessTraces& t, LoudnessTraces::Phase next) noexcept
{
    t.phase = next;
    t.position = 0;
    t.items = 0;
    t.total = 0.0;
}
} // namespace

void LoudnessTraces::closeHop() noexcept
{
    double sum = 0.0;
    const double hop = static_cast<double> (hopFrames);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        auto& ch = channel[c];
        // The same BS.1770 channel weights as the gated loudness of the traces' meter.
        sum += (ch.hopKWeighted / hop) * meter.channelWeights[c];
        ch.hopSquares = ch.hopInfra = ch.hopKWeighted = 0.0;
    }
    // A non-finite hop would spoil each short-term mean that covers it, so 0 goes into the ring
    // instead. The count in nonFiniteLoudness later makes summariseLoudness withhold its readings.
    if (! std::isfinite (sum))
    {
        ++nonFiniteIntermediates;
        ++nonFiniteLoudness;
        sum = 0.0;
    }
    hopRing[hopsClosed % 300] = sum;
    ++hopsClosed;
    flushTinyFilterStates (kWeighting);
    if (hopsClosed == nextShortTermBoundary)
    {
        closeShortTerm();
        nextShortTermBoundary += 10;
    }
}

void LoudnessTraces::closeShortTerm() noexcept
{
    double sum = 0.0;
    // Adds from the oldest hop to the newest, since closeHop has already counted the latest one:
    // with 310 hops closed it starts at slot 10 (hop 10, counted from 0) and ends at slot 9 (hop
    // 309).
    for (std::uint64_t j = 0; j < 300; ++j)
        sum += hopRing[(hopsClosed + j) % 300];
    const double mean = sum / 300.0;
    ++shortTermMade;
    // The store does not grow here. One dropped value is enough for the summary to withhold the
    // whole short-term distribution.
    if (shortTermStored < shortTermStore.size())
        shortTermStore[static_cast<std::size_t> (shortTermStored++)] = std::isfinite (mean) ? mean : 0.0;
    else
        ++shortTermDropped;
}

double histogramQuantile (const std::uint32_t* h, std::int32_t n, double q) noexcept
{
    if (h == nullptr)
        return 29.9;
    // The rank counts from 0, hence the strict comparison below: n = 20 and q = 0.95 give
    // trunc(18.55) = 18, met in the bin where the running count reaches 19.
    const double rank = quantileRank (n, q);
    std::int32_t bin = 1000;
    std::uint64_t running = 0;
    for (std::int32_t k = 0; k < 1000; ++k)
    {
        running += h[k];
        if (static_cast<double> (running) > rank)
        {
            bin = k;
            break;
        }
    }
    return binLufs (bin);
}

bool gatedLoudness (LoudnessTraces& t, std::int32_t budget) noexcept
{
    using Phase = LoudnessTraces::Phase;
    if (t.ready == 0 || t.finished != 0)
        return true;

    // One turn visits one stored value or makes one phase change, which keeps the length of a call
    // bounded by the budget.
    for (std::int32_t left = budget; left > 0; --left)
    {
        switch (t.phase)
        {
            case Phase::notBegun:
                if (t.truePeak.isPrepared())
                    t.truePeak.updateMax();
                beginPhase (t, Phase::tailWindow);
                // Set after beginPhase, which zeroes it. The walk starts at the oldest frame still
                // in the ring: 10000 written with room for 4800 starts at 5200, while 3000 written
                // starts at 0.
                t.position = t.tailWritten - (t.tailWritten < t.tailCapacity ? t.tailWritten : t.tailCapacity);
                // The first step ends the call whatever budget is left, so finishing takes at
                // least two calls.
                return false;

            case Phase::tailWindow:
                if (t.firstSignalFrame >= 0 && t.position < t.tailWritten)
                {
                    const auto at = static_cast<std::size_t> (t.position % t.tailCapacity);
                    detail::addCompensated (t.tailWindowEnergy, t.tailWindowCompensation, t.tailEnergy[at]);
                    t.tailWindowFinite += static_cast<std::uint64_t> (t.tailCount[at]);
                    ++t.position;
                }
                else
                {
                    beginPhase (t, Phase::absoluteGate);
                }
                break;

            case Phase::absoluteGate:
                if (t.position < static_cast<std::uint64_t> (t.meter.momentaryCount))
                {
                    const double x = t.meter.momentary.data[t.position++];
                    if (blockTaken (x, 0.0))
                    {
                        ++t.items;
                        t.total += x;
                    }
                }
                else if (t.items == 0)
                {
                    beginPhase (t, Phase::shortTermValues);
                }
                else
                {
                    // A factor of 0.1 in energy is the 10 LU of the BS.1770 relative gate.
                    t.relativeThreshold = relativeGateOf (t.total, t.items, 0.1);
                    beginPhase (t, Phase::relativeGate);
                }
                break;

            case Phase::relativeGate:
                if (t.position < static_cast<std::uint64_t> (t.meter.momentaryCount))
                {
                    const double x = t.meter.momentary.data[t.position++];
                    if (blockTaken (x, t.relativeThreshold))
                    {
                        ++t.items;
                        t.total += x;
                    }
                }
                else
                {
                    if (t.items > 0)
                        t.integrated = gatedLufs (t.total, t.items);
                    beginPhase (t, Phase::shortTermValues);
                }
                break;

            case Phase::shortTermValues:
                if (t.position < t.shortTermStored)
                {
                    const double y = t.shortTermStore[static_cast<std::size_t> (t.position++)];
                    if (rangeValueTaken (y, 0.0))
                    {
                        t.total += y;
                        ++t.items;
                        ++t.histogram[loudnessBin (y)];
                    }
                }
                else
                {
                    t.gatedCount = t.items;
                    if (t.items > 1)
                    {
                        // The quantiles must be read before the histogram is cleared, because the
                        // range phase fills it again with its own gated values.
                        t.p10 = histogramQuantile (t.histogram, t.items, 0.1);
                        t.p50 = histogramQuantile (t.histogram, t.items, 0.5);
                        t.p95 = histogramQuantile (t.histogram, t.items, 0.95);
                        // Takes over the field the integrated loudness has finished with; 0.01 in
                        // energy is 20 LU.
                        t.relativeThreshold = relativeGateOf (t.total, t.items, 0.01);
                        for (auto& h : t.histogram)
                            h = 0;
                        beginPhase (t, Phase::loudnessRange);
                    }
                    else
                    {
                        beginPhase (t, Phase::summarised);
                    }
                }
                break;

            case Phase::loudnessRange:
                if (t.position < t.shortTermStored)
                {
                    const double y = t.shortTermStore[static_cast<std::size_t> (t.position++)];
                    if (rangeValueTaken (y, t.relativeThreshold))
                    {
                        ++t.items;
                        ++t.histogram[loudnessBin (y)];
                    }
                }
                else
                {
                    t.lraCount = t.items;
                    if (t.items > 1)
                        t.lra = histogramQuantile (t.histogram, t.items, 0.95) - histogramQuantile (t.histogram, t.items, 0.1);
                    beginPhase (t, Phase::summarised);
                }
                break;

            default:
                // Reached through Phase::summarised, when all sums are final. Setting finished
                // makes later calls return at once, so the summary is filled once per run.
                t.summarise();
                t.finished = 1;
                return true;
        }
    }
    return false;
}
} // namespace vantrel::session
