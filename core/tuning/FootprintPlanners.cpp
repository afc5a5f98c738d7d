/*
 * Works out from a rate, a channel count and settings how many values each analyser or processing
 * stage needs and how much latency it adds, without allocating a buffer. The planners that return
 * a footprint set its ok flag after all checks have passed; those that fill a caller's footprint
 * write it only on success. The chain planner calls the planners of the single stages and adds up
 * their latencies. Range tests are mostly written so that a NaN fails them.
 */
#include "core/tuning/FootprintPlanners.h"

#include "core/numeric/OversamplerPlan.h"
#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
/** lo <= x <= hi; false for NaN. */
bool within (double x, double lo, double hi) noexcept { return x >= lo && x <= hi; }

bool analyserRate (double rate) noexcept { return within (rate, 8000.0, 768000.0); }

bool servedChannels (int channels) noexcept { return channels >= 1 && channels <= 16; }

// Widens to 64 bits before sizes are multiplied. The argument must not be negative, or it would
// wrap to a huge count, so callers check their inputs first.
std::uint64_t count (long long n) noexcept { return static_cast<std::uint64_t> (n); }

// A quarter tone either side of a note: 2^(1/24) and 2^(-1/24).
constexpr double quarterToneUp = 1.029302236643492;
constexpr double quarterToneDown = 0.9715319411536057;

double noteFrequency (std::int32_t note, double referenceHz) noexcept
{
    // Note 69 is the reference itself and twelve notes make an octave, so with a reference of 440
    // Hz note 57 lies at 220 Hz.
    return portableExp2 (static_cast<double> (note - 69) / 12.0) * referenceHz;
}

/** The spectrum bins that a note's quarter-tone band covers, bins from 0 to N / 2. */
std::uint64_t noteBins (std::int32_t note, double referenceHz, double binWidth, long long half) noexcept
{
    const double f = noteFrequency (note, referenceHz);
    // Both edges go to the nearest bin, so a band narrower than one bin still counts a bin. For
    // 440 Hz and bins 10 Hz wide the edges are about 427.5 and 452.9 Hz, which gives bins 43 to
    // 45, three in all.
    const double first = std::max (std::floor ((f * quarterToneDown) / binWidth + 0.5), 0.0);
    const double last = std::min (std::floor ((f * quarterToneUp) / binWidth + 0.5), static_cast<double> (half));
    // A band that starts above the last bin has its end clamped below its start and counts as
    // empty.
    return last >= first ? count (static_cast<long long> (last) - static_cast<long long> (first) + 1) : 0;
}

/** A stage's dry delay: its latency plus two frames of history, and one block, per channel. */
Footprint::DelayPair delayPair (std::uint32_t latency, int block, int channels) noexcept
{
    const std::uint64_t C = count (std::max (1, channels));
    // The latency is widened before 2 is added, so the sum cannot wrap at 32 bits. Latency 100, a
    // block of 64 and two channels give 204 and 128.
    return { (std::uint64_t { latency } + 2) * C, count (block) * C };
}

bool on (std::uint8_t stageSwitch) noexcept { return stageSwitch != 0; }
} // namespace

AnalysisFootprint planAnalysisFootprint (double rate, int channels, const BurstSettings& settings) noexcept
{
    AnalysisFootprint f;
    if (! analyserRate (rate) || ! servedChannels (channels))
        return f;
    if (settings.eventCapacity < 0 || settings.eventCapacity > 16777216)
        return f;
    // The hop is tested first because it is then the lower limit for the baseline; this also keeps
    // the division further down away from zero.
    if (! within (settings.hopMs, 1.0, 1000.0) || ! within (settings.baselineMs, settings.hopMs, 65536000.0))
        return f;
    if (! (settings.enterDb > 0.0 && settings.enterDb <= 200.0) || ! within (settings.exitDb, 0.0, settings.enterDb))
        return f;
    // Negating the whole condition refuses a NaN edge, for which each comparison is false.
    if (! (settings.bandLowHz >= 1.0 && settings.bandLowHz < settings.bandHighHz))
        return f;
    // The band detectors hold their edges as 32-bit floats, so the band must survive that rounding.
    // An edge this far up is refused by the rate test anyway, and converting it could overflow.
    if (! (settings.bandHighHz <= 1.0e30))
        return f;
    const double low = static_cast<float> (settings.bandLowHz);
    const double high = static_cast<float> (settings.bandHighHz);
    // Edges such as 1000.00001 and 1000.00002 Hz both become 1000 as floats, and the band is
    // refused as empty. At a rate of 48000 the upper edge may reach 23520 Hz.
    if (! (low >= 1.0 && high > low && high <= 0.49 * rate))
        return f;

    const long long hopFrames = std::llrint (settings.hopMs * rate / 1000.0);
    if (hopFrames <= 0)
        return f;
    const long long baselineHops = std::llrint (settings.baselineMs / settings.hopMs);
    // The range tests on the two times do not bound their ratio: a baseline of 65536000 ms passes
    // with a hop of 1 ms, but would need far more than 65536 hops.
    if (baselineHops < 1 || baselineHops > 65536)
        return f;

    f.ok = true;
    f.hopFrames = static_cast<std::uint32_t> (hopFrames);
    f.baselineHops = static_cast<std::uint32_t> (baselineHops);
    f.baselineValues = f.sortedValues = f.baselineFlags = count (baselineHops);
    f.eventCapacity = count (settings.eventCapacity);
    f.channels = count (channels);
    return f;
}

