/*
 * Checks the values that analysisSettings derives from a rate, a channel count and a frame count,
 * then the key that fingerprintAnalysis hashes from such settings, and last the numeric helpers
 * for division, maximum and rounding. The key tests mostly start from derived or default settings,
 * change one input at a time and compare the result with the first key. Two keys and one item hash
 * are fixed constants, so they pin the byte layout as well as the sensitivity to changes. No state
 * is shared between the tests.
 */
#include "core/analysis/AnalysisPlanners.h"
#include "core/analysis/AnalysisSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

AnalysisFormat format (std::uint32_t rate, std::uint32_t channels, std::uint64_t frames)
{
    AnalysisFormat f;
    f.sampleRate = rate;
    f.channels = channels;
    f.frames = frames;
    return f;
}

// Holds the two words, the step and both versions at zero or empty, so that the settings are the
// one thing that varies in the result.
std::uint64_t settingsKey (const AnalysisSettings& s)
{
    return fingerprintAnalysis (0, s, 0, {}, {});
}
} // namespace

TEST (AnalysisSettings, TenSecondsOfStereoAt48k)
{
    // 480000 frames at 48000 Hz are exactly 10 s, so the expected numbers below can be checked by
    // hand: ten seconds hold 1000 steps of 10 ms, and the event capacity of 1001 is one more than
    // that.
    const AnalysisSettings s = analysisSettings (format (48000, 2, 480000));
    EXPECT_EQ (s.traces.durationSeconds, 10.0);
    EXPECT_EQ (s.runCapacity, 65536);
    EXPECT_EQ (s.forensics.distinctLimit, 65536);
    EXPECT_EQ (s.bursts.eventCapacity, 1001);
    EXPECT_EQ (s.hum.stretchCapacity, 8);
    for (const auto& lowEnd : s.lowEnd)
    {
        EXPECT_EQ (lowEnd.blockLimit, 1001);
        EXPECT_EQ (lowEnd.fftOrder, 17);
        EXPECT_EQ (lowEnd.lowNoteHz, 10.0);
        EXPECT_EQ (lowEnd.highNoteHz, 500.0);
        EXPECT_EQ (lowEnd.noteTopHz, 300.0);
        EXPECT_EQ (lowEnd.lowestNoteFromHz, 30.0);
        EXPECT_EQ (lowEnd.referenceHz, 440.0);
    }
    EXPECT_EQ (s.lowEnd[0].crossoverHz, 120.0);
    EXPECT_EQ (s.lowEnd[1].crossoverHz, 30.0);
    EXPECT_EQ (s.lowEnd[2].crossoverHz, 150.0);
    EXPECT_EQ (s.crest.floorDb, -70.0);
    EXPECT_EQ (s.crest.bandShareFloorDb, -40.0);
    EXPECT_EQ (s.crest.bandEdgesHz[2], 6000.0);
    EXPECT_EQ (s.spareCount, 1200);
    EXPECT_EQ (s.spareMode, 0);
}

TEST (AnalysisSettings, OneFrameAt44100)
{
    // The shortest source that is not empty: its capacities must come out as at least 1, since a
    // capacity of 0 would leave no room for its single frame.
    const AnalysisSettings s = analysisSettings (format (44100, 1, 1));
    EXPECT_EQ (s.lowEnd[0].blockLimit, 1);
    EXPECT_EQ (s.forensics.distinctLimit, 2);
    EXPECT_EQ (s.runCapacity, 1);
    EXPECT_EQ (s.bursts.eventCapacity, 1);
    EXPECT_GE (44100.0 * s.traces.durationSeconds, 1.0);
}

TEST (AnalysisSettings, DurationNeverUndercountsTheFrames)
{
    // 15 frames at 44100 Hz and 27 at 48000 Hz come back short by one rounding when multiplied
    // out; 1 frame and 480000 frames do not.
    struct Case { std::uint32_t rate; std::uint64_t frames; bool raised; };
    for (const Case c : { Case { 44100, 15, true }, Case { 48000, 27, true }, Case { 44100, 1, false }, Case { 48000, 480000, false } })
    {
        const double d = analysisSettings (format (c.rate, 2, c.frames)).traces.durationSeconds;
        // The bare quotient is the reference. For 15 frames at 44100 Hz, multiplying it by the
        // rate gives slightly less than 15, and a reader that truncates the product would lose a
        // frame.
        const double plain = static_cast<double> (c.frames) / c.rate;
        EXPECT_GE (c.rate * d, static_cast<double> (c.frames)) << c.frames;
        // Exact equality bounds the correction from both sides: a duration that falls short moves
        // up by one representable double and no further, and one that is already sufficient stays
        // as it is.
        EXPECT_EQ (d, c.raised ? std::nextafter (plain, infinity) : plain) << c.frames;
    }
}

