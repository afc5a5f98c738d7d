/*
 * Finds clipping by the shape of the waveform, not by a fixed level. As samples arrive, process
 * cuts each channel into flat runs; a closed run waits in that channel's part of the pending ring,
 * collects the samples after it and is settled once a full window has followed its end. There
 * settle confirms it by shape, accepts it as a repeat of a confirmed level or drops it. The caller
 * passes a frame's channels to process, then calls endFrame, and calls finish after the last
 * frame.
 */
#include "core/measure/ClipRunAnalyzer.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vantrel::session
{
namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float floatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float floatInf = std::numeric_limits<float>::infinity();

bool finite (double x) noexcept { return std::isfinite (x); }

/** Adds with the Kahan-Babuška term, so a long DC sum keeps what rounding would lose. */
void addCompensated (double& sum, double& compensation, double addend) noexcept
{
    // The true total is sum plus compensation. With sum 1e16 and addend 1, t rounds back to 1e16
    // and (sum - t) + addend saves the lost 1. The larger operand has to come first, hence the two
    // branches.
    const double t = sum + addend;
    if (std::fabs (sum) >= std::fabs (addend))
        compensation += (sum - t) + addend;
    else
        compensation += (addend - t) + sum;
    sum = t;
}

/** The binary fraction digits a non-zero finite float needs: 25 (more than any float grid) for
    a subnormal. */
std::int32_t fractionDigits (float x) noexcept
{
    // The value is significand · 2^(exponent - 150), and trailing zero bits need no digits. 0.75
    // has exponent 126 and 22 trailing zeros, so 150 - 126 - 22 = 2 digits; 2.0 gives -1, which is
    // raised to 0.
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const std::uint32_t exponent = (bits >> 23) & 0xffu;
    if (exponent == 0)
        return 25;
    const std::uint32_t significand = (bits & 0x7fffffu) | 0x800000u;
    const auto b = 150 - static_cast<std::int32_t> (exponent) - std::countr_zero (significand);
    return std::max (b, 0);
}

/** A triple flat at another level: its middle sample sits within the band of a neighbour but
    away from the run's mean. */
bool flatElsewhere (double first, double middle, double last, double mean, double band) noexcept
{
    // A NaN makes these comparisons false, so a gap is not reported here; settle tests the samples
    // for being finite itself.
    return (std::fabs (middle - first) <= band || std::fabs (middle - last) <= band)
           && std::fabs (middle - mean) > band;
}

/** How far a flank bends: the second step's excess over the first, relative to the first. The
    nearest sample to the run is `near`, then `next`, then `far`. */
bool nearlyStraight (double near, double next, double far, double mean, double polarity) noexcept
{
    // Drops from the run's mean of 1, 3 and 5.5 give h = 3, s1 = 2 and an excess of (5.5 - 3 - 2)
    // / 2 = 0.25, which passes; with 6 as the last drop it is 0.5 and fails. A flank that does not
    // move away between its first two samples is rejected.
    const double h = (mean - next) * polarity;
    const double s1 = h - (mean - near) * polarity;
    if (! (s1 > 0.0))
        return false;
    return ((mean - far) * polarity - h - s1) / s1 <= 0.4;
}
} // namespace

