/*
 * Works out how the hum, forensics and tempo analysers divide a signal into windows, bins, cells
 * and segments, and how many elements their buffers need. The geometry functions check the
 * settings, turn hertz and seconds into whole counts, and set valid only after the last check has
 * passed. The footprint functions build on them and scale most counts by the channels. Range
 * checks come before the conversions to integers, and many are written so that NaN fails them, so
 * their order and their negated form matter.
 */
#include "core/analysis/AnalysisPlanners.h"

#include "core/numeric/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel::session
{
namespace
{
/** lo <= x <= hi; false for NaN. */
bool within (double x, double lo, double hi) noexcept { return x >= lo && x <= hi; }

/** lo < x <= hi; false for NaN. */
bool above (double x, double lo, double hi) noexcept { return x > lo && x <= hi; }

bool analyserRate (double rate) noexcept { return within (rate, 8000.0, 768000.0); }

// Clamps in double before the cast, because casting a double outside the integer's range is
// undefined. A quotient that is not finite, as after a division by zero, gives hi, even when it is
// negative infinity. With bounds 2 and 100, 1.5 gives 2, 7.9 gives 7 and 250 gives 100.
std::int32_t clampQuotient (double q, std::int32_t lo, std::int32_t hi) noexcept
{
    if (! std::isfinite (q))
        return hi;
    if (q < static_cast<double> (lo))
        return lo;
    if (q > static_cast<double> (hi))
        return hi;
    return static_cast<std::int32_t> (q);
}

// Long hum spectra must resolve 50 Hz mains from its neighbours: bins no wider than 10/27 Hz.
constexpr double widestHumBinHz = 0.37037037037037035;
} // namespace

// Rounds up before clamping, so a span is fully covered: 130 over 50 gives 3 within wide enough
// bounds.
std::int32_t ceilDivClamp (double a, double b, std::int32_t lo, std::int32_t hi) noexcept
{
    return clampQuotient (std::ceil (a / b), lo, hi);
}

// Rounds down before clamping, for lower edges: 130 over 50 gives 2.
std::int32_t floorDivClamp (double a, double b, std::int32_t lo, std::int32_t hi) noexcept
{
    return clampQuotient (std::floor (a / b), lo, hi);
}

// Returns NaN when either argument is NaN, and the positive one of two zeros. std::max (8.0, NaN)
// would give 8 and hide a bad tempo setting that tempoSegments must refuse.
double ieeeMax (double a, double b) noexcept
{
    if (portable::isNaN (a) || portable::isNaN (b))
        return portable::quietNaN();
    if (a == b)
        return std::signbit (a) ? b : a;
    return a > b ? a : b;
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round gives -3.
// Testing the fraction, rather than adding 0.5 first, keeps the largest double below 0.5 from
// becoming 1.
double roundHalfUp (double x) noexcept
{
    const double f = std::floor (x);
    return x - f >= 0.5 ? f + 1.0 : f;
}

HumGeometry humGeometry (double rate, const HumSettings& s) noexcept
{
    HumGeometry g;
    if (! analyserRate (rate))
        return g;
    if (! above (s.toleranceHz, 0.0, 100000.0) || ! within (s.searchHz, s.toleranceHz, 100000.0))
        return g;
    if (! (s.floorInnerHz > 0.0) || ! (s.floorInnerHz < s.floorOuterHz && s.floorOuterHz <= 100000.0))
        return g;
    if (! above (s.harmonicToleranceBins, 0.0, 1.0e6))
        return g;
    if (! std::isfinite (s.quietDb) || ! std::isfinite (s.prominenceDb) || ! std::isfinite (s.floorPowerDb))
        return g;
    if (s.harmonics < 1 || s.harmonics > 64 || s.minStretchWindows < 1 || s.minStretchWindows > 1048576)
        return g;
    // A negative capacity would make negative counts, so it is refused with the too-large ones.
    if (s.stretchCapacity < 0 || s.stretchCapacity > 1048576 || s.extraCapacity < 0 || s.extraCapacity > 1048576)
        return g;

    std::int32_t order = s.fftOrder;
    // Order 0 picks the shortest window with fine enough bins. At 48000 Hz, order 16 gives bins of
    // about 0.732 Hz and order 17 about 0.366 Hz, so 17 is taken.
    if (order == 0)
    {
        order = 4;
        while (order <= 22 && ! (rate / std::ldexp (1.0, order) <= widestHumBinHz))
            ++order;
    }
    if (order < 4 || order > 22)
        return g;
    const std::int64_t n = std::int64_t { 1 } << order;
    const double binHz = rate / static_cast<double> (n);
    // Refuses a window too long for the rate: order 20 at 8000 Hz would give bins of about 0.0076
    // Hz.
    if (! (binHz >= 0.01))
        return g;
    // A hop of 0 means half a window. One longer than the window is refused, as it would skip
    // samples between windows.
    const std::int64_t hop = s.hop == 0 ? n / 2 : s.hop;
    if (hop < 1 || hop > n)
        return g;
    // Bin n / 2 is Nyquist; stopping one below it leaves the last bin a neighbour on either side.
    const auto last = static_cast<std::int32_t> (n / 2 - 1);
    if (last <= 2)
        return g;

    // At least two harmonics are planned for, even when one is asked for. The reach is taken from
    // 60 Hz, the higher mains frequency, so that it also covers the harmonics of 50 Hz, with room
    // for the floor around the topmost one.
    const std::int32_t h = std::max (s.harmonics, 2);
    const double reach = (s.toleranceHz + 60.0) * h + s.harmonicToleranceBins * binHz + s.floorOuterHz + binHz;
    const std::int32_t top = ceilDivClamp (reach, binHz, 2, last);
    if (top <= 4)
        return g;

    const double margin = s.searchHz + s.floorOuterHz + binHz;
    // The search spans 50 to 120 Hz, the latter being twice 60 Hz, widened by the margin on both
    // sides. The check below leaves at least four bins, both ends counted.
    const std::int32_t searchLow = floorDivClamp (50.0 - margin, binHz, 2, top);
    const std::int32_t searchHigh = ceilDivClamp (margin + 120.0, binHz, 2, top);
    if (! (searchLow + 2 < searchHigh))
        return g;

    const std::int32_t outer = std::max (2, ceilDivClamp (s.floorOuterHz, binHz, 2, last));
    const std::int32_t inner = std::max (1, ceilDivClamp (s.floorInnerHz, binHz, 1, last));
    // The floor ring must be at least four bins wide. With bins of 0.5 Hz, an inner edge of 1 Hz
    // and an outer edge of 3 Hz give 6 - 2 = 4, just enough.
    if (outer - inner <= 3)
        return g;

    g.valid = true;
    g.order = order;
    g.windowSamples = n;
    g.binHz = binHz;
    g.hop = hop;
    g.bins = n / 2 + 1;
    g.lastBin = last;
    g.harmonics = h;
    g.topBin = top;
    g.searchLow = searchLow;
    g.searchHigh = searchHigh;
    g.searchBins = searchHigh - searchLow + 1;
    g.searchHalfBins = std::max (1, ceilDivClamp (s.searchHz, binHz, 1, last));
    g.outerBins = outer;
    g.innerBins = inner;
    g.ringBins = outer - inner;
    g.peaksPerWindow = 2 * h;
    return g;
}

HumFootprint humFootprint (double rate, std::int32_t channels, const HumSettings& s) noexcept
{
    HumFootprint f;
    const HumGeometry g = humGeometry (rate, s);
    // The channel count is checked before it is cast, since a negative one would turn into a huge
    // unsigned number. At the limits, 16 channels of 2^22 samples make 2^26, far from overflowing.
    if (! g.valid || channels < 1 || channels > 16 || g.order < 4 || g.order > 22)
        return f;
    const auto c = static_cast<std::uint64_t> (channels);
    f.valid = true;
    f.geometry = g;
    f.samples = c * static_cast<std::uint64_t> (g.windowSamples);
    f.spectra = c * static_cast<std::uint64_t> (g.bins);
    f.peaks = c * 2 * static_cast<std::uint64_t> (s.harmonics);
    f.stretches = c * static_cast<std::uint64_t> (s.stretchCapacity);
    f.windowRecords = c * (static_cast<std::uint64_t> (s.stretchCapacity) + static_cast<std::uint64_t> (s.extraCapacity));
    return f;
}

ForensicsGeometry forensicsGeometry (double rate, std::int32_t channels, const ForensicsSettings& s) noexcept
{
    ForensicsGeometry g;
    if (! analyserRate (rate) || channels < 1 || channels > 16 || s.fftOrder < 8 || s.fftOrder > 22)
        return g;
    const std::int64_t n = std::int64_t { 1 } << s.fftOrder;
    const std::int64_t hop = s.hop == 0 ? n / 2 : s.hop;
    if (s.hop < 0 || hop > n)
        return g;
    if (! above (s.cellHz, 0.0, rate) || ! above (s.plateauSpanHz, 0.0, rate) || ! above (s.floorSpanHz, 0.0, rate)
        || ! above (s.maxSharpTransitionHz, 0.0, rate) || ! above (s.minEmptyHz, 0.0, rate) || ! within (s.searchFromHz, 0.0, rate))
        return g;
    if (! within (s.transitionDb, 0.0, 400.0) || ! within (s.floorMarginDb, 0.0, 400.0) || ! within (s.minDropDb, 0.0, 400.0))
        return g;
    if (! above (s.nearNyquistFraction, 0.0, 1.0) || ! above (s.emptyDb, 0.0, 400.0))
        return g;
    // A negative count of forgiven cells means nothing, so it is refused like one above 16.
    if (s.exemptCells < 0 || s.exemptCells > 16 || ! (s.robustShare >= 0.0 && s.robustShare < 0.5))
        return g;
    if (s.distinctLimit < 1 || s.distinctLimit > 4194304)
        return g;

    const std::int64_t bins = n / 2 + 1;
    const double binHz = rate / static_cast<double> (n);
    // A cell is a whole number of bins, rounded down but at least one. At 48000 Hz and order 12 a
    // bin is 11.71875 Hz, so a cellHz of 100 gives 8 bins, and the 2049 bins make 256 cells with
    // one bin left over.
    const auto binsPerCell = std::clamp (static_cast<std::int64_t> (std::trunc (s.cellHz / binHz)), std::int64_t { 1 }, bins);
    const std::int64_t cells = std::max (std::int64_t { 1 }, bins / binsPerCell);
    // The width really obtained, 93.75 Hz in that example. The spans below are counted in it, not
    // in the width asked for.
    const double cellHz = static_cast<double> (binsPerCell) * binHz;
    const auto plateauSpan = std::max (std::int64_t { 1 }, static_cast<std::int64_t> (std::trunc (s.plateauSpanHz / cellHz)));
    const auto floorSpan = std::max (std::int64_t { 1 }, static_cast<std::int64_t> (std::trunc (s.floorSpanHz / cellHz)));
    // Limits cells times the longer span, so fine cells combined with wide spans are refused even
    // when each setting is in range.
    if (cells * std::max (plateauSpan, floorSpan) > (std::int64_t { 1 } << 26))
        return g;

    // Open addressing stays short when the table is at most three quarters full.
    const std::uint64_t wanted = static_cast<std::uint64_t> (s.distinctLimit) * 4 / 3 + 1;
    // Rounds up to a power of two: a distinctLimit of 3000 wants 4001 slots and gets 4096.
    std::uint64_t table = 1;
    while (table < wanted)
        table <<= 1;

    g.valid = true;
    g.order = s.fftOrder;
    g.windowSamples = n;
    g.hop = hop;
    g.bins = bins;
    g.binHz = binHz;
    g.binsPerCell = binsPerCell;
    g.cells = cells;
    g.cellHz = cellHz;
    g.plateauSpanCells = plateauSpan;
    g.floorSpanCells = floorSpan;
    // Starts no lower than one plateau span, so a full span of cells lies below the first cell
    // searched.
    g.searchFromCell = std::max (plateauSpan, static_cast<std::int64_t> (std::ceil (s.searchFromHz / cellHz)));
    g.minEmptyBins = std::max (std::int64_t { 2 }, static_cast<std::int64_t> (std::ceil (s.minEmptyHz / binHz)));
    // Decibels become power ratios. The negated ones give factors of at most 1, the others at
    // least 1: 20 dB is 0.01 or 100.
    g.transitionFactor = portableExp10 (-s.transitionDb / 10.0);
    g.floorFactor = portableExp10 (s.floorMarginDb / 10.0);
    g.dropFactor = portableExp10 (s.minDropDb / 10.0);
    g.emptyFactor = portableExp10 (-s.emptyDb / 10.0);
    g.distinctTable = table;
    return g;
}

ForensicsFootprint forensicsFootprint (double rate, std::int32_t channels, const ForensicsSettings& s) noexcept
{
    ForensicsFootprint f;
    const ForensicsGeometry g = forensicsGeometry (rate, channels, s);
    if (! g.valid || g.order < 4 || g.order > 22)
        return f;
    const auto c = static_cast<std::uint64_t> (channels);
    f.valid = true;
    f.geometry = g;
    f.samples = c * static_cast<std::uint64_t> (g.windowSamples);
    f.spectra = c * static_cast<std::uint64_t> (g.bins);
    // Unlike the sample and spectrum counts, this one does not grow with the channels.
    f.cellValues = 4 * static_cast<std::uint64_t> (g.cells);
    f.gridEntries = c * g.distinctTable;
    f.wallRecords = c + 1;
    return f;
}

// Lengths in envelope frames, left as doubles so that NaN and oversized values reach
// tempoSegments, which must judge them before converting. At 93.75 frames a second, a window of 8
// seconds is 750 frames.
TempoSegmentLengths tempoSegmentLengths (double envelopeRate, const TempoSettings& s) noexcept
{
    return { ieeeMax (8.0, roundHalfUp (envelopeRate * s.windowSeconds)), ieeeMax (1.0, roundHalfUp (envelopeRate * s.hopSeconds)) };
}

TempoSegments tempoSegments (std::int64_t envelopeFrames, double envelopeRate, const TempoSettings& s) noexcept
{
    TempoSegments t;
    const double frames = static_cast<double> (envelopeFrames);
    const TempoSegmentLengths lengths = tempoSegmentLengths (envelopeRate, s);
    const double window = lengths.window;
    // NaN and windows longer than the envelope fail here, before anything is converted.
    if (! (window <= frames))
        return t;
    double hop = lengths.hop;
    if (portable::isNaN (hop))
        return t;
    // A hop beyond the envelope yields one segment however long it is, so the cap changes no count
    // and makes even an infinite hop convertible.
    hop = std::min (hop, frames + 1.0);

    t.valid = true;
    t.window = static_cast<std::int64_t> (window);
    t.hop = static_cast<std::int64_t> (hop);
    return t;
}

TempoFootprint tempoFootprint (double rate, std::int32_t channels, std::uint64_t frames, const TempoSettings& s) noexcept
{
    TempoFootprint f;
    if (! analyserRate (rate) || channels < 1 || channels > 16 || frames > (std::uint64_t { 1 } << 33))
        return f;
    if (! (s.minBpm >= 1.0) || ! (s.maxBpm <= 1000.0) || ! (s.minBpm <= s.maxBpm))
        return f;
    if (! (s.windowSeconds > 0.0 && std::isfinite (s.windowSeconds)) || ! (s.hopSeconds > 0.0 && std::isfinite (s.hopSeconds)))
        return f;

    // The onset envelope takes one value per 512 samples from 1024-sample windows.
    const std::int64_t envelope = frames > 1023 ? static_cast<std::int64_t> ((frames - 1024) / 512 + 1) : 0;
    const double envelopeRate = rate / 512.0;
    // One beat at the slowest tempo, in envelope frames, rounded up with one to spare: 60 BPM at
    // 48000 Hz is 93.75 frames, which gives 95.
    const auto slowestLag = static_cast<std::int64_t> (std::ceil (60.0 / s.minBpm * envelopeRate)) + 1;

    f.valid = true;
    f.envelopeFrames = envelope;
    f.envelopeRate = envelopeRate;
    f.lags = std::min (envelope, slowestLag);
    f.segmentGrid = tempoSegments (envelope, envelopeRate, s);
    // An envelope shorter than one window leaves the footprint valid but segments unset. Otherwise
    // only full windows count: 1000 frames with a window of 750 and a hop of 100 give 250 / 100 +
    // 1 = 3.
    if (f.segmentGrid.valid)
        f.segments = (envelope - f.segmentGrid.window) / f.segmentGrid.hop + 1;
    return f;
}
} // namespace vantrel::session
