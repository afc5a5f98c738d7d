/*
 * Models how a limiter's gain reduction would move over a programme for a whole grid of pushes in
 * one run. buildPumpModel turns block peaks into headroom, smooths each push's reduction with a
 * release, averages it into equal slices and feeds those to one filter per push. The two readers
 * then look up the stored pumping values, and status gates both of them, so they give NaN or 0
 * until a build succeeds.
 */
#include "core/chain/LevelStatistics.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
constexpr double slack = 1e-9;
constexpr double mostPushDb = 12.0;
constexpr double matchDb = 1e-4;
// Far beyond any programme, and small enough that no block position can wrap.
constexpr std::int64_t mostFrames = std::int64_t { 1 } << 53;
constexpr float highestRelease = 0.99999994f; // the largest float below 1: a release that never stops decaying

double dbToGain (double db) noexcept { return portableExp10 (db / 20.0); }

/** The end of slice j: (j + 1) × frames / points, in integer arithmetic that cannot wrap. */
std::int64_t sliceEnd (std::int64_t j, std::int64_t frames, std::int64_t points) noexcept
{
    // 10 frames in 4 slices end at 2, 5, 7 and 10. The last end is exactly the frame count, and no
    // slice is empty while frames are at least points.
    const auto wide = static_cast<__int128> (j + 1) * frames / points;
    return static_cast<std::int64_t> (wide);
}

/** The modelled reducer's view of a block peak: unchanged below the knee, the reference level G
    above it, and the quadratic blend of the two across the knee's 2t. */
double softKnee (double o, double G, double t) noexcept
{
    if (t > 0.0)
    {
        if (o >= G + t)
            o = G;
        else if (o > G - t)
        {
            const double over = o - (G - t);
            // With G = 1 and t = 0.1, a peak of 1 becomes 1 - 0.01 / 0.4 = 0.975. The curve meets
            // the input at G - t and reaches G at G + t, so it has no jump.
            o = o - over * over / (4.0 * t);
        }
    }
    return std::min (o, G);
}
} // namespace