bool ClipRunAnalyzer::prepare (double rate, std::int32_t channelCount, std::uint64_t runCapacity) noexcept
{
    // Cleared before the checks, so every early return leaves process and finish doing nothing.
    ready = 0;
    finished = 0;
    if (! (rate >= 8000.0 && rate <= 768000.0) || channelCount < 1 || channelCount > 16
        || runCapacity > (std::uint64_t { 1 } << 24))
        return false;

    // At 48000 Hz w is 960, the queues take 962 entries and each channel can keep 482 runs
    // pending. A fraction of a frame is cut off: 11025 Hz gives 220.
    const auto w = static_cast<std::uint64_t> (rate * 20.0 / 1000.0);
    const auto queue = static_cast<std::uint32_t> (w + 2);
    const auto pendingRuns = static_cast<std::uint32_t> (w / 2 + 2);
    const auto c = static_cast<std::size_t> (channelCount);
    pending.reset (new (std::nothrow) PendingClipRun[c * pendingRuns]);
    stored.reset (runCapacity == 0 ? nullptr : new (std::nothrow) StoredClipRun[runCapacity]);
    if (pending == nullptr || (runCapacity != 0 && stored == nullptr))
        return false;

    // Stamped with their frames, windows of w + 1 frames hold the w frames before the current
    // one and the current one. Only the prepared channels get their storage.
    try
    {
        for (std::int32_t k = 0; k < 16; ++k)
        {
            ClipChannelState& ch = channel[k];
            ch = ClipChannelState {};
            ch.tolerance = inf;
            ch.smallestStep = inf;
            ch.grid = 1.0;
            // NaN stands for a missing sample: the first real sample then measures no step, and a
            // run at the very start sees gaps before it.
            ch.previous = floatNaN;
            std::fill (std::begin (ch.history), std::end (ch.history), floatNaN);
            if (k < channelCount)
            {
                ch.maxima.prepare (queue);
                ch.maxima.setLength (w + 1);
                ch.minima.prepare (queue);
                ch.minima.setLength (w + 1);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    sampleRate = rate;
    channels = channelCount;
    window = w;
    queueCapacity = queue;
    pendingCapacity = pendingRuns;
    framesSeen = 0;
    runsFound = 0;
    storedCapacity = runCapacity;
    storedCount = 0;
    ready = 1;
    return true;
}

const ClipChannelState* ClipRunAnalyzer::channelState (std::int32_t c) const noexcept
{
    return c >= 0 && c < channels ? &channel[c] : nullptr;
}

double ClipRunAnalyzer::peak() const noexcept
{
    double p = 0.0;
    for (std::int32_t c = 0; c < channels; ++c)
        p = std::max (p, channel[c].samplePeak);
    return p;
}

void ClipRunAnalyzer::process (std::int32_t c, float value, bool present) noexcept
{
    if (ready == 0 || finished != 0 || c < 0 || c >= channels)
        return;
    ClipChannelState& ch = channel[c];
    const double x = value;
    const bool usable = present && finite (x);

    if (usable)
    {
        ch.samplePeak = std::max (ch.samplePeak, std::fabs (x));
        ++ch.finiteSamples;
        addCompensated (ch.finiteSum, ch.finiteSumCompensation, x);
        // After a gap the previous sample is NaN, so no step is measured across it.
        if (finite (ch.previous))
        {
            const double d = std::fabs (x - static_cast<double> (ch.previous));
            if (d > 0.0 && d < ch.smallestStep)
                ch.smallestStep = d;
        }
        if (value != 0.0f)
        {
            const std::int32_t b = fractionDigits (value);
            if (b > ch.gridDigits)
            {
                ch.gridDigits = b;
                // Above 24 digits the grid says nothing useful. Infinity takes it out of the
                // minimum below, leaving the smallest step to set the tolerance, and gridDigits
                // never falls, so this lasts until the next prepare.
                ch.grid = b > 24 ? inf : std::ldexp (1.0, -b);
            }
        }
        // Once a signal in steps of 1/32768 has shown an odd multiple, the grid is 2^-15 and the
        // tolerance is one such step.
        ch.tolerance = std::min (ch.smallestStep, ch.grid);
    }
    else if (present)
        ++ch.nonFiniteSamples;

    // This comes before the sample enters the windows and the history, so startRun sees only what
    // preceded the run. A finite sample that ends one run also opens the next.
    if (ch.inRun != 0 && usable)
    {
        const double lo = std::min (ch.runMinimum, x);
        const double hi = std::max (ch.runMaximum, x);
        // The spread of the whole run is tested, not the latest step, so a slow ramp cannot creep
        // along: with a tolerance of one step, 0, 1, 2 stay together and 3 starts a new run.
        if (2.0 * ch.tolerance >= hi - lo)
        {
            ch.runMinimum = lo;
            ch.runMaximum = hi;
            ch.runSum += x;
        }
        else
        {
            closeRun (c);
            startRun (c, x);
        }
    }
    else if (ch.inRun != 0)
        closeRun (c);
    else if (usable)
        startRun (c, x);
    if (usable)
    {
        ch.maxima.push (value, framesSeen);
        ch.minima.push (value, framesSeen);
    }

    const float shifted = usable ? value : floatNaN;
    std::memmove (ch.history + 1, ch.history, 8 * sizeof (float));
    ch.history[0] = shifted;
    ch.previous = shifted;

    // Runs end in order and cover at least two frames each, so only the newest few can still
    // be short of samples after them.
    for (std::uint32_t k = ch.pendingLength; k-- > 0;)
    {
        PendingClipRun& run = pending[c * pendingCapacity + (ch.pendingHead + k) % pendingCapacity];
        if (run.afterCount >= 9)
            break;
        // A run closed by this very sample is already in the ring, so the sample becomes its
        // after[0]. Gaps are stored as NaN and use up a place too.
        run.after[run.afterCount++] = shifted;
        if (run.afterCount == 3)
        {
            // Frozen here, so that finer steps arriving later in the window do not change how this
            // run is judged.
            run.tolerance = ch.tolerance;
            run.toleranceTaken = 1;
        }
    }

    while (ch.pendingLength > 0)
    {
        const PendingClipRun& oldest = pending[c * pendingCapacity + ch.pendingHead];
        // With a window of 960, a run ending at 1000 is settled while frame 1959 is processed,
        // when frames 1000 to 1959 have all been seen.
        if (framesSeen + 1 < oldest.end + window)
            break;
        settleOldest (c);
    }
}

void ClipRunAnalyzer::finish() noexcept
{
    if (ready == 0 || finished != 0)
        return;
    for (std::int32_t c = 0; c < channels; ++c)
    {
        // framesSeen becomes the run's end, so endFrame must have been called for the last frame,
        // or the run comes out one frame short.
        if (channel[c].inRun != 0)
            closeRun (c);
        for (std::uint32_t k = 0; k < channel[c].pendingLength; ++k)
        {
            PendingClipRun& run = pending[c * pendingCapacity + (channel[c].pendingHead + k) % pendingCapacity];
            if (run.toleranceTaken == 0)
            {
                run.tolerance = channel[c].tolerance;
                run.toleranceTaken = 1;
            }
        }
    }
    for (;;)
    {
        // Merges the channels' rings by the earliest end; on a tie the lower channel goes first.
        std::int32_t next = -1;
        for (std::int32_t c = 0; c < channels; ++c)
        {
            if (channel[c].pendingLength == 0)
                continue;
            const auto end = pending[c * pendingCapacity + channel[c].pendingHead].end;
            if (next < 0 || end < pending[next * pendingCapacity + channel[next].pendingHead].end)
                next = c;
        }
        if (next < 0)
            break;
        settleOldest (next);
    }
    finished = 1;
}

void ClipRunAnalyzer::startRun (std::int32_t c, double x) noexcept
{
    ClipChannelState& ch = channel[c];
    // Nothing is pushed during gaps, so entries older than the window are dropped before its
    // extremes are read.
    ch.maxima.expire (framesSeen);
    ch.minima.expire (framesSeen);
    ch.inRun = 1;
    ch.runStart = framesSeen;
    ch.runMinimum = ch.runMaximum = ch.runSum = x;
    std::memcpy (ch.runBefore, ch.history, sizeof ch.runBefore);
    // With no earlier samples the infinities lose every comparison in settle, so an empty window
    // cannot speak against the run.
    ch.largestBefore = ch.maxima.empty() ? -inf : ch.maxima.extreme();
    ch.smallestBefore = ch.minima.empty() ? inf : ch.minima.extreme();
}

void ClipRunAnalyzer::closeRun (std::int32_t c) noexcept
{
    ClipChannelState& ch = channel[c];
    ch.inRun = 0;
    // Each finite sample opens a run when none is open, so most moving signal ends here as runs of
    // one frame.
    if (framesSeen - ch.runStart < 2)
        return;
    // A full ring gives up its oldest run early, judged on the samples it has so far, rather than
    // overwrite it.
    if (ch.pendingLength == pendingCapacity)
        settleOldest (c);

    PendingClipRun& run = pending[c * pendingCapacity + (ch.pendingHead + ch.pendingLength) % pendingCapacity];
    run = PendingClipRun {};
    run.start = ch.runStart;
    run.end = framesSeen;
    run.minimum = ch.runMinimum;
    run.maximum = ch.runMaximum;
    run.sum = ch.runSum;
    run.largestBefore = ch.largestBefore;
    run.smallestBefore = ch.smallestBefore;
    std::memcpy (run.before, ch.runBefore, sizeof run.before);
    ++ch.pendingLength;
}

void ClipRunAnalyzer::settleOldest (std::int32_t c) noexcept
{
    ClipChannelState& ch = channel[c];
    PendingClipRun& run = pending[c * pendingCapacity + ch.pendingHead];
    if (run.toleranceTaken == 0)
    {
        run.tolerance = ch.tolerance;
        run.toleranceTaken = 1;
    }
    // Copied out so that its slot is free before the run is judged. Oldest first matters, because
    // a confirmed run sets the level that later runs are compared with.
    const PendingClipRun copy = run;
    ch.pendingHead = (ch.pendingHead + 1) % pendingCapacity;
    --ch.pendingLength;
    settle (c, copy);
}

void ClipRunAnalyzer::settle (std::int32_t c, const PendingClipRun& run) noexcept
{
    ClipChannelState& ch = channel[c];
    const std::uint64_t n = run.end - run.start;
    const double nd = static_cast<double> (n);
    const double lo = run.minimum, hi = run.maximum;
    const double mean = run.sum / nd;
    const double q = run.tolerance;
    const double band = 2.0 * q;

    const double before1 = run.before[0];
    const bool hasAfter = run.afterCount > 0;
    const double after0 = hasAfter ? static_cast<double> (run.after[0]) : std::numeric_limits<double>::quiet_NaN();
    if (! finite (before1) && ! finite (after0))
        return;

    double polarity;
    // Both neighbours must lie strictly on the same side of the run; a missing one agrees with
    // either side. A step on a staircase, lower before and higher after, is dropped.
    if ((! finite (before1) || before1 < lo) && (! finite (after0) || after0 < lo))
        polarity = 1.0;
    else if ((! finite (before1) || before1 > hi) && (! finite (after0) || after0 > hi))
        polarity = -1.0;
    else
        return;

    // The windows still hold the run and what came before it: only the frames from its end count.
    const double largestAfter = ch.maxima.extremeSince (run.end, -floatInf);
    const double smallestAfter = ch.minima.extremeSince (run.end, floatInf);
    // How far the signal within a window on either side goes beyond the run. More than the band
    // means the run is not the local extreme.
    const double excess = polarity > 0.0 ? std::max (run.largestBefore, largestAfter) - hi
                                         : lo - std::min (run.smallestBefore, smallestAfter);
    if (excess > band)
        return;

    double stepSum = 0.0;
    std::uint32_t steps = 0;
    // Averages the movement between neighbouring flank samples. Pairs touching the run's level are
    // left out, as they would pull the average down, and NaN fails the comparisons, so gaps drop
    // out as well.
    const auto addPairs = [&] (const float* x, std::uint32_t count) {
        for (std::uint32_t i = 0; i + 1 < count; ++i)
        {
            const double a = x[i], b = x[i + 1];
            if (std::fabs (a - mean) > band && std::fabs (b - mean) > band)
            {
                stepSum += std::fabs (a - b);
                ++steps;
            }
        }
    };
    addPairs (run.before, 9);
    addPairs (run.after, run.afterCount);
    const double typicalStep = steps > 0 ? stepSum / static_cast<double> (steps) : 0.0;

    bool confirmed = false;
    if (n >= 3 && typicalStep > 0.0 && run.afterCount >= 3)
    {
        // d compares the run's spread with a typical step, and d^(n - 1) must be tiny. With d =
        // 0.01, five samples give 1e-8 and pass, three give 1e-4 and fail.
        const double d = (hi - lo + q) / typicalStep;
        const double b1 = run.before[0], b2 = run.before[1], b3 = run.before[2];
        const double a0 = run.after[0], a1 = run.after[1], a2 = run.after[2];
        // A parabola that falls by x at (n - 1) / 2 samples from its top has fallen by x · ((n +
        // 1) / (n - 1))² one sample further on. Both neighbours must drop at least that far, so a
        // smooth rounded top does not pass. For n = 5 the factor is 2.25 and e is 2.25 · 3q + q =
        // 7.75q.
        const double e = ((nd + 1.0) / (nd - 1.0)) * ((nd + 1.0) / (nd - 1.0)) * (band + q) + q;
        confirmed = d < 1.0 && (d == 0.0 || portablePow (d, nd - 1.0) <= 1e-6)
                    && finite (b1) && finite (b2) && finite (b3) && finite (a0) && finite (a1) && finite (a2)
                    && ! flatElsewhere (b1, b2, b3, mean, band) && ! flatElsewhere (a0, a1, a2, mean, band)
                    && (mean - b1) * polarity >= e && (mean - a0) * polarity >= e
                    && (hi == lo
                        || (nearlyStraight (b1, b2, b3, mean, polarity) && nearlyStraight (a0, a1, a2, mean, polarity)));
    }

    const int side = polarity > 0.0 ? 0 : 1;
    StoredClipRun::Kind kind;
    if (confirmed)
    {
        // Only confirmed runs move the level, so a chain of repeats cannot drift away from it. Top
        // and bottom are kept apart.
        ch.knownLevel[side] = mean;
        ch.knownLevelSet[side] = 1;
        kind = StoredClipRun::Kind::confirmedByShape;
    }
    else if (ch.knownLevelSet[side] != 0 && std::fabs (ch.knownLevel[side] - mean) <= band)
        kind = StoredClipRun::Kind::repeatedAtLevel;
    else
        return;

    // The counters go on when the store is full, so runsFound can exceed storedCount.
    ++ch.countedRuns;
    ch.clippedSamples += n;
    ch.longestRun = std::max (ch.longestRun, n);
    ++runsFound;
    if (storedCount < storedCapacity)
        stored[storedCount++] = { run.start, n, mean, c, polarity > 0.0 ? 1 : -1, kind };
}
} // namespace vantrel::session
