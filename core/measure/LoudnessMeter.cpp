/*
 * Turns sample blocks into 10 ms sub-block energies and derives the loudness figures from them
 * along two paths. closeSubBlock puts each energy into a 3 s ring and, at every tenth one once the
 * ring holds enough, stores the 400 ms and 3 s means that finish later gates into integrated
 * loudness and range. closeBlock reads the same ring and extends the two series and their maxima;
 * process does not call it, so the caller must, after every 10 · subBlockFrames frames. The order
 * is prepare, then process and closeBlock in turn, then one finish, which hands the series over
 * and leaves them empty.
 */
#include "core/measure/LoudnessMeter.h"

#include "core/numeric/Bs1770ChannelWeights.h"
#include "core/numeric/KWeightingRun.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamblet
{
namespace
{
constexpr int ringSize = 300;
constexpr int momentarySubBlocks = 40;
constexpr double maxHops = 2147483639.0;
// Stores are reserved from the declared length, but never beyond four hours up front: a header
// can declare any length, and only audio that really arrives should take memory. Past the
// reservation they grow, so a source that delivers more than it declared loses no blocks.
constexpr std::size_t reservedHopLimit = 4 * 3600 * 10;
// 2147483639 + 8 is 2147483647, so no store grows past the largest 32-bit signed count.
constexpr std::size_t storeLimit = static_cast<std::size_t> (maxHops) + 8;

double gateEnergy() noexcept
{
    static const double g = std::pow (10.0, -6.930899999999999); // the energy of −70 LUFS
    return g;
}

// The filters feed their state back into themselves, so a NaN or infinity left here would spoil
// every later sample. Tiny values go too, before a decay into silence reaches subnormal numbers,
// which can be slow to compute with.
void cleanState (double& s) noexcept
{
    if (! std::isfinite (s) || std::fabs (s) < 1e-15)
        s = 0.0;
}

void appendBlock (std::vector<double>& store, double energy)
{
    if (store.size() < storeLimit)
        store.push_back (energy);
}

std::size_t reservation (double count) noexcept
{
    // The minimum is taken in double, before the cast, because converting a double too large for
    // size_t is undefined.
    return static_cast<std::size_t> (std::min (count, static_cast<double> (reservedHopLimit)));
}
} // namespace

void LoudnessMeter::resetFilters (KWeightingFilter& f) noexcept
{
    std::fill (std::begin (f.z1), std::end (f.z1), 0.0);
    std::fill (std::begin (f.z2), std::end (f.z2), 0.0);
    std::fill (std::begin (f.w1), std::end (f.w1), 0.0);
    std::fill (std::begin (f.w2), std::end (f.w2), 0.0);
}

double LoudnessMeter::loudnessOf (double meanSquare) noexcept
{
    return meanSquare <= 1e-12 ? -120.0 : 10.0 * std::log10 (meanSquare) - 0.691;
}

// Leaves blocksClosed, the maxima and the two series alone; prepare resets those itself.
void LoudnessMeter::resetState() noexcept
{
    resetFilters (kWeighting);
    std::fill (std::begin (sumSquares), std::end (sumSquares), 0.0);
    activeChannels = 0;
    subBlockFill = 0;
    ringIndex = ringFilled = 0;
    hopCount = 0;
    gatingBlocks.clear();
    rangeBlocks.clear();
    damagedSubBlocks = 0;
    std::fill (std::begin (ring), std::end (ring), 0.0);
}

bool LoudnessMeter::prepare (double rate, int channelCount, std::int64_t declaredFrames, const ChannelRoles& roles)
{
    sampleRate = rate;
    shortTermMax = momentaryMax = -120.0;
    channels = channelCount;
    blocksClosed = 0;
    shortTerm.clear();
    momentary.clear();

    const double capacity = declaredFrames >= 0 ? static_cast<double> (declaredFrames) + rate : rate * 14400.0;
    // Must come before the true-peak meter and the reservations: it settles sampleRate, channels
    // and subBlockFrames. A rate of 0, for one, leaves sampleRate at 48000.
    if (! designKWeighting (rate, channelCount, capacity))
        return false;
    weights = bs1770ChannelWeights (channelCount, roles);
    // Only the maximum is read from this meter, so it may skip what cannot raise it.
    if (! truePeak.prepare (sampleRate, 10 * subBlockFrames, channels, vantrel::session::TruePeakMeter::Readings::maximumOnly))
        return false;
    if (declaredFrames >= 0)
    {
        // At 48 kHz a block is 4800 frames, so 480000 declared frames reserve 101 entries.
        const auto blocks = reservation (static_cast<double> (declaredFrames / (10 * subBlockFrames) + 1));
        shortTerm.reserve (blocks);
        momentary.reserve (blocks);
    }
    return true;
}

bool LoudnessMeter::designKWeighting (double rate, int channelCount, double capacity)
{
    // Cleared first, so that after any refusal below process returns false until a later design
    // succeeds.
    prepared = false;
    resetState();
    if (channelCount < 1 || channelCount > 16)
        return false;
    if (rate > 0.0 && rate < 8000.0)
        return false;
    if (! (rate > 0.0))
        rate = 48000.0;
    // Keeps sub at 214748364 or less, so that 10 · sub, at most 2147483640, still fits an int.
    if (rate * 0.01 >= 214748364.5)
        return false;
    // The negated test refuses NaN as well as negative capacities.
    if (! (capacity >= 0.0))
        return false;

    // Whole frames only: 44100 Hz gives 441, while 22050 Hz gives 220.5 and so 221, a little over
    // 10 ms.
    const int sub = static_cast<int> (std::max<std::int64_t> (1, vantrel::session::portable::roundHalfAway (rate * 0.01)));
    const double hops = std::ceil (capacity) / static_cast<double> (10 * sub);
    if (hops > maxHops)
        return false;

    sampleRate = rate;
    channels = channelCount;
    kWeighting.sampleRate = rate;
    kWeighting.channels = channelCount;

    {
        // The shelf stage, worked out from the rate so that it suits any rate accepted above. Its
        // gain is 1 at 0 Hz and Vh, about 1.585 or +4 dB, at half the rate. Dividing by a0 makes
        // the leading feedback coefficient 1.
        const double K = std::tan (5284.078578647628 / rate);
        const double Vh = std::pow (10.0, 0.19999219269866736);
        const double Vb = std::pow (Vh, 0.4996667741545416);
        const double Q = 0.7071752369554196;
        const double KQ = K / Q;
        const double K2 = K * K;
        const double a0 = (KQ + 1.0) + K2;
        const double twiceB1 = K2 - Vh;
        const double twiceA1 = K2 - 1.0;
        kWeighting.preB0 = (((Vb * K) / Q + Vh) + K2) / a0;
        kWeighting.preB1 = (twiceB1 + twiceB1) / a0;
        kWeighting.preB2 = ((Vh - (Vb * K) / Q) + K2) / a0;
        kWeighting.preA1 = (twiceA1 + twiceA1) / a0;
        kWeighting.preA2 = ((1.0 - KQ) + K2) / a0;
    }
    {
        const double K = std::tan (119.8061151453059 / rate);
        const double Q = 0.5003270373238773;
        const double KQ = K / Q;
        const double K2 = K * K;
        const double d = (KQ + 1.0) + K2;
        const double twiceA1 = K2 - 1.0;
        // The high-pass numerator sums to 0, so a constant offset in the audio adds no energy once
        // the filter has settled.
        kWeighting.hpB0 = 1.0;
        kWeighting.hpB1 = -2.0;
        kWeighting.hpB2 = 1.0;
        kWeighting.hpA1 = (twiceA1 + twiceA1) / d;
        kWeighting.hpA2 = ((1.0 - KQ) + K2) / d;
    }
    resetFilters (kWeighting);
    subBlockFrames = sub;

    resetState();
    gatingBlocks.reserve (reservation (std::trunc (hops) + 4.0));
    rangeBlocks.reserve (reservation (std::ceil (hops) + 8.0));
    prepared = true;
    return true;
}

bool LoudnessMeter::process (const float* const* channelData, int frames)
{
    const int c = channels;
    if (c < 0 || frames < 0 || ! prepared || c > kWeighting.channels)
        return false;
    if (frames == 0)
        return true;

    for (int j = c; j < std::min (activeChannels, 16); ++j)
        kWeighting.z1[j] = kWeighting.z2[j] = kWeighting.w1[j] = kWeighting.w2[j] = 0.0;
    activeChannels = c;

    // subBlockFill carries over between calls, so call sizes do not move the boundaries: at 48 kHz
    // a first call of 512 frames runs 480, closes a sub-block and runs 32, and the next call needs
    // 448 more to close another.
    int done = 0;
    while (done < frames)
    {
        // Channels are independent within a sub-block, so they are filtered over the frames up to
        // the next sub-block boundary two at a time, then one; the result is the frame-by-frame
        // order's, as every channel's own operations are unchanged.
        const int n = std::min (frames - done, subBlockFrames - subBlockFill);
        int j = 0;
        for (; j + 2 <= c; j += 2)
            kWeightRunPair (kWeighting, j, channelData[j] + done, channelData[j + 1] + done, n, sumSquares);
        if (j < c)
            kWeightRun (kWeighting, j, channelData[j] + done, n, sumSquares[j]);
        subBlockFill += n;
        done += n;
        if (subBlockFill == subBlockFrames)
            closeSubBlock (c);
    }
    // Fed once with the whole call, so a false from here comes after the loudness state has
    // already advanced.
    return truePeak.process (channelData, c, frames);
}

// Walks back from the newest entry; ringIndex is the next slot to write, so at ringIndex 0 the
// newest is slot 299. Early on it averages only the entries present, and gives 0 for an empty
// ring.
double LoudnessMeter::meanOfLast (int count) const noexcept
{
    const int n = std::min (count, ringFilled);
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += ring[(ringIndex - i + ringSize) % ringSize];
    return sum / static_cast<double> (n);
}

void LoudnessMeter::closeSubBlock (int c)
{
    for (int j = 0; j < kWeighting.channels; ++j)
    {
        cleanState (kWeighting.z1[j]);
        cleanState (kWeighting.z2[j]);
        cleanState (kWeighting.w1[j]);
        cleanState (kWeighting.w2[j]);
    }

    // A channel whose sum is not finite is left out while the others still count. If the total
    // itself overflows, the sub-block is stored as 0. Either way it counts as damaged once.
    double energy = 0.0;
    bool damaged = false;
    for (int j = 0; j < c; ++j)
    {
        if (std::isfinite (sumSquares[j]))
            energy += (sumSquares[j] / static_cast<double> (subBlockFrames)) * weights[j];
        else
            damaged = true;
    }
    // The count stops at its maximum instead of wrapping to 0, which finish would report as
    // undamaged.
    constexpr auto saturated = std::numeric_limits<std::uint64_t>::max();
    if (damaged && damagedSubBlocks < saturated)
        ++damagedSubBlocks;
    if (! std::isfinite (energy))
    {
        energy = 0.0;
        if (! damaged && damagedSubBlocks < saturated)
            ++damagedSubBlocks;
    }

    ring[ringIndex] = energy;
    ringIndex = (ringIndex + 1) % ringSize;
    ringFilled = std::min (ringFilled + 1, ringSize);

    // Every 100 ms a window is stored, but only when full: the first 400 ms mean comes at the 4th
    // hop and the first 3 s mean at the 30th.
    if (++hopCount == 10)
    {
        hopCount = 0;
        if (ringFilled >= momentarySubBlocks)
            appendBlock (gatingBlocks, meanOfLast (momentarySubBlocks));
        if (ringFilled >= ringSize)
            appendBlock (rangeBlocks, meanOfLast (ringSize));
    }

    std::fill (std::begin (sumSquares), std::end (sumSquares), 0.0);
    subBlockFill = 0;
}

void LoudnessMeter::closeBlock()
{
    ++blocksClosed;
    const double S = loudnessOf (meanOfLast (ringSize));
    const double M = loudnessOf (meanOfLast (momentarySubBlocks));
    shortTerm.push_back (static_cast<float> (S));
    momentary.push_back (static_cast<float> (M));
    // Earlier windows are only part filled. Their values enter the series, but a short loud
    // opening must not set a maximum.
    if (blocksClosed >= 4)
        momentaryMax = std::max (M, momentaryMax);
    if (blocksClosed >= 30)
        shortTermMax = std::max (S, shortTermMax);
}

void LoudnessMeter::snapshot (LoudnessReport& report) const
{
    report.sampleRate = sampleRate;
    report.channels = channels;
    report.shortTerm = shortTerm;
    report.momentary = momentary;
}

double LoudnessMeter::loudnessRange (const std::vector<double>& blocks) noexcept
{
    if (blocks.empty())
        return 0.0;
    const double G = gateEnergy();
    double sum = 0.0;
    std::size_t count = 0;
    // Blocks exactly at the gate count here, whereas the integrated loudness in finish takes only
    // those strictly above it.
    for (double e : blocks)
        if (std::isfinite (e) && e >= G)
        {
            sum += e;
            ++count;
        }
    if (count == 0)
        return 0.0;
    // One hundredth of the mean power puts the relative gate 20 LU below it.
    const double R = (sum / static_cast<double> (count)) * 0.01;

    std::vector<std::int64_t> histogram (1000, 0);
    std::int64_t m = 0;
    for (double e : blocks)
    {
        if (! (std::isfinite (e) && e >= G && e >= R))
            continue;
        std::int64_t index = 0;
        if (e > 1e-12)
            index = static_cast<std::int64_t> ((10.0 * std::log10 (e) - 0.691 + 70.0) * 10.0);
        // Bins are 0.1 LU wide from −70 LUFS: −23.04 LUFS gives 469.6 and so bin 469. Anything at
        // 29.9 LUFS or above shares bin 999.
        index = std::clamp<std::int64_t> (index, 0, 999);
        ++histogram[static_cast<std::size_t> (index)];
        ++m;
    }
    if (m < 2)
        return 0.0;

    // Zero-based ranks, rounded to nearest: 101 values give ranks 95 and 10. binOfRank returns the
    // first bin whose running count exceeds the rank; bins 520 and 450 then mean −18 and −25 LUFS,
    // a range of 7 LU.
    const auto high = static_cast<std::int64_t> (static_cast<double> (m - 1) * 0.95 + 0.5);
    const auto low = static_cast<std::int64_t> (static_cast<double> (m - 1) * 0.1 + 0.5);
    auto binOfRank = [&histogram] (std::int64_t rank) {
        std::int64_t running = 0;
        for (int j = 0; j < 1000; ++j)
        {
            running += histogram[static_cast<std::size_t> (j)];
            if (running > rank)
                return j;
        }
        return 999;
    };
    return (binOfRank (high) * 0.1 - 70.0) - (binOfRank (low) * 0.1 - 70.0);
}

LoudnessReport LoudnessMeter::finish (std::int64_t framesRead)
{
    if (truePeak.isPrepared())
        truePeak.updateMax();

    LoudnessReport report;
    report.sampleRate = sampleRate;
    report.channels = channels;
    report.seconds = static_cast<double> (framesRead) / sampleRate;

    const double G = gateEnergy();
    double sumA = 0.0;
    std::size_t countA = 0;
    for (double e : gatingBlocks)
        if (std::isfinite (e) && e > G)
        {
            sumA += e;
            ++countA;
        }
    if (countA > 0)
    {
        // Two passes: the mean of blocks above the absolute gate sets a gate 10 LU lower for the
        // second. With equal numbers of blocks at 0.01 and 0.0001 the mean is 0.00505 and R
        // 0.000505, so the quiet ones drop out and the result is −20.691 LUFS.
        const double R = (sumA / static_cast<double> (countA)) * 0.1;
        double sumB = 0.0;
        std::size_t countB = 0;
        for (double e : gatingBlocks)
            if (std::isfinite (e) && e > G && e > R)
            {
                sumB += e;
                ++countB;
            }
        if (countB > 0)
        {
            const double L = loudnessOf (sumB / static_cast<double> (countB));
            if (L > -70.0)
                report.integratedLufs = L;
        }
    }

    const double p = truePeak.samplePeakMax() > truePeak.truePeakMax() ? truePeak.samplePeakMax() : truePeak.truePeakMax();
    // A peak of 0 leaves the reading absent, as its logarithm would be minus infinity.
    if (std::isfinite (p) && p > 0.0)
        report.truePeakDbtp = 20.0 * vantrel::session::portableLog10 (std::max (p, 1e-12));

    if (report.integratedLufs && rangeBlocks.size() >= 2)
        report.lraLu = loudnessRange (rangeBlocks);
    if (blocksClosed >= 30 && shortTermMax > -120.0)
        report.shortTermMaxLufs = shortTermMax;
    if (blocksClosed >= 4 && momentaryMax > -120.0)
        report.momentaryMaxLufs = momentaryMax;
    if (report.truePeakDbtp && report.integratedLufs)
        report.plrDb = *report.truePeakDbtp - *report.integratedLufs;

    // A moved-from vector has an unspecified value, so both are then set empty explicitly.
    report.shortTerm = std::move (shortTerm);
    report.momentary = std::move (momentary);
    shortTerm = {};
    momentary = {};
    report.nonFinite = damagedSubBlocks > 0;
    report.damaged = report.nonFinite;
    return report;
}
} // namespace tamblet