BandMeterFootprint planBandMeterFootprint (double rate, int channels, std::int64_t frames, const CrestSettings& settings) noexcept
{
    BandMeterFootprint f;
    if (! analyserRate (rate) || ! servedChannels (channels) || frames < 0)
        return f;
    if (! within (settings.hopMs, 10.0, 10000.0) || settings.blockHops < 1 || settings.blockHops > 64)
        return f;
    // The crossovers run at up to four times the rate, so that is where the edges must fit.
    const double edgeLimit = 4.0 * rate * 0.49;
    double below = 0.0;
    for (const double edge : settings.bandEdgesHz)
    {
        // Each edge must lie strictly above the one before, and the first above 0, so equal or
        // unordered edges are refused.
        if (! std::isfinite (edge) || ! (edge > below) || ! (edge <= edgeLimit))
            return f;
        below = edge;
    }

    // The hop is a whole number of 10 ms units, each rounded to whole frames first. At a rate of
    // 11025 a unit is 110 frames, so 100 ms gives 1100 frames, not the 1102 that direct rounding
    // would give.
    const long long hopFrames = std::max (1LL, std::llrint (settings.hopMs / 10.0)) * std::max (1LL, std::llrint (rate * 0.01));
    if (hopFrames < 1 || hopFrames > 2147483647LL)
        return f;
    const std::int64_t wholeHops = frames / hopFrames;
    if (wholeHops >= 268435456)
        return f;

    // One hop more than the whole ones leaves room for an unfinished last hop: 50000 frames with
    // hops of 4800 fill 10 and start an eleventh. With no frames at all there is still one.
    const std::uint64_t hops = count (wholeHops) + 1;
    f.ok = true;
    f.hopFrames = static_cast<std::uint32_t> (hopFrames);
    f.hops = hops;
    f.bandValues = 10 * hops;
    f.hopFlags = hops;
    f.channelScratch = 4096 * count (channels);
    f.channels = count (channels);
    return f;
}

bool planLookaheadFootprint (double rate, int block, int channels, double lookaheadMs, LookaheadFootprint& footprint) noexcept
{
    if (! (rate > 0.0 && rate <= 3000000.0) || block < 1 || ! servedChannels (channels) || ! within (lookaheadMs, 0.0, 250.0))
        return false;
    footprint.channels = count (channels);
    // Rounded up so that the delay is never shorter than asked: 1 ms at 44100 is 44.1 frames and
    // takes 45. The limits above keep the result at 750000 or less, well within 32 bits.
    footprint.lookaheadFrames = static_cast<std::uint32_t> (std::ceil (rate * (lookaheadMs * 0.001)));
    return true;
}

