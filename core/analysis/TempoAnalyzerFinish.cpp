// The tempo analyser's finishing: the local-mean removal of the onset curve, its autocorrelation,
// the whole-track peak, the segments and the summary, each in bounded steps.
#include "core/analysis/TempoAnalyzer.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantrel::session
{
namespace
{
constexpr std::int64_t chunk = 4096;        // elements or products a finishing call may touch
constexpr std::int64_t segmentChunk = 512;  // segments smoothed a call, about 20 operations each
constexpr std::int64_t siftChunk = 256;     // heap sifts a call, each at most 2 log2(segments) steps
constexpr double sqrtTwo = 1.4142135623730951;

// Returns NaN when either argument is NaN, where std::min would depend on the argument order.
double ieeeMin (double a, double b) noexcept
{
    if (portable::isNaN (a) || portable::isNaN (b))
        return portable::quietNaN();
    return a < b ? a : b;
}

/** v rounded half up to a multiple of 1 / scale. */
double roundTo (double v, double scale) noexcept
{
    const double s = v * scale;
    const double f = std::floor (s);
    // Comparing the fraction avoids adding 0.5 to s, which could round a value just under one half
    // upwards. With scale 10, 120.25 gives s = 1202.5 and the result 120.3.
    return (s - f >= 0.5 ? f + 1.0 : f) / scale;
}

/** e^x as 2^(x log2 e), with log2 e split in two and x split by Veltkamp, as portableExp10. */
double naturalExp (double x) noexcept
{
    if (portable::isNaN (x))
        return x;
    // Beyond these limits e^x underflows to 0 or overflows in a double. Returning early also keeps
    // infinities out of the split below, where they would turn into NaN.
    if (x < -1100.0)
        return 0.0;
    if (x > 1100.0)
        return portable::infinity();
    constexpr double log2eHigh = 1.4426950216293335;
    constexpr double log2eLow = 1.9259629911266175e-08;
    const double t = x * portable::SPLIT;
    const double xh = t - (t - x);
    const double xl = x - xh;
    const double p = xh * log2eHigh;
    const double lo = ((xl * log2eLow) + (xl * log2eHigh)) + (xh * log2eLow);
    const double s = lo + p;
    // e is what rounding lost when s was formed; the last factor puts it back into the result.
    const double e = (p - s) + lo;
    return portableExp2 (s) * portable::remainderCorrection (e);
}

/** A log-normal tempo prior: 1 at `centre`, falling with the octaves away from it. */
double prior (double bpm, double centre, double octaves) noexcept
{
    // One octave off the centre with a width of 0.85 gives z = ±1.18 and a weight of about 0.50;
    // with a width of 0.35 the same octave weighs only about 0.017.
    const double z = portableLog2 (bpm / centre) / octaves;
    return naturalExp (-0.5 * (z * z));
}

double zeroForNaN (double x) noexcept { return portable::isNaN (x) ? 0.0 : x; }

/** Sorts by score, highest first; a stable bottom-up merge sort, so equal scores keep lag order. */
void sortByScore (TempoCandidate* a, TempoCandidate* scratch, std::int64_t n) noexcept
{
    for (std::int64_t width = 1; width < n; width *= 2)
    {
        for (std::int64_t lo = 0; lo < n; lo += 2 * width)
        {
            // Both ends are clipped to n. For 5 values and a width of 2, the last run starts at 4
            // with mid = hi = 5 and is copied across unchanged.
            const std::int64_t mid = std::min (lo + width, n);
            const std::int64_t hi = std::min (lo + 2 * width, n);
            std::int64_t i = lo, j = mid, k = lo;
            // The right-hand value goes first only when it is strictly greater, which is what
            // keeps equal scores in lag order.
            while (i < mid && j < hi)
                scratch[k++] = a[j].score > a[i].score ? a[j++] : a[i++];
            while (i < mid)
                scratch[k++] = a[i++];
            while (j < hi)
                scratch[k++] = a[j++];
        }
        std::copy (scratch, scratch + n, a);
    }
}

/** Moves the value at `hole` down the max-heap of the first `length` values to its place. */
void siftDown (double* heap, std::int64_t hole, std::int64_t length) noexcept
{
    // Expects the subtrees below the hole to be heaps already. The value is held aside while
    // larger children move up, and is written once at the end.
    const double value = heap[hole];
    for (;;)
    {
        std::int64_t child = 2 * hole + 1;
        if (child >= length)
            break;
        if (child + 1 < length && heap[child + 1] > heap[child])
            ++child;
        if (! (heap[child] > value))
            break;
        heap[hole] = heap[child];
        hole = child;
    }
    heap[hole] = value;
}

/** A frame count from a planned length: NaN gives 0, and the count stays within 2^53. */
std::int64_t toFrames (double x) noexcept
{
    if (! (x > 0.0))
        return 0;
    // The limit comes before the cast because converting a double too large for the integer type
    // is undefined; an infinity becomes 2^53.
    return static_cast<std::int64_t> (std::min (x, 9007199254740992.0));
}
} // namespace

// Runs the finishing as a state machine. `cursor` is where a state resumes on the next call, and a
// state that ends sets it up for its successor. For example, 10000 onset values take three calls
// in the prefix-sum state, ending at 4096, 8192 and 10000.
bool TempoAnalyzer::finishStep() noexcept
{
    if (prepared == 0)
        return false;
    if (finished != 0)
        return true;

    const std::int64_t n = onsetFrames;
    switch (step)
    {
        case TempoFinishStep::resetting:
            headline = TempoReading {};
            wholeTrack = TempoReading {};
            varies = 0;
            rangeKnown = 0;
            rangeLowBpm = rangeHighBpm = portable::quietNaN();
            keptCandidates = 0;
            segmentCount = 0;
            cursor = 0;
            // prefix[i] holds the sum of the first i onset values, so the sum over lo up to, but
            // not including, hi is prefix[hi] - prefix[lo].
            if (n > 0)
                prefix[0] = 0.0;
            step = TempoFinishStep::prefixSums;
            return false;

        case TempoFinishStep::prefixSums:
        {
            const std::int64_t end = std::min (n, cursor + chunk);
            for (std::int64_t i = cursor; i < end; ++i)
                prefix[i + 1] = prefix[i] + onset[i];
            cursor = end;
            if (cursor >= n)
            {
                cursor = 0;
                step = TempoFinishStep::meanRemoval;
            }
            return false;
        }

        case TempoFinishStep::meanRemoval:
        {
            // The local mean over ±0.15 s, from the prefix sums of the curve before this state.
            const auto half = static_cast<std::int64_t> (ieeeMax (1.0, roundHalfUp (frameRate * 0.15)));
            const std::int64_t end = std::min (n, cursor + chunk);
            for (std::int64_t i = cursor; i < end; ++i)
            {
                // The window shrinks at the ends of the curve and the divisor follows it. At 93.75
                // frames a second, half is 14, so a middle value is averaged over 29 values and
                // the first one over 15.
                const std::int64_t lo = std::max<std::int64_t> (0, i - half);
                const std::int64_t hi = std::min (n, i + half + 1);
                // The curve can be overwritten in place because the mean comes from the prefix
                // sums, which still describe the original values.
                onset[i] = ieeeMax (0.0, onset[i] - (prefix[hi] - prefix[lo]) / static_cast<double> (hi - lo));
            }
            cursor = end;
            if (cursor >= n)
            {
                cursor = 0;
                accumulator = 0.0;
                step = TempoFinishStep::summing;
            }
            return false;
        }

        case TempoFinishStep::summing:
        {
            const std::int64_t end = std::min (n, cursor + chunk);
            for (std::int64_t i = cursor; i < end; ++i)
                accumulator += onset[i];
            cursor = end;
            if (cursor < n)
                return false;
            // A curve shorter than 1.5 seconds ends the work without a tempo; at 93.75 frames a
            // second that means fewer than 141 values. The negated comparison also catches a NaN
            // sum.
            if (frameRate * 1.5 > static_cast<double> (n) || ! (accumulator > 0.0))
                return finishWithoutReadings();
            // The fastest tempo gives the shortest lag. Rounding down here and up for the longest
            // lag keeps both ends of the tempo range inside the search, and a minimum of 1 keeps
            // out lag 0, where the curve matches itself.
            lagMin = std::max<std::int64_t> (1, static_cast<std::int64_t> (std::floor (60.0 / settings.maxBpm * frameRate)));
            // Staying below n leaves at least one product for each lag, so the division by n - lag
            // cannot be by 0.
            lagMax = std::min (n - 1, static_cast<std::int64_t> (std::ceil (60.0 / settings.minBpm * frameRate)));
            lagMax = std::min (lagMax, lagCapacity - 1);
            if (lagMin > lagMax)
                return finishWithoutReadings();
            // The products of a lag start at i = lag, because onset[i - lag] would otherwise reach
            // before the curve.
            lag = cursor = lagMin;
            accumulator = 0.0;
            step = TempoFinishStep::autocorrelation;
            return false;
        }

        case TempoFinishStep::autocorrelation:
        {
            // The budget is spent across lags, and `accumulator` carries an unfinished one into
            // the next call. With 1000 values and lag 100 first, a call completes four lags in 900
            // + 899 + 898 + 897 products and puts the remaining 502 into the fifth.
            std::int64_t budget = chunk;
            while (budget > 0 && lag <= lagMax)
            {
                const std::int64_t end = std::min (n, cursor + budget);
                for (std::int64_t i = cursor; i < end; ++i)
                    accumulator += onset[i - lag] * onset[i];
                budget -= end - cursor;
                cursor = end;
                if (cursor >= n)
                {
                    // Dividing by the number of products makes lags comparable; a plain sum would
                    // favour short lags, which have more of them.
                    autocorrelation[lag] = accumulator / static_cast<double> (n - lag);
                    accumulator = 0.0;
                    ++lag;
                    cursor = lag;
                }
            }
            if (lag > lagMax)
                step = TempoFinishStep::wholeTrackPeak;
            return false;
        }

        case TempoFinishStep::wholeTrackPeak:
        {
            whole = pickPeaks (lagMin, lagMax, false, 0.0, wholeCandidates.get());
            if (whole.found == 0)
                return finishWithoutReadings();
            anchorBpm = whole.bpm;
            anchorConfidence = whole.confidence;
            anchorLag = whole.lag;
            keptCandidates = static_cast<std::int32_t> (std::min<std::int64_t> (whole.peaks, 5));
            // The same planner that sized the segment arrays lays the segments over the curve.
            const TempoSegments grid = tempoSegments (n, frameRate, settings);
            // Without a valid grid the next state takes no segment and passes straight on to the
            // summary.
            segmentsPlanned = grid.valid ? 1 : 0;
            segmentWindowFrames = grid.valid ? grid.window : toFrames (plannedWindowFrames);
            segmentHopFrames = grid.valid ? grid.hop : toFrames (std::min (plannedHopFrames, static_cast<double> (n) + 1.0));
            cursor = 0;
            segmentCount = 0;
            step = TempoFinishStep::segments;
            return false;
        }

        case TempoFinishStep::segments:
            // A segment has to fit the curve completely, so a shorter remainder at the end gets
            // none.
            if (segmentsPlanned != 0 && cursor + segmentWindowFrames <= n && segmentCount < segmentCapacity)
            {
                const TempoPeakResult r = analyseSegment (onset.get() + cursor, segmentWindowFrames, whole.bpm);
                TempoSegment& s = segments[segmentCount];
                // The time is that of the window's centre: 800 frames starting at frame 400, at
                // 93.75 frames a second, give 800 / 93.75 = 8.53, stored as 8.5.
                s.time = roundTo ((static_cast<double> (segmentWindowFrames) * 0.5 + static_cast<double> (cursor)) / frameRate, 10.0);
                // The threshold applies to the unrounded confidence: 0.148 is stored as 0.15, yet
                // the segment stays unknown.
                s.known = (r.found != 0 && r.confidence >= 0.15) ? 1 : 0;
                s.bpm = s.known != 0 ? roundTo (r.bpm, 10.0) : portable::quietNaN();
                s.confidence = r.found != 0 ? roundTo (r.confidence, 100.0) : 0.0;
                ++segmentCount;
                cursor += segmentHopFrames;
                return false;
            }
            cursor = 0;
            summaryStage = TempoSummaryStage::smoothing;
            steadyCount = 0;
            step = TempoFinishStep::summarising;
            return false;

        case TempoFinishStep::summarising:
            if (! summaryStep())
                return false;
            finished = 1;
            step = TempoFinishStep::finished;
            return true;

        default:
            return finishWithoutReadings();
    }
}

bool TempoAnalyzer::finishWithoutReadings() noexcept
{
    // The readings keep the unknown values they were given in the resetting state, and later calls
    // report that the work is done.
    finished = 1;
    step = TempoFinishStep::finished;
    return true;
}

// Repeats the whole-track search on one stretch, with the tempo prior centred on the anchor. It
// does the work in a single call and relies on `lagMin`, which the summing state sets.
TempoPeakResult TempoAnalyzer::analyseSegment (const double* values, std::int64_t count, double anchor) noexcept
{
    if (values == nullptr || count < 1)
        return {};
    double sum = 0.0;
    for (std::int64_t i = 0; i < count; ++i)
        sum += values[i];
    std::int64_t last = std::min (count - 1, static_cast<std::int64_t> (std::ceil (60.0 / settings.minBpm * frameRate)));
    // The lag also has to index the autocorrelation array, which holds `lagCapacity` values.
    last = std::min (last, lagCapacity - 1);
    if (frameRate * 1.5 > static_cast<double> (count) || ! (sum > 0.0) || lagMin > last)
        return {};

    // The whole-track values at these lags are no longer needed once the anchor is known.
    for (std::int64_t j = lagMin; j <= last; ++j)
    {
        double products = 0.0;
        for (std::int64_t i = j; i < count; ++i)
            products += values[i - j] * values[i];
        autocorrelation[j] = products / static_cast<double> (count - j);
    }
    return pickPeaks (lagMin, last, true, anchor, segmentCandidates.get());
}

TempoPeakResult TempoAnalyzer::pickPeaks (std::int64_t start, std::int64_t end, bool useAnchor, double anchor,
                                          TempoCandidate* candidates) noexcept
{
    TempoPeakResult result;
    // The search needs a neighbour on both sides of a lag, so `start` and `end` must themselves be
    // valid indices.
    if (candidates == nullptr || autocorrelation == nullptr || start < 0 || end >= lagCapacity || start >= end)
        return result;

    const double* ac = autocorrelation.get();
    std::int64_t count = 0;
    for (std::int64_t i = start + 1; i < end; ++i)
    {
        // Equality counts, so a flat stretch yields a candidate at each of its lags, while a NaN
        // here or next door fails the test.
        if (! (ac[i] >= ac[i - 1] && ac[i] >= ac[i + 1]))
            continue;
        TempoCandidate& c = candidates[count++];
        c.lag = i;
        c.bpm = frameRate * 60.0 / static_cast<double> (i);
        c.value = ac[i];
        c.score = c.value * prior (c.bpm, 120.0, 0.85);
    }
    if (count == 0)
        return result;

    // With an anchor the general prior around 120 BPM is replaced by a much narrower one around
    // the anchor, which makes octave errors unlikely to win.
    for (std::int64_t k = 0; useAnchor && k < count; ++k)
        candidates[k].score = candidates[k].value * prior (candidates[k].bpm, anchor, 0.35);
    sortByScore (candidates, sortScratch.get(), count);

    const TempoCandidate& best = candidates[0];
    std::int64_t runnerUp = count > 1 ? 1 : -1;
    // Without an anchor the rival is the best candidate more than 2 BPM away, so that a neighbour
    // of the same peak does not lower the margin. Behind a best of 120, a second at 121.3 is
    // passed over for a third at 90. If none is that far off, the second candidate stays the
    // rival.
    for (std::int64_t k = 1; ! useAnchor && k < count; ++k)
    {
        if (std::fabs (candidates[k].bpm - best.bpm) > 2.0)
        {
            runnerUp = k;
            break;
        }
    }

    const double c = zeroForNaN (ac[best.lag - 1]);
    const double d = zeroForNaN (ac[best.lag]);
    const double e = zeroForNaN (ac[best.lag + 1]);
    // Fits a parabola through the peak and its neighbours. Values of 0.6, 1.0 and 0.8 give f =
    // -0.6 and a shift of -0.1 / -0.6 = 0.17 frames towards the larger neighbour; a lag of 50
    // becomes 50.17.
    const double f = c - 2.0 * d + e;
    double peakLag = static_cast<double> (best.lag);
    // Three values on a straight line have no vertex, so the whole lag is kept.
    if (f != 0.0)
        peakLag += ieeeMax (-1.0, ieeeMin (1.0, (c - e) * 0.5 / f));

    double sum = 0.0;
    for (std::int64_t i = start; i <= end; ++i)
        sum += ac[i];
    const double mean = sum / static_cast<double> (end - start + 1);

    // Every candidate scoring 0 (a curve without repeats at these lags) leaves no margin to rate.
    double margin = 1.0;
    if (runnerUp >= 0)
        margin = best.score > 0.0 ? (best.score - candidates[runnerUp].score) / best.score : 0.0;
    // Salience grows with the peak's height over the mean: three times the mean gives 0.5, five
    // times or more gives 1. It turns negative when the peak lies below the mean.
    const double salience = mean > 0.0 ? ieeeMin (1.0, (best.value / mean - 1.0) * 0.25) : 0.0;

    result.found = 1;
    // Only the tempo is folded towards the anchor; the lag in the result stays that of the peak
    // itself.
    result.bpm = foldOctave (frameRate * 60.0 / peakLag, useAnchor, anchor);
    // A margin of 0.25 and a salience of 0.5 give 0.15 + 0.2 = 0.35. The outer limit lifts a
    // negative total to 0.
    result.confidence = ieeeMax (0.0, ieeeMin (1.0, 0.6 * ieeeMax (0.0, margin) + 0.4 * salience));
    result.lag = peakLag;
    result.peaks = count;
    return result;
}

double TempoAnalyzer::foldOctave (double bpm, bool useAnchor, double anchor) const noexcept
{
    // A tempo of 0, below or not finite would double or halve for ever.
    if (! useAnchor || anchor == 0.0 || portable::isNaN (anchor) || ! (bpm > 0.0) || bpm == portable::infinity())
        return bpm;
    // A step is taken only if its result stays in the tempo range. With an anchor of 120, a tempo
    // of 62 lies below 120 / √2 = 84.9 and becomes 124, if the maximum allows.
    while (bpm < anchor / sqrtTwo && 2.0 * bpm <= settings.maxBpm)
        bpm *= 2.0;
    while (bpm > anchor * sqrtTwo && bpm / 2.0 >= settings.minBpm)
        bpm /= 2.0;
    return bpm;
}

void TempoAnalyzer::smoothSegments() noexcept
{
    for (std::int64_t i = 0; i < segmentCount; ++i)
        smoothSegment (i);
}

// Reads the raw segments and writes to the separate smoothed array, so a median is not affected by
// neighbours that were smoothed earlier. An unknown segment is copied unchanged, and time and
// confidence are kept.
void TempoAnalyzer::smoothSegment (std::int64_t i) noexcept
{
    const TempoSegment& s = segments[i];
    TempoSegment& out = smoothedSegments[i];
    out = s;
    if (s.known == 0)
        return;
    double near[5];
    int count = 0;
    const std::int64_t last = std::min (i + 2, segmentCount - 1);
    for (std::int64_t j = std::max<std::int64_t> (0, i - 2); j <= last; ++j)
    {
        if (segments[j].known == 0)
            continue;
        // Insertion in ascending order; an equal value goes after those already there.
        int k = count++;
        while (k > 0 && near[k - 1] > segments[j].bpm)
        {
            near[k] = near[k - 1];
            --k;
        }
        near[k] = segments[j].bpm;
    }
    // The segment itself is known, so there is at least one value. With an even count the upper
    // middle is taken: 118, 120, 122 and 125 give 122.
    out.bpm = near[count / 2];
}

bool TempoAnalyzer::summaryStep() noexcept
{
    const std::int64_t n = onsetFrames;
    double* steady = medianScratch.get();
    switch (summaryStage)
    {
        case TempoSummaryStage::smoothing:
        {
            // Smoothing, collecting the steady tempos (known, confidence at least 0.2) on the way.
            const std::int64_t end = std::min (segmentCount, cursor + segmentChunk);
            for (std::int64_t i = cursor; i < end; ++i)
            {
                smoothSegment (i);
                if (smoothedSegments[i].known != 0 && smoothedSegments[i].confidence >= 0.2)
                    steady[steadyCount++] = smoothedSegments[i].bpm;
            }
            cursor = end;
            if (cursor >= segmentCount)
            {
                // Heap building starts at the last value that has a child and goes back to the
                // first: for 7 values the cursor starts at 3 and positions 2, 1 and 0 are sifted.
                cursor = steadyCount / 2;
                summaryStage = TempoSummaryStage::buildingHeap;
            }
            return false;
        }

        case TempoSummaryStage::buildingHeap:
            // Heap sort, ascending: build the heap...
            for (std::int64_t k = 0; k < siftChunk && cursor > 0; ++k)
                siftDown (steady, --cursor, steadyCount);
            if (cursor == 0)
            {
                heapLength = steadyCount;
                summaryStage = TempoSummaryStage::sortingSteady;
            }
            return false;

        case TempoSummaryStage::sortingSteady:
            // ...then take the largest to the end, one at a time.
            for (std::int64_t k = 0; k < siftChunk && heapLength > 1; ++k)
            {
                // The heap shrinks before the swap, so the largest value lands just behind it and
                // stays there, leaving the array in ascending order.
                --heapLength;
                std::swap (steady[0], steady[heapLength]);
                siftDown (steady, 0, heapLength);
            }
            if (heapLength > 1)
                return false;
            beatOffsetSeconds = 0.0;
            beatPeriodFrames = 0;
            if (! portable::isNaN (whole.lag))
            {
                // The beat phases are summed into the autocorrelation array, which is free now.
                const double rounded = ieeeMax (1.0, roundHalfUp (whole.lag));
                // The phases are stored in the autocorrelation array, so the period may not exceed
                // its capacity.
                beatPeriodFrames = static_cast<std::int64_t> (std::min ({ rounded, static_cast<double> (n) + 1.0,
                                                                          static_cast<double> (lagCapacity) }));
                std::fill (autocorrelation.get(), autocorrelation.get() + beatPeriodFrames, 0.0);
            }
            cursor = 0;
            // A period of 0 skips the phase sums, where it would be the divisor of a remainder.
            summaryStage = beatPeriodFrames > 0 ? TempoSummaryStage::beatPhases : TempoSummaryStage::summarising;
            return false;

        case TempoSummaryStage::beatPhases:
        {
            // Each phase's sum runs over its onsets in order, as if summed phase by phase.
            const std::int64_t end = std::min (n, cursor + chunk);
            for (std::int64_t i = cursor; i < end; ++i)
                autocorrelation[i % beatPeriodFrames] += onset[i];
            cursor = end;
            if (cursor < n)
                return false;
            std::int64_t bestPhase = 0;
            for (std::int64_t p = 1; p < beatPeriodFrames; ++p)
            {
                // The strict comparison lets the earliest of several equal phases win.
                if (autocorrelation[p] > autocorrelation[bestPhase])
                    bestPhase = p;
            }
            // The phase is a count of onset frames: 25 at 93.75 frames a second is an offset of
            // 0.27 seconds.
            beatOffsetSeconds = static_cast<double> (bestPhase) / frameRate;
            summaryStage = TempoSummaryStage::summarising;
            return false;
        }

        default:
            summarise();
            return true;
    }
}

void TempoAnalyzer::summarise() noexcept
{
    const double* sorted = medianScratch.get();
    const std::int64_t k = steadyCount;
    const double anchor = whole.bpm;
    // With fewer than three steady segments the whole-track tempo serves as the headline, and the
    // range stays unknown.
    double central = anchor;
    if (k >= 3)
    {
        central = sorted[k / 2];
        // Takes the nearest values without interpolation, which needs the sorted order made by the
        // earlier stages. With 20 tempos the two ends are at positions 2 and 18.
        const double p10 = sorted[std::min (k - 1, static_cast<std::int64_t> (std::floor (0.1 * static_cast<double> (k))))];
        const double p90 = sorted[std::min (k - 1, static_cast<std::int64_t> (std::floor (0.9 * static_cast<double> (k))))];
        rangeKnown = 1;
        rangeLowBpm = roundTo (p10, 10.0);
        rangeHighBpm = roundTo (p90, 10.0);
        // The spread has to be large both in proportion and in BPM. From 118 to 126 around 120 is
        // 6.7 % and 8 BPM, so the tempo varies; from 58 to 62 around 60 is also 6.7 % but only 4
        // BPM, so it does not.
        varies = ((p90 - p10) / central > 0.06 && p90 - p10 >= 5.0) ? 1 : 0;
    }

    // The headline is the median of the steady segments; its alternatives, beat period and
    // offset belong to that tempo moved into the anchor's octave.
    const double folded = foldOctave (central, true, anchor);
    headline = reading (folded, whole);
    // Replaces the folded tempo that the reading was built from with the median itself.
    headline.bpm = roundTo (central, 10.0);
    wholeTrack = reading (anchor, whole);
}

TempoReading TempoAnalyzer::reading (double x, const TempoPeakResult& r) const noexcept
{
    TempoReading t;
    t.known = 1;
    t.bpm = roundTo (x, 10.0);
    t.confidence = roundTo (r.confidence, 100.0);
    // The label is chosen from the unrounded confidence: 0.496 is shown as 0.5 but is still
    // labelled 2.
    t.label = r.confidence >= 0.5 ? 3 : r.confidence >= 0.28 ? 2 : r.confidence > 0.0 ? 1 : 0;
    // For 120 BPM the alternatives are 60 and 240. The count advances only for those within the
    // tempo range, so the kept ones fill the array from the front.
    for (const double alternative : { roundTo (x / 2.0, 1.0), roundTo (2.0 * x, 1.0) })
    {
        if (alternative >= settings.minBpm && alternative <= settings.maxBpm)
            t.alternatives[t.alternativeCount++] = alternative;
    }
    t.beatPeriodSeconds = 60.0 / x;
    t.beatOffsetSeconds = portable::isNaN (r.lag) ? 0.0 : beatOffsetSeconds;
    return t;
}
} // namespace vantrel::session
