/*
 * Checks the filter design functions mainly by their frequency response: a test asks for
 * coefficients, evaluates the section or cascade magnitude at chosen points and compares it with
 * the value theory demands there. Frequencies in hertz are turned into radians per sample first,
 * and gains pass between decibels and linear factors. A second group of tests looks at structure
 * instead, comparing section counts and coefficients exactly, including how bad input is replaced.
 * The tests share only constants and pure helpers, so they can run in any order.
 */
#include "core/engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel::session;

namespace
{
constexpr double pi = 3.141592653589793;
// The limit 23520 in the range tests is 0.49 times this rate, so changing the rate means changing
// those numbers too.
constexpr double fs = 48000.0;

// Radians per sample: 12000 Hz gives pi / 2 and the Nyquist frequency, 24000 Hz, gives pi.
double omegaOf (double hz) { return 2.0 * pi * hz / fs; }

// A magnitude of zero gives minus infinity, which is why the nulls of notches are compared as
// plain magnitudes.
double dbOf (double magnitude) { return 20.0 * std::log10 (magnitude); }

// Values are stored as given, so NaN and out-of-range numbers reach designFilter unchanged. The
// slope is in decibels per octave.
FilterSlotParams slot (FilterKind kind, double hz, double q, double gainDb, int slope, bool single = false)
{
    FilterSlotParams p;
    p.kind = kind;
    p.singleSection = single ? 1 : 0;
    p.frequencyHz = hz;
    p.q = q;
    p.gainDb = gainDb;
    p.slope = slope;
    return p;
}

// The zeros must be exact: a rounding residue in b2 or a2 would make the section count as second
// order.
bool firstOrder (const BiquadSection& s) { return s.b2 == 0.0 && s.a2 == 0.0; }

// Exact comparison, with no tolerance, so both sides must come from the same arithmetic. A NaN
// coefficient makes a section differ even from itself.
bool sameSection (const BiquadSection& x, const BiquadSection& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

bool sameCascade (const SectionCascade& x, const SectionCascade& y)
{
    if (x.count != y.count)
        return false;
    // Goes through the full capacity, not just the sections in use, so leftovers in unused slots
    // make two cascades differ.
    for (int i = 0; i < SectionCascade::capacity; ++i)
        if (! sameSection (x.sections[static_cast<size_t> (i)], y.sections[static_cast<size_t> (i)]))
            return false;
    return true;
}
} // namespace

TEST (FilterDesign, BellHasItsGainAtItsFrequencyAndUnityAtDc)
{
    for (const double hz : { 40.0, 1000.0, 12000.0 })
        for (const double q : { 0.3, 0.707, 4.0 })
            for (const double db : { 6.0, -9.0, 18.0 })
            {
                SCOPED_TRACE (testing::Message() << hz << " Hz, Q " << q << ", " << db << " dB");
                // The bell takes a linear gain: 6 dB becomes about 1.995.
                const auto s = matchedBell (hz, fs, q, std::pow (10.0, db / 20.0));
                EXPECT_NEAR (dbOf (sectionMagnitude (s, omegaOf (hz))), db, 1e-9);
                // Near DC the numerator and denominator are sums of order w0^2: the coefficients'
                // own rounding limits the match there to about 1e-16 / w0^2.
                EXPECT_NEAR (sectionMagnitude (s, 0.0), 1.0, 1e-10);
            }
}

// Holds only if the cut swaps the numerator and denominator of the boost, up to scale. 7.5 dB is a
// factor of about 2.371 and its inverse about 0.422; the 201 points include both DC and Nyquist.
TEST (FilterDesign, CutBellTimesTheSameBoostIsUnityEverywhere)
{
    for (const double hz : { 700.0, 2500.0, 15000.0 })
    {
        const double g = std::pow (10.0, 7.5 / 20.0);
        const auto boost = matchedBell (hz, fs, 1.4, g);
        const auto cut = matchedBell (hz, fs, 1.4, 1.0 / g);
        for (int i = 0; i <= 200; ++i)
        {
            const double w = pi * i / 200.0;
            EXPECT_NEAR (sectionMagnitude (boost, w) * sectionMagnitude (cut, w), 1.0, 1e-12) << hz << " Hz at " << w;
        }
    }
}

// The corner level is 20 * log10 (1 / sqrt (2)) = -3.0103 dB for any order. One second-order
// section with a Q of 1 would sit near 0 dB there, so the q of 1.0 passed here must leave the
// Butterworth shape as it is.
TEST (FilterDesign, ButterworthPassesAreThreeDecibelsDownAtTheirCorner)
{
    for (const auto kind : { FilterKind::highPass, FilterKind::lowPass })
        for (const int slope : { 6, 12, 18, 24, 48 })
            for (const double hz : { 80.0, 1000.0, 8000.0 })
            {
                SCOPED_TRACE (testing::Message() << static_cast<int> (kind) << " slope " << slope << " at " << hz);
                const auto c = designFilter (slot (kind, hz, 1.0, 0.0, slope), fs);
                EXPECT_NEAR (dbOf (cascadeMagnitude (c, omegaOf (hz))), -3.0103, 0.01);
                // The tightest high-pass case is 6 dB per octave at 80 Hz: w0 is about 0.0105, so
                // the magnitude at 1e-6 is near 1e-4.
                if (kind == FilterKind::highPass)
                    EXPECT_LT (cascadeMagnitude (c, 1e-6), 1e-3);
                else
                    EXPECT_NEAR (cascadeMagnitude (c, 0.0), 1.0, 1e-9);
            }
}

TEST (FilterDesign, BandPassCascadeIsUnityAtItsFrequency)
{
    for (const int slope : { 18, 24, 48, 96 })
        for (const double hz : { 50.0, 1000.0, 9000.0 })
            for (const double q : { 0.5, 2.0, 8.0 })
            {
                const auto c = designFilter (slot (FilterKind::bandPass, hz, q, 0.0, slope), fs);
                // Order is slope / 6, rounded up to whole pairs: 18 gives order 3 and two
                // sections, the same as 24, while 96 gives order 16 and eight.
                EXPECT_EQ (c.count, std::min ((slope / 6 + 1) / 2, 8));
                EXPECT_NEAR (cascadeMagnitude (c, omegaOf (hz)), 1.0, 1e-9) << slope << " " << hz << " " << q;
                EXPECT_LT (cascadeMagnitude (c, omegaOf (hz) * 0.1), 0.5);
            }
}

// 152 Hz and 153 Hz give w0 of about 0.0199 and 0.0200, one on each side of the switch, so a
// mismatch between the two formulas would show here.
TEST (FilterDesign, MatchedBandPassIsUnityAtItsFrequencyOnBothSidesOfTheSeries)
{
    // Below w0 = 0.02 (152.8 Hz at 48 kHz) the numerator comes from the power series.
    for (const double hz : { 20.0, 70.0, 152.0, 153.0, 400.0, 6000.0 })
        for (const double q : { 0.7, 3.0 })
        {
            const auto s = matchedBandPass (hz, fs, q);
            EXPECT_NEAR (sectionMagnitude (s, omegaOf (hz)), 1.0, 1e-9) << hz << " " << q;
            // The sum of the b coefficients is the numerator at DC. It is tested directly because
            // the denominator there is also tiny at low frequencies and would magnify rounding in
            // the magnitude.
            EXPECT_NEAR (s.b0 + s.b1 + s.b2, 0.0, 1e-15);
        }
}

TEST (FilterDesign, BandStopStaysBelowItsOvershootLimitWithUnityDcGain)
{
    for (const int slope : { 18, 24, 48, 96 })
        for (const double hz : { 100.0, 1000.0, 8000.0, 16000.0, 22000.0 })
            for (const double q : { 0.4, 1.0, 5.0 })
            {
                SCOPED_TRACE (testing::Message() << slope << " " << hz << " " << q);
                const auto c = designFilter (slot (FilterKind::notch, hz, q, 0.0, slope), fs);
                // Unity is required of each section, which is stricter than a product of one.
                for (int i = 0; i < c.count; ++i)
                    EXPECT_NEAR (sectionMagnitude (c.sections[static_cast<size_t> (i)], 0.0), 1.0, 1e-10);
                // Logarithmic grid from 0.002 * pi (48 Hz) up to pi. The bound of 1.0006 allows
                // about 0.005 dB of overshoot.
                for (int i = 0; i < 48; ++i)
                    EXPECT_LE (cascadeMagnitude (c, pi * std::pow (0.002, 1.0 - i / 47.0)), 1.0006);
                EXPECT_LT (cascadeMagnitude (c, omegaOf (hz)), 1e-6);
            }
}

// The gain counts once on each side, so 6 dB runs from -6 dB to +6 dB, and a negative gain
// reverses the direction. The match is tight at DC and looser at Nyquist.
TEST (FilterDesign, TiltRunsFromMinusItsGainAtDcToItsGainAtNyquist)
{
    for (const int slope : { 6, 12 })
        for (const double db : { 6.0, -4.0 })
        {
            const auto c = designFilter (slot (FilterKind::tilt, 700.0, 1.0, db, slope), fs);
            EXPECT_EQ (c.count, 2);
            // At a slope of 12 it is enough that one of the two sections is second order.
            EXPECT_EQ (firstOrder (c.sections[0]) && firstOrder (c.sections[1]), slope == 6);
            EXPECT_NEAR (dbOf (cascadeMagnitude (c, 0.0)), -db, 1e-9) << slope;
            EXPECT_NEAR (dbOf (cascadeMagnitude (c, pi)), db, 0.03) << slope;
        }
}

TEST (FilterDesign, ShelvesHaveTheirGainAtTheirEnd)
{
    const double g = std::pow (10.0, 5.0 / 20.0);
    const auto high = matchedHighShelf (2000.0, fs, g);
    EXPECT_NEAR (sectionMagnitude (high, 0.0), 1.0, 1e-9);
    EXPECT_NEAR (dbOf (sectionMagnitude (high, pi)), 5.0, 0.05);
    const auto low = matchedLowShelf (2000.0, fs, g);
    EXPECT_NEAR (dbOf (sectionMagnitude (low, 0.0)), 5.0, 1e-9);
    EXPECT_NEAR (sectionMagnitude (low, pi), 1.0, 0.01);

    for (const bool isHigh : { false, true })
        for (const double db : { 8.0, -8.0 })
        {
            const auto s = matchedShelf (300.0, fs, std::pow (10.0, db / 20.0), 0.707, isHigh);
            // The gain belongs at Nyquist for a high shelf and at DC for a low one; the opposite
            // end stays at 0 dB.
            EXPECT_NEAR (dbOf (sectionMagnitude (s, isHigh ? pi : 0.0)), db, 0.05);
            EXPECT_NEAR (dbOf (sectionMagnitude (s, isHigh ? 0.0 : pi)), 0.0, 0.05);
        }

    // A gain within 1e-6 of unity is designed at 1.00001.
    EXPECT_TRUE (sameSection (matchedHighShelf (2000.0, fs, 1.0 + 5e-7), matchedHighShelf (2000.0, fs, 1.00001)));
    // Exact unity takes the same path, so the result is a shelf of about 0.00009 dB rather than a
    // plain pass-through.
    EXPECT_TRUE (sameSection (matchedHighShelf (2000.0, fs, 1.0), matchedHighShelf (2000.0, fs, 1.00001)));
}

TEST (FilterDesign, NotchAndAllPass)
{
    const auto n = matchedNotch (3000.0, fs, 2.0);
    EXPECT_LT (sectionMagnitude (n, omegaOf (3000.0)), 1e-12);
    EXPECT_NEAR (sectionMagnitude (n, 0.0), 1.0, 1e-12);
    const auto a = matchedAllPass (3000.0, fs, 2.0);
    for (const double w : { 0.0, 0.3, 1.5, pi })
        EXPECT_NEAR (sectionMagnitude (a, w), 1.0, 1e-12);
}

TEST (FilterDesign, CascadeStructure)
{
    struct Case
    {
        FilterSlotParams params;
        int count;
        // An odd order needs one first-order section, and it must come first; the later ones are
        // all second order.
        bool firstSectionFirstOrder;
    };
    // Slopes of 0 and -24 act like 6. A slope of 90 is order 15, one first-order section plus
    // seven second-order ones, and 120 is held to eight sections. The single-section flag gives
    // one second-order section whatever the slope, and the bell stays at one section even at 48.
    const Case cases[] {
        { slot (FilterKind::highPass, 100.0, 1.0, 0.0, 6), 1, true },
        { slot (FilterKind::highPass, 100.0, 1.0, 0.0, 0), 1, true },
        { slot (FilterKind::highPass, 100.0, 1.0, 0.0, -24), 1, true },
        { slot (FilterKind::highPass, 100.0, 1.0, 0.0, 12), 1, false },
        { slot (FilterKind::highPass, 100.0, 1.0, 0.0, 96), 8, false },
        { slot (FilterKind::highPass, 100.0, 1.0, 0.0, 90), 8, true },
        { slot (FilterKind::lowPass, 100.0, 1.0, 0.0, 90), 8, true },
        { slot (FilterKind::lowPass, 100.0, 1.0, 0.0, 120), 8, false },
        { slot (FilterKind::highPass, 100.0, 0.5, 0.0, 48, true), 1, false },
        { slot (FilterKind::bandPass, 100.0, 1.0, 0.0, 12), 1, false },
        { slot (FilterKind::notch, 100.0, 1.0, 0.0, 6), 1, false },
        { slot (FilterKind::notch, 100.0, 1.0, 0.0, 48, true), 1, false },
        { slot (FilterKind::bell, 100.0, 1.0, 3.0, 48), 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "kind " << static_cast<int> (c.params.kind) << " slope " << c.params.slope);
        const auto d = designFilter (c.params, fs);
        // Stops the test on a mismatch, since the loops below use the count as their boundary.
        ASSERT_EQ (d.count, c.count);
        EXPECT_EQ (firstOrder (d.sections[0]), c.firstSectionFirstOrder);
        for (int i = 1; i < d.count; ++i)
            EXPECT_FALSE (firstOrder (d.sections[static_cast<size_t> (i)]));
        // Slots past the count must keep their default values, which whole-cascade comparison
        // relies on.
        for (int i = d.count; i < SectionCascade::capacity; ++i)
            EXPECT_TRUE (sameSection (d.sections[static_cast<size_t> (i)], BiquadSection {}));
    }

    // Twelve dB per octave or less: the single matched section, flag or not.
    EXPECT_TRUE (sameSection (designFilter (slot (FilterKind::bandPass, 500.0, 2.0, 0.0, 12), fs).sections[0], matchedBandPass (500.0, fs, 2.0)));
    EXPECT_TRUE (sameSection (designFilter (slot (FilterKind::notch, 500.0, 2.0, 0.0, 12), fs).sections[0], matchedNotch (500.0, fs, 2.0)));
}

TEST (FilterDesign, OutOfRangeKindsAndValues)
{
    for (const int kind : { 9, -1, 1000 })
    {
        // An unknown kind yields a default cascade, even though the other parameters are valid.
        const auto d = designFilter (slot (static_cast<FilterKind> (kind), 500.0, 1.0, 6.0, 12), fs);
        EXPECT_TRUE (sameCascade (d, SectionCascade {})) << kind;
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double hz, q, db;
        // The in-range values that must give exactly the same cascade as the ones above.
        double hzAs, qAs, dbAs;
    };
    // Numbers outside the range move to the nearest limit: 10 Hz to 0.49 of the rate, Q from 0.05
    // to 40, gain within 30 dB either way. NaN has no nearest limit and becomes 1000 Hz, a Q of 1
    // or 0 dB.
    const Case cases[] {
        { 30000.0, 1.0, 3.0, 23520.0, 1.0, 3.0 },
        { 5.0, 1.0, 3.0, 10.0, 1.0, 3.0 },
        { nan, 1.0, 3.0, 1000.0, 1.0, 3.0 },
        { 800.0, nan, 3.0, 800.0, 1.0, 3.0 },
        { 800.0, 100.0, 3.0, 800.0, 40.0, 3.0 },
        { 800.0, 0.001, 3.0, 800.0, 0.05, 3.0 },
        { 800.0, 1.0, nan, 800.0, 1.0, 0.0 },
        { 800.0, 1.0, 45.0, 800.0, 1.0, 30.0 },
        { 800.0, 1.0, -45.0, 800.0, 1.0, -30.0 },
    };
    for (const auto& c : cases)
        for (const auto kind : { FilterKind::bell, FilterKind::highShelf, FilterKind::bandPass })
            EXPECT_TRUE (sameCascade (designFilter (slot (kind, c.hz, c.q, c.db, 24), fs),
                                      designFilter (slot (kind, c.hzAs, c.qAs, c.dbAs, 24), fs)))
                << c.hz << " " << c.q << " " << c.db;

    // A NaN or zero sample rate gives a default cascade; it is not replaced by a usual rate.
    EXPECT_TRUE (sameCascade (designFilter (slot (FilterKind::bell, 800.0, 1.0, 6.0, 12), nan), SectionCascade {}));
    EXPECT_TRUE (sameCascade (designFilter (slot (FilterKind::bell, 800.0, 1.0, 6.0, 12), 0.0), SectionCascade {}));
}

TEST (FilterDesign, BandFrequencyAndQLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (clampBandFrequency (48000.0, 30000.0), 23520.0);
    EXPECT_EQ (clampBandFrequency (48000.0, 5.0), 10.0);
    EXPECT_EQ (clampBandFrequency (48000.0, nan), 1000.0);
    // Unlike designFilter, this function works on with a rate of -1, and the limit comes out as it
    // does for 48000.
    EXPECT_EQ (clampBandFrequency (-1.0, 30000.0), 23520.0);
    EXPECT_EQ (clampBandFrequency (nan, 500.0), 500.0);
    // The limit is 0.49 * 10 = 4.9, below the 10 Hz minimum. Applying the minimum last would give
    // 10, above the Nyquist frequency of 5.
    EXPECT_EQ (clampBandFrequency (10.0, 5.0), 4.9);  // the upper limit wins
    EXPECT_EQ (clampBandQ (nan), 1.0);
    EXPECT_EQ (clampBandQ (0.0), 0.05);
    EXPECT_EQ (clampBandQ (99.0), 40.0);
}