bool LevelStatistics::buildPumpModel (std::span<const float> envelope, std::int64_t blockSamples, double levelA,
                                      double levelB, double pushLimitDb, double secondLimitDb) noexcept
{
    // Reset before the checks, so a refused input does not leave an earlier model readable.
    count = 0;
    status = MeasureReason::unsupported;

    const std::int64_t D = std::max<std::int32_t> (oversampling, 1);
    // Fewer frames than points would make empty slices, and their averages would divide by zero.
    if (envelope.data() == nullptr || envelope.empty() || blockSamples <= 0 || blockSamples % D != 0 || disabled != 0
        || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || frames <= 0 || points <= 0 || frames < points
        || frames > mostFrames || lookaheadFrames < 0 || delayFrames < 0)
        return false;

    if (! std::isfinite (levelA) || ! std::isfinite (levelB) || ! std::isfinite (pushLimitDb) || pushLimitDb < 0.0)
        return false;
    const double v = std::isfinite (secondLimitDb) ? std::max (pushLimitDb, secondLimitDb) : pushLimitDb;
    if (v > mostPushDb + slack)
        return false;

    int n = 0;
    // The slack keeps a product just under a whole number from losing its step. A limit of 2.3
    // gives 24 points from 0 to 2.3, and 12 dB fills all 121.
    const int steps = static_cast<int> (std::floor (10.0 * v + slack));
    for (int i = 0; i <= steps && n < mostGridPoints; ++i)
        grid[n++] = i / 10.0;
    if (v > grid[n - 1] + slack && n < mostGridPoints)
        grid[n++] = v;
    const bool limitOnGrid = std::fabs (pushLimitDb * 10.0 - std::round (pushLimitDb * 10.0)) <= slack * 10.0;
    // An off-grid first limit below the second is appended last, so the grid need not ascend:
    // limits 1.25 and 2 give 0 to 2.0, then 1.25.
    if (v > pushLimitDb && ! limitOnGrid && n < mostGridPoints)
        grid[n++] = pushLimitDb;

    // Slices per second: 1000 points over 480000 frames at 48000 Hz make 100.
    const double traceRate = static_cast<double> (points) * sampleRate / static_cast<double> (frames);
    for (int i = 0; i < n; ++i)
        if (! filters[i].design (traceRate, cost))
            return false;
    // Clears the whole arrays, not just n entries, so nothing remains from a larger earlier grid.
    for (int i = 0; i < mostGridPoints; ++i)
    {
        reductions[i] = 0.0;
        sliceSums[i] = 0.0;
        pumping[i] = portable::quietNaN();
    }
    count = n;

    // The release: per-sample factor k of the reducer's recovery, F over a whole envelope block.
    const double release = portable::isNaN (releaseMs) ? 100.0 : releaseMs;
    // The release in oversampled samples, at least eight frames: 100 ms at 48000 Hz with
    // oversampling 4 is 19200.
    const double S = std::max (8.0 * static_cast<double> (D), release * 0.001 * sampleRate * static_cast<double> (D));
    float k = static_cast<float> (portableExp2 (-1.0 / S * portable::INV_LN2));
    // A long release can round to 1 in float, and the reduction would then never recover. The
    // negation catches NaN as well.
    if (! (k <= highestRelease))
        k = highestRelease;
    const double F = portableExp2 (static_cast<double> (blockSamples) * portableLog2 (k));

    const double R = levelA + levelB;
    const double G = dbToGain (R);
    // Below H the headroom exceeds the largest push, so no grid point needs reduction and the
    // logarithm can be skipped.
    const double H = dbToGain (R - v);
    const double knee = std::clamp (portable::isNaN (kneeDb) ? 0.0 : kneeDb, 0.0, 1.0);
    const double t = knee > 0.0 ? (1.0 - dbToGain (-knee)) * G : 0.0;

    const std::int64_t K = blockSamples / D;
    const std::int64_t L = static_cast<std::int64_t> (lookaheadFrames) + delayFrames;
    // Blocks needed to cover the lookahead, rounded up: 100 frames with blocks of 64 give 2.
    const std::int64_t N = (K + lookaheadFrames - 1) / K;
    // The latency shifts output later, so blocks run on past the programme: 1000 frames, L = 100
    // and K = 64 end at block 17, which covers frames 988 to 1000.
    const std::int64_t lastBlock = (frames + L - 1) / K;
    const auto values = static_cast<std::int64_t> (envelope.size());

    std::int64_t slice = 0;
    std::int64_t sliceStart = 0;
    std::int64_t sliceStop = sliceEnd (0, frames, points);

    for (std::int64_t O = 0; O <= lastBlock; ++O)
    {
        // The block's peak covers the lookahead: the block itself and the N blocks before it.
        double o = 0.0;
        for (std::int64_t b = std::max<std::int64_t> (0, O - N); b <= O && b < values; ++b)
        {
            const double x = envelope[static_cast<std::size_t> (b)];
            // A NaN peak fails this test and is passed over.
            if (x > o)
                o = x;
        }

        double h = portable::infinity();
        if (o > 0.0 && o >= H)
        {
            o = softKnee (o, G, t);
            h = R - 20.0 * portableLog10 (o);
            h = portable::isNaN (h) ? 0.0 : std::max (0.0, h);
        }

        for (int i = 0; i < n; ++i)
            reductions[i] = std::fmax (grid[i] - h, F * reductions[i]);

        const std::int64_t first = std::max<std::int64_t> (0, O * K - L);
        const std::int64_t end = std::min ((O + 1) * K - L, frames);
        for (std::int64_t at = first; at < end && slice < points;)
        {
            // A block may span several slices, and a slice several blocks. With no latency, blocks
            // of 64 add 64, 64 and 22 frames to a first slice of 150.
            const std::int64_t stop = std::min (end, sliceStop);
            const auto covered = static_cast<double> (stop - at);
            for (int i = 0; i < n; ++i)
                sliceSums[i] += covered * reductions[i];
            at = stop;

            if (stop == sliceStop)
            {
                const auto length = static_cast<double> (sliceStop - sliceStart);
                for (int i = 0; i < n; ++i)
                {
                    filters[i].tick (sliceSums[i] / length);
                    sliceSums[i] = 0.0;
                }
                ++slice;
                sliceStart = sliceStop;
                sliceStop = sliceEnd (slice, frames, points);
            }
        }
    }

    status = MeasureReason::none;
    for (int i = 0; i < n; ++i)
    {
        const PumpingResult r = filters[i].result();
        pumping[i] = r.rms;
        // With several failing filters, the last one's reason stands.
        if (r.valid == 0)
            status = r.reason;
    }
    return status == MeasureReason::none;
}

double LevelStatistics::pumpingAt (double pushDb) const noexcept
{
    if (status != MeasureReason::none)
        return portable::quietNaN();
    for (int i = 0; i < count; ++i)
        if (std::fabs (grid[i] - pushDb) <= matchDb)
            return pumping[i];
    return portable::quietNaN();
}

double LevelStatistics::largestPushWithin (double capDb, double limitDb) const noexcept
{
    if (status != MeasureReason::none || ! (capDb >= 0.0))
        return 0.0;
    double best = 0.0;
    bool found = false;
    // Scans every point because the grid may be unordered and pumping need not grow with push:
    // values 0, 0.4, 0.9 and 0.7 at 0 to 0.3 dB under a cap of 0.8 give 0.3.
    for (int i = 0; i < count; ++i)
        if (grid[i] <= limitDb && ! portable::isNaN (pumping[i]) && pumping[i] <= capDb && (! found || grid[i] > best))
        {
            best = grid[i];
            found = true;
        }
    return found ? best : 0.0;
}
} // namespace vantrel::session