NoteFootprint planNoteFootprint (double rate, int channels, const LowEndSettings& settings) noexcept
{
    NoteFootprint f;
    if (! analyserRate (rate) || ! servedChannels (channels))
        return f;
    // Negative counts read as unsigned are huge, so they are refused with the too-large ones.
    if (static_cast<std::uint32_t> (settings.blockLimit) > 16777216u || static_cast<std::uint32_t> (settings.skipBlocks) > 16777216u)
        return f;
    // These three settings are checked but do not enter any size below; the negated tests refuse
    // NaN as well as negative values.
    if (! within (settings.dutyThresholdDb, 0.0, 200.0) || ! (settings.noteTopHz >= 0.0) || ! (settings.lowestNoteFromHz >= 0.0))
        return f;
    if (! within (settings.crossoverHz, 1.0, 0.49 * rate) || ! (settings.referenceHz >= 1.0 && settings.referenceHz < rate))
        return f;
    // The highest note's quarter-tone band must end below the Nyquist frequency.
    if (! (settings.lowNoteHz >= 1.0 && settings.lowNoteHz < settings.highNoteHz && settings.highNoteHz * quarterToneUp < rate / 2.0))
        return f;
    if (settings.fftOrder < 4 || settings.fftOrder > 22)
        return f;

    const long long n = 1LL << settings.fftOrder;
    // A hop of 0 selects half the transform length. A negative hop is raised to 0 and then refused
    // by the next test.
    const long long hop = settings.spectrumHop == 0 ? n / 2 : std::max (0, settings.spectrumHop);
    if (hop < 1 || hop > n)
        return f;

    std::int32_t lowest = 0, highest = 0;
    // A range with a single note is refused too; at least two notes must lie between the limits.
    if (! noteRangeFromHz (settings.lowNoteHz, settings.highNoteHz, settings.referenceHz, lowest, highest) || highest - lowest + 1 < 2)
        return f;

    const double tenMs = rate * 0.01;
    if (! within (tenMs, 1.0, 1.0e15))
        return f;
    const long tenMsFrames = std::lround (tenMs);
    if (tenMsFrames < 1)
        return f;

    const double binWidth = rate / static_cast<double> (n);
    std::uint64_t totalBins = 0;
    // Bins are counted once for each note whose band reaches them. Neighbouring bands may share a
    // bin at low notes, so the sum is the room for weights per note, not a number of distinct
    // bins.
    for (std::int32_t note = lowest; note <= highest; ++note)
        totalBins += noteBins (note, settings.referenceHz, binWidth, n / 2);

    const std::uint64_t notes = count (highest - lowest + 1);
    const std::uint64_t N = count (n);
    f.ok = true;
    f.ready = true;
    // The channel count was checked above, but none of these sizes grows with it; they follow from
    // the transform length, the number of notes and the rate.
    f.spectrumSamples = 2 * N;
    f.spectrumHoles = 2 * N;
    f.windowValues = N;
    f.workValues = N;
    f.spectrumPowers = N + 2;
    f.blockRows = static_cast<std::uint32_t> (settings.blockLimit);
    f.bands = notes;
    f.bandWeights = totalBins;
    f.bandWeightCounts = notes;
    f.bandSums = 3 * notes;
    f.latestPowers = 2 * notes;
    f.dutyCounts = notes;
    f.dutyLevelSums = notes;
    f.medianScratch = notes;
    f.tenMsFrames = count (tenMsFrames);
    f.noteCount = static_cast<std::uint32_t> (notes);
    return f;
}

bool noteRangeFromHz (double lowNoteHz, double highNoteHz, double referenceHz, std::int32_t& lowestNote, std::int32_t& highestNote) noexcept
{
    // The inverse of noteFrequency, giving a fractional note number. With a reference of 440 Hz,
    // 30 to 60 Hz gives about 22.5 and 34.5, which become notes 23 to 34.
    const double a = 12.0 * portableLog2 (lowNoteHz / referenceHz) + 69.0;
    const double b = 12.0 * portableLog2 (highNoteHz / referenceHz) + 69.0;
    // Must come before the casts below, because converting a NaN or an out-of-range double to an
    // integer is undefined.
    if (! std::isfinite (a) || ! std::isfinite (b) || ! (a > -2000.0) || ! (b < 2000.0))
        return false;

    // a lies in (-2000, 12358] and b in [-12820, 2000), so both ends fit 32 bits.
    auto lowest = static_cast<std::int32_t> (std::ceil (a));
    auto highest = static_cast<std::int32_t> (std::floor (b));
    // The logarithm may round a band edge onto the wrong side of a note; the note's own frequency decides.
    if (lowest <= highest && lowNoteHz > noteFrequency (lowest, referenceHz))
        ++lowest;
    if (lowest <= highest && noteFrequency (highest, referenceHz) > highNoteHz)
        --highest;
    // Both outputs are written even when no note fits the range, with the highest below the lowest
    // and a false result. The earlier return leaves them untouched.
    lowestNote = lowest;
    highestNote = highest;
    return highest >= lowest;
}

