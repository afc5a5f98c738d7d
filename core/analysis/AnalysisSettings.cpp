/*
 * Builds the complete settings record for one source and hashes such a record into a reuse key.
 * analysisSettings starts from the built-in values, overwrites some from the tuning document and
 * narrows capacities to the source's length, asking humGeometry for the hop that bounds the hum
 * stretches. A tuning number that does not fit an integer setting is not reported here but travels
 * on as the integer minimum. fingerprintAnalysis feeds source, build and versions first and the
 * settings after them in a fixed order, and itemFingerprint extends a finished key.
 */
#include "core/analysis/AnalysisSettings.h"

#include "core/analysis/AnalysisPlanners.h"
#include "core/numeric/Fnv1a.h"
#include "core/tuning/sections/EngineTuning.h"
#include "core/tuning/TuningTrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::session
{
namespace
{
/** A tuning number as a settings integer: truncated toward zero; NaN and numbers outside the
    32-bit range become the integer minimum, which every planner refuses. */
std::int32_t settingsInteger (double x) noexcept
{
    const double t = std::trunc (x);
    // The negated test also catches NaN, for which both comparisons are false. Truncating first
    // lets 2147483647.5 through as 2147483647, and the cast below then only sees values it can
    // represent.
    if (! (t >= -2147483648.0 && t <= 2147483647.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t> (t);
}

/** The smaller of `limit` and a count that may exceed 32 bits. */
std::int32_t narrowed (std::int32_t limit, std::uint64_t count) noexcept
{
    // A negative limit is returned unchanged, so the integer minimum from settingsInteger
    // survives; cast to unsigned it would be huge and the count would replace it. A limit of 65536
    // with a count of 101 gives 101.
    return limit >= 0 && count < static_cast<std::uint64_t> (limit) ? static_cast<std::int32_t> (count) : limit;
}

/** Frames per hop of `hopSamples` (rate × hop length), rounded half up and at least one. */
std::uint64_t hopFrames (double hopSamples) noexcept
{
    const double hop = std::floor (hopSamples + 0.5);
    // Callers divide by the result, so zero, negative and NaN hops all become 1.
    if (! (hop >= 1.0))
        return 1;
    // The literal rounds to 2^64 as a double, the first value the cast could not represent, so
    // larger hops saturate.
    return hop >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t> (hop);
}

// The key adds the version triples to the core's hash, each part widened like an integer field.
struct KeyHash : Fnv1a
{
    void version (const VersionTriple& v) noexcept
    {
        integer (v.major);
        integer (v.minor);
        integer (v.patch);
    }
};

void hashLowEnd (KeyHash& k, const LowEndSettings& s) noexcept
{
    k.number (s.crossoverHz);
    k.number (s.lowNoteHz);
    k.number (s.highNoteHz);
    k.number (s.noteTopHz);
    k.number (s.lowestNoteFromHz);
    k.number (s.referenceHz);
    k.integer (s.fftOrder);
    k.integer (s.spectrumHop);
    k.number (s.dutyThresholdDb);
    k.integer (s.skipBlocks);
    k.integer (s.blockLimit);
}

// The order of the calls is part of the key: moving a line changes the keys of all settings. A
// field added to the settings must be added here too, or two records that differ only in it would
// share a key.
void hashSettings (KeyHash& k, const AnalysisSettings& s) noexcept
{
    k.integer (s.blockFrames);
    k.integer (s.runCapacity);
    k.integer (s.stereoColumns);
    k.integer (s.spareCount);
    k.integer (s.spareMode);

    k.number (s.traces.floorDb);
    k.number (s.traces.stepMs);
    k.number (s.traces.splitHz);
    k.number (s.traces.durationSeconds);

    for (const auto& lowEnd : s.lowEnd)
        hashLowEnd (k, lowEnd);

    const auto& f = s.forensics;
    k.integer (f.fftOrder);
    k.integer (f.hop);
    k.number (f.cellHz);
    k.number (f.searchFromHz);
    k.number (f.plateauSpanHz);
    k.number (f.floorSpanHz);
    k.number (f.transitionDb);
    k.number (f.floorMarginDb);
    k.number (f.minDropDb);
    k.number (f.maxSharpTransitionHz);
    k.integer (f.exemptCells);
    k.number (f.nearNyquistFraction);
    k.number (f.emptyDb);
    k.number (f.minEmptyHz);
    k.number (f.robustShare);
    k.integer (f.distinctLimit);

    const auto& b = s.bursts;
    k.number (b.bandLowHz);
    k.number (b.bandHighHz);
    k.number (b.hopMs);
    k.number (b.baselineMs);
    k.number (b.enterDb);
    k.number (b.exitDb);
    k.integer (b.eventCapacity);

    const auto& c = s.crest;
    for (const double edge : c.bandEdgesHz)
        k.number (edge);
    k.number (c.hopMs);
    k.integer (c.blockHops);
    k.number (c.floorDb);
    k.number (c.bandShareFloorDb);

    const auto& h = s.hum;
    k.integer (h.fftOrder);
    k.integer (h.hop);
    k.number (h.quietDb);
    k.number (h.toleranceHz);
    k.number (h.searchHz);
    k.number (h.floorOuterHz);
    k.number (h.floorInnerHz);
    k.number (h.prominenceDb);
    k.number (h.floorPowerDb);
    k.number (h.harmonicToleranceBins);
    k.integer (h.minStretchWindows);
    k.integer (h.harmonics);
    k.integer (h.stretchCapacity);
    k.integer (h.extraCapacity);

    k.number (s.tempo.minBpm);
    k.number (s.tempo.maxBpm);
    k.number (s.tempo.windowSeconds);
    k.number (s.tempo.hopSeconds);
}
} // namespace

AnalysisSettings analysisSettings (const AnalysisFormat& format) noexcept
{
    AnalysisSettings s;
    const double rate = static_cast<double> (format.sampleRate);
    const double frames = static_cast<double> (format.frames);

    // The duration must never undercount the frames when the traces multiply it back by the rate.
    double duration = frames / rate;
    // The division may round down, and the next double upwards makes up for it. At a rate of 0 the
    // duration is infinite or NaN, the product is NaN, the test is false and the value stays as it
    // is.
    if (rate * duration < frames)
        duration = std::nextafter (duration, std::numeric_limits<double>::infinity());
    s.traces.durationSeconds = duration;

    const NodeRef tuning = engineTuning()->tuning;
    const NodeRef lowEnd = tuning.child ("lowEnd");
    const NodeRef run = lowEnd.child ("run");
    LowEndSettings& main = s.lowEnd[0];
    main.crossoverHz = run.child ("crossoverHz").number();
    main.lowNoteHz = run.child ("lowNoteHz").number();
    main.highNoteHz = run.child ("highNoteHz").number();
    main.noteTopHz = run.child ("noteTopHz").number();
    main.lowestNoteFromHz = lowEnd.child ("lowestNoteFromHz").number();
    const double orderUpToHz = run.child ("fftOrderUpToHz").number();
    main.fftOrder = settingsInteger (run.child ("fftOrder").number());
    main.dutyThresholdDb = run.child ("dutyThresholdDb").number();
    main.skipBlocks = settingsInteger (run.child ("skipBlocks").number());

    // Higher rates keep the spectrum's resolution in hertz: one more order per doubling of the rate.
    if (rate > 0.0 && std::isfinite (rate) && orderUpToHz > 0.0 && std::isfinite (orderUpToHz))
    {
        // Counted in 64 bits so that a tuned order near the 32-bit maximum cannot overflow while
        // it grows. With order 17 tuned for up to 48000 Hz, a rate of 48000 keeps 17, while 88200
        // and 96000 take one doubling and get 18.
        std::int64_t order = main.fftOrder;
        double reach = orderUpToHz;
        // The cap of 32 ends the loop even when the tuned frequency is tiny compared with the
        // rate.
        for (int doublings = 0; doublings < 32 && reach < rate; ++doublings)
        {
            reach *= 2.0;
            ++order;
        }
        // An order past the 32-bit range becomes the same refused minimum that settingsInteger
        // uses.
        main.fftOrder = order > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::min()
                                                                        : static_cast<std::int32_t> (order);
    }

    const std::uint64_t hop10 = hopFrames (rate * 0.01);
    // The limit is the number of whole 10 ms hops plus one for a partial hop: 48000 frames at
    // 48000 Hz have 480 frames per hop, so 101 blocks are enough.
    main.blockLimit = narrowed (65536, format.frames / hop10 + 1);

    // The product saturates instead of wrapping, since a wrapped small product would shrink the
    // run capacity below what a long source needs. The channel test keeps the division from
    // dividing by zero.
    const std::uint64_t samples = format.channels != 0 && format.frames > std::numeric_limits<std::uint64_t>::max() / format.channels
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : format.channels * format.frames;
    s.runCapacity = narrowed (65536, samples);

    // Both copies must come after the last change to main, which refers to entry 0; a field set on
    // main later would not reach them. They differ from it in the crossover alone.
    s.lowEnd[2] = main;
    s.lowEnd[2].crossoverHz = 150.0;
    s.lowEnd[1] = main;
    s.lowEnd[1].crossoverHz = lowEnd.child ("infraLowCrossoverHz").number();

    const NodeRef bursts = tuning.child ("stereoBursts");
    BurstSettings& b = s.bursts;
    b.bandLowHz = bursts.child ("bandLowHz").number();
    b.bandHighHz = bursts.child ("bandHighHz").number();
    b.hopMs = bursts.child ("hopMs").number();
    b.baselineMs = bursts.child ("baselineMs").number();
    b.enterDb = bursts.child ("enterDb").number();
    b.exitDb = bursts.child ("exitDb").number();
    // Needs b.hopMs, read above. The tuned capacity falls to the number of hops plus one when the
    // source is shorter, and a negative capacity passes through unchanged.
    b.eventCapacity = narrowed (settingsInteger (bursts.child ("eventCapacity").number()),
                                format.frames / hopFrames (rate * b.hopMs / 1000.0) + 1);

    // A channel cannot hold more distinct values than frames, so frames + 1 is out of reach for a
    // short source. The two branches meet without a gap: 65534 frames give 65535, and 65535 give
    // 65536.
    s.forensics.distinctLimit = format.frames >= 65535 ? 65536 : static_cast<std::int32_t> (format.frames + 1);

    // Planned from the built-in hum settings. A valid geometry has a hop of at least 1, so the
    // division below is defined; otherwise the built-in stretch capacity stays.
    const HumGeometry hum = humGeometry (rate, s.hum);
    if (hum.valid)
        s.hum.stretchCapacity = narrowed (256, format.frames / static_cast<std::uint64_t> (hum.hop) + 1);

    const NodeRef crest = tuning.child ("crest");
    const NodeRef edges = crest.child ("bandEdgesHz");
    // Checked before the elements are read. Edges after the third are ignored.
    if (edges.childCount() < 3)
        tuningTrap();
    for (std::uint32_t i = 0; i < 3; ++i)
        s.crest.bandEdgesHz[i] = edges.element (i).number();
    s.crest.hopMs = crest.child ("hopMs").number();
    s.crest.blockHops = settingsInteger (crest.child ("blockHops").number());
    s.crest.floorDb = crest.child ("floorDb").number();
    s.crest.bandShareFloorDb = crest.child ("bandShareFloorDb").number();
    return s;
}

// The version parameters hide the namespace constants of the same names, so the hash covers what
// the caller passes and not the constants themselves.
std::uint64_t fingerprintAnalysis (std::uint64_t sourceKey, const AnalysisSettings& settings, std::uint64_t identityWord,
                                   VersionTriple keyVersion, VersionTriple coreVersion) noexcept
{
    KeyHash k;
    k.word (sourceKey);
    k.word (identityWord);
    k.h = (k.h ^ 1) * 0x1efac7090aef4a21ull;
    k.version (keyVersion);
    k.version (coreVersion);
    hashSettings (k, settings);
    return k.h;
}

std::uint64_t itemFingerprint (std::uint64_t key, std::uint32_t value) noexcept
{
    Fnv1a k { key };
    k.bytes (value, 4);
    return k.h;
}
} // namespace vantrel::session