TEST (AnalysisSettings, LowEndOrderGrowsWithTheRate)
{
    struct Case { std::uint32_t rate; std::int32_t order; };
    // The order is 17 up to and including 48000 Hz and goes up by one per doubling beyond it, so
    // 48001 already needs 18, as 96000 does, and 192000 needs 19. The 8000 Hz case shows that low
    // rates do not go below 17.
    for (const Case c : { Case { 8000, 17 }, Case { 44100, 17 }, Case { 48000, 17 }, Case { 48001, 18 }, Case { 96000, 18 },
                          Case { 192000, 19 } })
    {
        const AnalysisSettings s = analysisSettings (format (c.rate, 2, 480000));
        for (const auto& lowEnd : s.lowEnd)
            EXPECT_EQ (lowEnd.fftOrder, c.order) << c.rate;
    }
}

TEST (AnalysisKey, MatchesTheByteLayout)
{
    // Worked out separately from the field list: FNV-1a over both words, the word step, the two
    // versions and every built-in field, integers widened to 64 bits.
    EXPECT_EQ (fingerprintAnalysis (0x1122334455667788ull, AnalysisSettings {}, 0x99, keyVersion, coreVersion),
               0x5760e3f36d496baeull);
    // The same hash with zero words and empty versions. Both constants move when a default value,
    // the order of the fields or their widths change, so a failure here means that keys computed
    // earlier no longer match.
    EXPECT_EQ (settingsKey (AnalysisSettings {}), 0xbe8ee284ab711d16ull);
}

TEST (AnalysisKey, ChangesWithEveryInput)
{
    const AnalysisSettings base = analysisSettings (format (48000, 2, 480000));
    const std::uint64_t key = fingerprintAnalysis (7, base, 9, keyVersion, coreVersion);
    // Equal input has to give an equal key first; without this the inequalities below would prove
    // nothing.
    EXPECT_EQ (fingerprintAnalysis (7, base, 9, keyVersion, coreVersion), key);

    EXPECT_NE (fingerprintAnalysis (8, base, 9, keyVersion, coreVersion), key);
    EXPECT_NE (fingerprintAnalysis (7, base, 10, keyVersion, coreVersion), key);
    // Each literal version has to differ from the constant it replaces. If keyVersion or
    // coreVersion is raised to one of these values, that line compares the key with itself and
    // fails.
    EXPECT_NE (fingerprintAnalysis (7, base, 9, { 0, 72, 1 }, coreVersion), key);
    EXPECT_NE (fingerprintAnalysis (7, base, 9, { 1, 72, 0 }, coreVersion), key);
    EXPECT_NE (fingerprintAnalysis (7, base, 9, keyVersion, { 0, 26, 0 }), key);
    EXPECT_NE (fingerprintAnalysis (7, base, 9, keyVersion, { 0, 25, -1 }), key);
    // Swapping the two words catches a hash that mixes them without regard to order.
    EXPECT_NE (fingerprintAnalysis (9, base, 7, keyVersion, coreVersion), key);

    // Lambdas without captures convert to plain function pointers, so an entry cannot use local
    // variables. Each writes a value that differs from the base, such as 1000 where ten seconds
    // give a block limit of 1001. A new settings field is covered here once it has an entry of its
    // own.
    void (*const changes[]) (AnalysisSettings&) = {
        [] (AnalysisSettings& s) { s.blockFrames = 512; },
        [] (AnalysisSettings& s) { s.runCapacity = 1; },
        [] (AnalysisSettings& s) { s.stereoColumns = 1201; },
        [] (AnalysisSettings& s) { s.spareCount = 1199; },
        [] (AnalysisSettings& s) { s.spareMode = 1; },
        [] (AnalysisSettings& s) { s.spareMode = -1; },
        [] (AnalysisSettings& s) { s.traces.durationSeconds = std::nextafter (10.0, 0.0); },
        [] (AnalysisSettings& s) { s.lowEnd[2].blockLimit = 1000; },
        [] (AnalysisSettings& s) { s.lowEnd[1].referenceHz = 432.0; },
        [] (AnalysisSettings& s) { s.forensics.robustShare = 0.1; },
        [] (AnalysisSettings& s) { s.bursts.eventCapacity = 1000; },
        [] (AnalysisSettings& s) { s.crest.bandEdgesHz[2] = 6001.0; },
        [] (AnalysisSettings& s) { s.crest.bandShareFloorDb = -41.0; },
        [] (AnalysisSettings& s) { s.hum.extraCapacity = 1; },
        [] (AnalysisSettings& s) { s.tempo.hopSeconds = 1.0; },
        [] (AnalysisSettings& s) { s.tempo.minBpm = 30.0; },
    };
    for (std::size_t i = 0; i < std::size (changes); ++i)
    {
        // A fresh copy per entry keeps the changes from adding up, so a failing index points at
        // one field.
        AnalysisSettings s = base;
        changes[i] (s);
        EXPECT_NE (fingerprintAnalysis (7, s, 9, keyVersion, coreVersion), key) << "change " << i;
    }
}