SpectrumFootprint planSpectrumFootprint (double rate, int channels, const SpectrumSettings& settings) noexcept
{
    SpectrumFootprint f;
    // The rate just has to be positive and finite here, since no size below depends on it.
    if (! (rate > 0.0 && std::isfinite (rate)) || ! servedChannels (channels) || settings.order < 4 || settings.order > 22)
        return f;
    const long long n = 1LL << settings.order;
    const long long hop = settings.configuredHop == 0 ? n / 2 : std::max (0, settings.configuredHop);
    if (hop < 1 || hop > n)
        return f;

    const std::uint64_t N = count (n);
    const std::uint64_t C = count (channels);
    f.ok = true;
    f.samples = C * N;
    f.holes = C * N;
    f.windowValues = N;
    f.workValues = N;
    // Bins 0 to N / 2 for each channel: order 10 with two channels gives 513 * 2 = 1026.
    f.spectrumValues = (N / 2 + 1) * C;
    return f;
}

int oversamplerLatency (bool useCascade, double rate, int factor, int tapsPerPhase) noexcept
{
    // Also applies to the cascade, whose plan does not take the tap count. A result of 0 can mean
    // no latency or unsupported arguments, so validity has to be tested elsewhere.
    if (tapsPerPhase < 4 || tapsPerPhase > 1024)
        return 0;
    if (useCascade)
    {
        OversamplerPlan plan;
        return planOversampler (rate, factor, plan) ? plan.latencyFrames : 0;
    }
    // One frame less than the taps per phase: 32 taps give 31 frames, whatever the factor.
    return factor >= 2 && factor <= 64 ? tapsPerPhase - 1 : 0;
}

bool planOversamplerFootprint (double rate, int block, int channels, int factor, int tapsPerPhase, StageFootprint& footprint, bool useCascade) noexcept
{
    if (! (rate > 0.0 && std::isfinite (rate)) || block < 1 || ! servedChannels (channels))
        return false;
    // Factors of 1 or less mean no oversampling: the oversampler is not planned and the remaining
    // sizes are those of factor 1.
    const int F = std::max (1, factor);
    StageFootprint s;
    if (F > 1)
    {
        if (! limiterFootprint (useCascade, rate, F, channels, tapsPerPhase, s.oversampler))
            return false;
        s.latencyFrames = static_cast<std::uint32_t> (oversamplerLatency (useCascade, rate, F, tapsPerPhase));
    }
    const std::uint64_t C = count (channels);
    // The factor multiplies just this buffer: factor 4, a block of 512 and two channels give 4096
    // values here and 1024 at the base rate.
    s.oversampledSamples = count (F) * C * count (block);
    s.baseSamples = C * count (block);
    s.oversampledPointers = C;
    s.basePointers = C;
    s.filterStates = 2 * C;
    s.delayLines = C;
    footprint = s;
    return true;
}

bool planFirFootprint (double rate, int block, int channels, int factor, int tapsPerPhase, FirFootprint& footprint) noexcept
{
    // Up to 16 channels, as every stage serves: the oversampler's counts stop growing there, and
    // the block buffer of more channels could overflow.
    if (factor <= 1 || block <= 0 || ! servedChannels (channels))
        return false;
    FirFootprint f;
    if (! limiterFootprint (false, rate, factor, channels, tapsPerPhase, f.oversampler))
        return false;
    // Uses the same limits as oversamplerLatency without the cascade, so both report the same
    // latency. Outside them the plan can still succeed, with two history values per channel and no
    // latency; with 32 taps it is 33 values and 31 frames.
    const bool filtered = tapsPerPhase >= 4 && tapsPerPhase <= 1024 && factor <= 64;
    const std::uint64_t C = count (channels);
    f.oversampledSamples = count (block) * C * count (factor);
    f.history = (filtered ? count (std::max (2, tapsPerPhase + 1)) : 2) * C;
    f.blockBuffer = count (block) * C;
    f.latencyFrames = filtered ? static_cast<std::uint32_t> (tapsPerPhase - 1) : 0;
    footprint = f;
    return true;
}