TEST (AnalysisKey, ItemFingerprintContinuesTheHash)
{
    const std::uint64_t key = fingerprintAnalysis (7, AnalysisSettings {}, 9, keyVersion, coreVersion);
    EXPECT_NE (itemFingerprint (key, 24), key);
    EXPECT_NE (itemFingerprint (key, 24), itemFingerprint (key, 16));
    // FNV-1a of the bytes 18 00 00 00 from this basis, worked out separately.
    EXPECT_EQ (itemFingerprint (0x0123456789abcdefull, 24), 0xfa97f439c3b40ce7ull);
}

TEST (AnalysisHelpers, DivideAndClamp)
{
    struct Case { double a, b; std::int32_t lo, hi, ceiled, floored; };
    // 7 / 2 is 3.5, which gives 4 and 3; -3.5 gives -3 and -4; a range of 5 to 10 lifts both to 5;
    // and 35 is cut to 10. A quotient that is not finite gives the upper limit, so finiteness has
    // to be decided before clamping: -1 / 0 would otherwise end at -3.
    const Case cases[] = {
        { 7.0, 2.0, 0, 10, 4, 3 },
        { -7.0, 2.0, -10, 10, -3, -4 },
        { 7.0, 2.0, 5, 10, 5, 5 },
        { 70.0, 2.0, 0, 10, 10, 10 },
        { 1.0, 0.0, 0, 10, 10, 10 },       // infinite
        { notANumber, 2.0, 0, 10, 10, 10 },
        { 0.0, 0.0, -3, 3, 3, 3 },          // NaN
        { -1.0, 0.0, -3, 3, 3, 3 },         // -infinity is still not finite
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (ceilDivClamp (c.a, c.b, c.lo, c.hi), c.ceiled) << c.a << " / " << c.b;
        EXPECT_EQ (floorDivClamp (c.a, c.b, c.lo, c.hi), c.floored) << c.a << " / " << c.b;
    }
}

TEST (AnalysisHelpers, IeeeMaxAndRoundHalfUp)
{
    EXPECT_EQ (ieeeMax (1.0, 2.0), 2.0);
    EXPECT_EQ (ieeeMax (2.0, 1.0), 2.0);
    // The two zeros compare equal, so the sign bit is what tells them apart. Positive zero must
    // win in either argument order.
    EXPECT_FALSE (std::signbit (ieeeMax (-0.0, 0.0)));
    EXPECT_FALSE (std::signbit (ieeeMax (0.0, -0.0)));
    // NaN passes through from either side, unlike std::fmax, which would return the 1.0.
    EXPECT_TRUE (std::isnan (ieeeMax (notANumber, 1.0)));
    EXPECT_TRUE (std::isnan (ieeeMax (1.0, notANumber)));

    struct Case { double x, rounded; };
    // Halves go towards positive infinity, so -2.5 becomes -2, where std::round would give -3.
    for (const Case c : { Case { 2.5, 3.0 }, Case { -2.5, -2.0 }, Case { 2.4999999, 2.0 }, Case { -0.5, 0.0 },
                          Case { -0.6, -1.0 }, Case { 7.0, 7.0 }, Case { infinity, infinity } })
        EXPECT_EQ (roundHalfUp (c.x), c.rounded) << c.x;
    EXPECT_TRUE (std::isnan (roundHalfUp (notANumber)));
}