bool planChainFootprint (double rate, int channels, const ChainPlanRequest& request, Footprint& footprint) noexcept
{
    if (! (rate >= 8000.0 && rate <= 3000000.0) || ! servedChannels (channels))
        return false;
    const int block = request.block;
    if (block < 8 || block > 8192 || request.oversampleFactor < 2 || request.tapsPerPhase < 4)
        return false;
    // Refuses NaN, infinite and negative look-aheads even for a stage that is switched off.
    if (! (std::isfinite (request.glueLookaheadMs) && request.glueLookaheadMs >= 0.0)
        || ! (std::isfinite (request.limiterLookaheadMs) && request.limiterLookaheadMs >= 0.0))
        return false;
    if (! (request.keyHighPassHz >= 0.0 && request.keyHighPassHz < rate * 0.5))
        return false;
    // Both stages need exactly a left and a right channel, so mono is refused as well as more than
    // two.
    if ((on (request.monoBass) || on (request.stereoStage)) && channels != 2)
        return false;

    // The plan grows in a local value, so a stage that fails halfway leaves the caller's footprint
    // as it was.
    Footprint f;
    const std::uint64_t samples = count (block) * count (channels);
    f.blockSamples = samples;
    f.bandsOn = on (request.bands);
    f.glueOn = on (request.glue);
    f.oversampledOn = on (request.oversampled);
    f.limiterOn = on (request.limiter);
    f.firOn = on (request.fir);

    if (f.bandsOn)
    {
        // The equaliser's band range, from 10 Hz up to 0.49 of the rate, must not be empty.
        if (! (rate * 0.49 >= 10.0))
            return false;
        f.equaliserBands = 24;
        f.equaliserSamples = samples;
    }

    if (f.glueOn)
    {
        // The delay is sized for at least 1 ms, also when the look-ahead is shorter.
        if (! planLookaheadFootprint (rate, block, channels, std::max (1.0, request.glueLookaheadMs), f.glue))
            return false;
        // Converted after the look-ahead planner has refused anything above 250 ms, so the count
        // fits 32 bits. At 48000 a look-ahead of 0.5 ms delays 24 frames, while the buffer above
        // is sized for 48.
        const long frames = std::lround (request.glueLookaheadMs * 0.001 * rate);
        // The two frame counts are rounded in different ways, so the smaller one is taken and the
        // delay never exceeds the planned buffer.
        f.glueLookaheadFrames = std::min (static_cast<std::uint32_t> (frames), f.glue.lookaheadFrames);
        f.glueDelay = delayPair (f.glueLookaheadFrames, block, channels);
    }

    if (f.oversampledOn)
    {
        if (! planOversamplerFootprint (rate, block, channels, request.oversampleFactor, request.tapsPerPhase, f.oversampled, false))
            return false;
        f.oversampledLatency = f.oversampled.latencyFrames;
        // The dry delay must match the latency of this stage, so it is sized after the stage has
        // been planned.
        f.oversampledDelay = delayPair (f.oversampledLatency, block, channels);
    }

    if (f.limiterOn)
    {
        const LimiterLayout layout { request.limiterLookaheadMs, request.oversampleFactor, request.tapsPerPhase, 0 };
        if (! limiterFootprintForChain (rate, block, channels, layout, f.limiter))
            return false;
        // Twenty milliseconds in frames, rounded up: 882 at a rate of 44100.
        const int window20ms = static_cast<int> (std::ceil (rate * 0.02));
        const int latency = lookaheadFrames (rate, request.limiterLookaheadMs, window20ms)
                            + oversamplerLatency (false, rate, std::max (2, request.oversampleFactor), request.tapsPerPhase);
        f.limiterLatency = static_cast<std::uint32_t> (latency);
        f.limiterDelay = delayPair (f.limiterLatency, block, channels);
    }

    // A cutoff of 0 means that the filter is off and needs no buffer.
    if (request.keyHighPassHz > 0.0)
        f.keyHighPassSamples = samples;

    if (f.firOn)
    {
        if (! planFirFootprint (rate, block, channels, request.oversampleFactor, request.tapsPerPhase, f.fir))
            return false;
        f.firLatency = f.fir.latencyFrames;
    }

    // Latencies in series add up, and one whole block comes on top. A block of 512 and a FIR with
    // 32 taps bring 512 + 31 = 543 frames before the other stages.
    f.totalLatency = f.firLatency + static_cast<std::uint32_t> (block) + f.limiterLatency + f.oversampledLatency + f.glueLookaheadFrames;
    // Follows the limiter alone: it is 1 when the limiter is off, even if another oversampled
    // stage runs.
    f.oversamplingFactor = f.limiterOn ? static_cast<std::uint32_t> (std::max (2, request.oversampleFactor)) : 1;
    footprint = f;
    return true;
}
} // namespace vantrel::session
