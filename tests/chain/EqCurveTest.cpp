/*
 * Checks the EQ filter designs and the curve drawn from them. The design tests turn filter
 * sections into decibels with levelDb and hold them against analytic formulas or known end levels.
 * The eqCurve tests build on those designs: eqCurve fills an array of points from a list of bands,
 * and the levels are compared with levelDb of the sections expected. Its return value is tested
 * apart from the points, since a partly drawn curve is still filled in.
 */
#include "core/chain/EqCurve.h"
#include "core/chain/EqDesigns.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace vantrel::session;

namespace
{
constexpr double fs = 48000.0;

// The response by the platform's own maths, so the designs are checked against an independent
// evaluation as well as against the analytic prototypes.
double levelDb (const std::vector<eqcurve::Section>& sections, double hz, double rate = fs)
{
    // z holds e^(-jw), one sample of delay, so the polynomials use rising powers of z. std::norm
    // gives the squared magnitude, hence 10 and not 20 before the logarithm. Sections in series
    // multiply, so their decibels add.
    const double w = 2.0 * M_PI * hz / rate;
    double db = 0.0;
    for (const auto& s : sections)
    {
        const std::complex<double> z = std::polar (1.0, -w);
        const auto h = (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
        db += 10.0 * std::log10 (std::norm (h));
    }
    return db;
}

// Decibels to the linear amplitude the design functions take: 6 gives about 1.995 and -6 its
// reciprocal, about 0.501.
double gainOf (double db) { return std::pow (10.0, db / 20.0); }

BandSettings band (std::int32_t type, double hz, double q, double gainDb, std::int32_t slope = 12)
{
    BandSettings b;
    b.on = 1;
    b.type = type;
    b.slots[0].hz = hz;
    b.slots[0].q = q;
    b.slots[0].gainDb = gainDb;
    b.slots[0].slope = slope;
    return b;
}

// The analytic Butterworth high-pass of n poles.
double butterworthDb (double cornerHz, int poles, double hz)
{
    // The squared magnitude is r / (1 + r). At the corner r is 1 and the level -3.0103 dB; an
    // octave below, with 4 poles, r is 1/256 and the level -24.0993 dB.
    const double r = std::pow (hz / cornerHz, 2.0 * poles);
    return 10.0 * std::log10 (r / (1.0 + r));
}
} // namespace

TEST (EqDesigns, BellReadsItsGainAtItsFrequencyAndCutMirrorsBoost)
{
    const auto boost = eqcurve::designPeak (1000.0, fs, 0.7, gainOf (6.0));
    const auto cut = eqcurve::designPeak (1000.0, fs, 0.7, gainOf (-6.0));
    EXPECT_NEAR (levelDb ({ boost }, 1000.0), 6.0, 1e-9);
    EXPECT_NEAR (levelDb ({ cut }, 1000.0), -6.0, 1e-9);
    EXPECT_NEAR (levelDb ({ boost }, 0.001), 0.0, 1e-6);
    for (double hz : { 20.0, 160.0, 999.0, 3000.0, 12000.0, 23000.0 })
        EXPECT_NEAR (levelDb ({ cut }, hz), -levelDb ({ boost }, hz), 1e-12) << hz;
}

TEST (EqDesigns, HighPassMatchesTheButterworthCorner)
{
    // Each 6 dB/octave is one pole and a section holds up to two, so slope 18 gives 3 poles in 2
    // sections and slope 30 gives 5 poles in 3.
    struct Case { std::int32_t slope; int sections; double hz; double db; };
    const Case cases[] = {
        { 24, 2, 30.0, -3.0103 }, { 24, 2, 15.0, -24.0993 }, { 18, 2, 30.0, -3.0103 }, { 12, 1, 30.0, -3.0103 },
        { 6, 1, 30.0, -3.0103 }, { 96, 8, 30.0, -3.0103 }, { 30, 3, 30.0, -3.0103 },
    };
    for (const auto& c : cases)
    {
        std::array<eqcurve::Section, 16> out;
        const int n = eqcurve::designHighPass (30.0, c.slope, fs, out);
        ASSERT_EQ (n, c.sections) << c.slope;
        const std::vector<eqcurve::Section> sections (out.begin(), out.begin() + n);
        EXPECT_NEAR (levelDb (sections, c.hz), c.db, 5e-3) << c.slope;
        EXPECT_NEAR (levelDb (sections, 2.0 * c.hz), butterworthDb (30.0, c.slope / 6, 2.0 * c.hz), 0.02) << c.slope;
    }
    std::array<eqcurve::Section, 16> odd;
    ASSERT_EQ (eqcurve::designHighPass (30.0, 18, fs, odd), 2);
    EXPECT_EQ (odd[0].b2, 0.0); // the odd pole: one first-order section first
    EXPECT_EQ (odd[0].a2, 0.0);
    EXPECT_NE (odd[1].a2, 0.0);
}

TEST (EqDesigns, HighPassLossReadsTheCascade)
{
    // The loss is the level with its sign turned. A slope of zero or below loses exactly nothing,
    // while 600 would need 100 poles, or 50 sections, and reads NaN.
    EXPECT_NEAR (highPassLossAt (30.0, 24, fs, 30.0), 3.0103, 5e-3);
    EXPECT_NEAR (highPassLossAt (30.0, 24, fs, 15.0), 24.0993, 5e-3);
    EXPECT_EQ (highPassLossAt (30.0, 0, fs, 15.0), 0.0);
    EXPECT_EQ (highPassLossAt (30.0, -12, fs, 15.0), 0.0);
    EXPECT_TRUE (std::isnan (highPassLossAt (30.0, 600, fs, 15.0))); // beyond the section capacity
    // The corner is clamped to 10 Hz .. 0.49 fs.
    EXPECT_EQ (highPassLossAt (2.0, 24, fs, 15.0), highPassLossAt (10.0, 24, fs, 15.0));
    EXPECT_EQ (highPassLossAt (40000.0, 24, fs, 15.0), highPassLossAt (0.49 * fs, 24, fs, 15.0));
}

TEST (EqDesigns, HighPassCornerForANoteLoss)
{
    // Solves 10 log10(1 + (corner / note)^8) = 1 dB for a 4-pole corner: (10^0.1 - 1)^(1/8) is
    // about 0.845, and times 41.2 that is about 34.8 Hz.
    const double analytic = 41.2 * std::pow (std::pow (10.0, 0.1) - 1.0, 1.0 / 8.0);
    EXPECT_NEAR (analytic, 34.8, 0.01);
    const double corner = highPassCornerFor (41.2, 1.0, 24, fs);
    EXPECT_NEAR (corner, analytic, 0.1);
    // Loss grows with the corner, so the answer is pinned from both sides: it must stay under 1
    // dB, and a corner a hair higher must already reach it.
    EXPECT_LT (highPassLossAt (corner, 24, fs, 41.2), 1.0);
    EXPECT_GE (highPassLossAt (std::nextafter (corner, 100.0) + 1e-9, 24, fs, 41.2), 1.0 - 1e-9);

    // A 10 Hz corner already takes 3 dB at 10 Hz.
    EXPECT_EQ (highPassCornerFor (10.0, 1.0, 24, fs), 10.0);
    // The limit cannot be met here: with 16 poles a 10 Hz corner takes about 31 dB at 8 Hz. The
    // lowest corner comes back all the same, so the result alone does not prove that the loss was
    // kept.
    EXPECT_EQ (highPassCornerFor (8.0, 0.5, 96, fs), 10.0);
    // Bad numbers give a corner, never a crash.
    EXPECT_EQ (highPassCornerFor (std::numeric_limits<double>::quiet_NaN(), 1.0, 24, fs), 10.0);
    EXPECT_EQ (highPassCornerFor (41.2, std::numeric_limits<double>::quiet_NaN(), 24, fs), 10.0);
}

TEST (EqDesigns, ShelvesHaveTheirCornerPowerAndEnds)
{
    const double G = gainOf (3.0);
    const auto low = eqcurve::designShelf (80.0, fs, G, 0.6, false);
    EXPECT_NEAR (levelDb ({ low }, 80.0), 1.68, 5e-3);
    // The corner level in closed form, 0.36 being 0.6 squared: G is about 1.4125, so 0.36 * 0.1702
    // + 1.4125 = 1.4738, or 1.68 dB.
    EXPECT_NEAR (levelDb ({ low }, 80.0), 10.0 * std::log10 (0.36 * (G - 1.0) * (G - 1.0) + G), 1e-9);
    EXPECT_NEAR (levelDb ({ low }, 1.0), 3.0, 1e-3);
    EXPECT_NEAR (levelDb ({ low }, 20000.0), 0.0, 1e-3);

    // A cut has to mirror the boost, hence -1.68. Putting 1/G into the formula above would give
    // about -1.32 instead.
    const auto highCut = eqcurve::designShelf (8000.0, fs, 1.0 / G, 0.6, true);
    EXPECT_NEAR (levelDb ({ highCut }, 8000.0), -1.68, 5e-3);
    EXPECT_NEAR (levelDb ({ highCut }, 10.0), 0.0, 1e-5);

    // Close to Nyquist the matched shelf strays from the analog one: the two-point match serves.
    for (double hz : { 19000.0, 20000.0 })
    {
        const auto nearTop = eqcurve::designShelf (hz, fs, G, 0.6, true);
        const auto fallback = eqcurve::secondOrderHighShelf (hz, fs, G);
        EXPECT_EQ (nearTop.b0, fallback.b0) << hz;
        EXPECT_EQ (nearTop.b2, fallback.b2) << hz;
        EXPECT_EQ (nearTop.a1, fallback.a1) << hz;
    }
    // Lower down the matched design stands.
    EXPECT_NE (eqcurve::designShelf (8000.0, fs, G, 0.6, true).b0, eqcurve::secondOrderHighShelf (8000.0, fs, G).b0);
}

TEST (EqDesigns, TiltTurnsAboutItsFrequency)
{
    for (bool firstOrder : { true, false })
    {
        // Far below the centre the low shelf alone gives -3 dB, far above it the high shelf gives
        // +3, and at the centre the two cancel.
        const auto down = firstOrder ? eqcurve::firstOrderLowShelf (1000.0, fs, gainOf (-3.0))
                                     : eqcurve::secondOrderLowShelf (1000.0, fs, gainOf (-3.0));
        const auto up = firstOrder ? eqcurve::firstOrderHighShelf (1000.0, fs, gainOf (3.0))
                                   : eqcurve::secondOrderHighShelf (1000.0, fs, gainOf (3.0));
        EXPECT_NEAR (levelDb ({ down, up }, 1.0), -3.0, 0.01) << firstOrder;
        EXPECT_NEAR (levelDb ({ down, up }, 1000.0), 0.0, 1e-3) << firstOrder;
        EXPECT_NEAR (levelDb ({ down, up }, 23900.0), 3.0, 0.02) << firstOrder;
    }
}

TEST (EqDesigns, QuadraticRatioRange)
{
    // (x² + 1) / 1 over [-1, 2]: 1 at the stationary point 0, 5 at the end.
    auto r = eqcurve::quadraticRatioRange (1, 0, 1, 0, 0, 1, -1, 2);
    EXPECT_EQ (r.lo, 1.0);
    EXPECT_EQ (r.hi, 5.0);
    // An infinite end takes a / d.
    r = eqcurve::quadraticRatioRange (2, 0, 0, 1, 0, 1, 0, std::numeric_limits<double>::infinity());
    EXPECT_EQ (r.lo, 0.0);
    EXPECT_EQ (r.hi, 2.0);
    // A reversed interval has nothing to sample, so lo ends above hi. A NaN end must leave lo at
    // the same value.
    r = eqcurve::quadraticRatioRange (1, 0, 1, 0, 0, 1, 2, 1);
    EXPECT_EQ (r.lo, 1e300);
    EXPECT_EQ (r.hi, -1e300);
    r = eqcurve::quadraticRatioRange (1, 0, 1, 0, 0, 1, std::numeric_limits<double>::quiet_NaN(), 1);
    EXPECT_EQ (r.lo, 1e300);
}

TEST (EqCurve, PointsSpanTwentyHertzToTheTop)
{
    // The top is the lower of 20 kHz and 0.49 of the rate: 0.49 * 8000 = 3920.
    struct Case { double rate; double top; };
    for (const auto& c : { Case { 48000.0, 20000.0 }, Case { 8000.0, 3920.0 }, Case { 192000.0, 20000.0 } })
    {
        std::array<CurvePoint, 128> points;
        EXPECT_TRUE (eqCurve ({}, c.rate, points));
        EXPECT_EQ (points[0].hz, 20.0);
        EXPECT_NEAR (points[127].hz, c.top, c.top * 1e-12);
        // 128 points make 127 equal steps on a log scale, so neighbours keep one ratio, about
        // 1.056 for a 20 kHz top.
        EXPECT_NEAR (points[64].hz / points[63].hz, std::pow (c.top / 20.0, 1.0 / 127.0), 1e-12);
        for (const auto& p : points)
            EXPECT_EQ (p.db, 0.0);
    }
    std::array<CurvePoint, 1> one;
    EXPECT_TRUE (eqCurve ({}, fs, one));
    EXPECT_EQ (one[0].hz, 20.0);
}

TEST (EqCurve, ReadsTheBandsDesigns)
{
    const std::array bands = { band (bandType::bell, 1000.0, 0.7, 6.0), band (bandType::tilt, 1000.0, 1.0, 3.0, 6) };
    std::array<CurvePoint, 128> points;
    ASSERT_TRUE (eqCurve (bands, fs, points));
    const auto bell = eqcurve::designPeak (1000.0, fs, 0.7, gainOf (6.0));
    const auto down = eqcurve::firstOrderLowShelf (1000.0, fs, gainOf (-3.0));
    const auto up = eqcurve::firstOrderHighShelf (1000.0, fs, gainOf (3.0));
    for (const auto& p : points)
        EXPECT_NEAR (p.db, levelDb ({ bell, down, up }, p.hz), 1e-9) << p.hz;
}

TEST (EqCurve, OffBandsAndLaterTypesAreLeftOut)
{
    auto off = band (bandType::bell, 1000.0, 0.7, 6.0);
    off.on = 0;
    // Types 9 and -1 are skipped without making the curve incomplete, unlike the shapes in the
    // next test, which return false.
    const std::array bands = { off, band (9, 1000.0, 0.7, 6.0), band (-1, 1000.0, 0.7, 6.0) };
    std::array<CurvePoint, 16> points;
    EXPECT_TRUE (eqCurve (bands, fs, points));
    for (const auto& p : points)
        EXPECT_EQ (p.db, 0.0);
}

TEST (EqCurve, AnIncompleteCurveSaysSo)
{
    std::array<CurvePoint, 16> points;
    // Shapes only the engine's state-variable path runs have no curve design.
    for (std::int32_t type : { bandType::lowPass, bandType::bandPass, bandType::notch, bandType::allPass })
    {
        const std::array bands = { band (bandType::bell, 1000.0, 0.7, 6.0), band (type, 1000.0, 0.7, 6.0) };
        EXPECT_FALSE (eqCurve (bands, fs, points)) << type;
        // False does not void the points: they still hold the bell, so a caller needs the return
        // value to learn that a band is absent.
        EXPECT_NEAR (points[10].db, levelDb ({ eqcurve::designPeak (1000.0, fs, 0.7, gainOf (6.0)) }, points[10].hz), 1e-9);
    }
    // Two 96 dB/octave high-passes fill the 16 sections; one more band does not fit.
    const std::array full = { band (bandType::highPass, 30.0, 1.0, 0.0, 96), band (bandType::highPass, 40.0, 1.0, 0.0, 96) };
    EXPECT_TRUE (eqCurve (full, fs, points));
    const std::array over = { full[0], full[1], band (bandType::bell, 1000.0, 0.7, 6.0) };
    EXPECT_FALSE (eqCurve (over, fs, points));
    EXPECT_FALSE (eqCurve (std::array { band (bandType::highPass, 30.0, 1.0, 0.0, 600) }, fs, points));

    // At a rate of 40 Hz the top would be 19.6 Hz, below the 20 Hz start, so there is no span to
    // draw. The NaN keeps a failed curve from passing for a flat 0 dB line.
    for (double rate : { 0.0, -48000.0, 40.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        EXPECT_FALSE (eqCurve (full, rate, points)) << rate;
        EXPECT_TRUE (std::isnan (points[0].hz));
    }
}

TEST (EqCurve, SlotValuesAreDrawnAsTheBandRuns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Both settings of a pair must draw the same curve. Finite values are clamped: frequency to 10
    // Hz .. 0.49 fs, q to 0.05 .. 40, gain to ±30 dB. NaN and infinity are replaced instead, so an
    // infinite frequency becomes 1000 Hz and not the top limit.
    struct Case { BandSettings given, drawn; };
    const Case cases[] = {
        { band (bandType::bell, nan, nan, nan), band (bandType::bell, 1000.0, 1.0, 0.0) },
        { band (bandType::bell, 2.0, 0.0, 45.0), band (bandType::bell, 10.0, 0.05, 30.0) },
        { band (bandType::lowShelf, inf, inf, -inf), band (bandType::lowShelf, 1000.0, 1.0, 0.0) },
        { band (bandType::lowShelf, 30000.0, 50.0, -31.0), band (bandType::lowShelf, 0.49 * fs, 40.0, -30.0) },
        { band (bandType::highShelf, -5.0, -1.0, 6.0), band (bandType::highShelf, 10.0, 0.05, 6.0) },
        { band (bandType::tilt, 1000.0, 1.0, 90.0, 6), band (bandType::tilt, 1000.0, 1.0, 30.0, 6) },
    };
    for (const auto& c : cases)
    {
        std::array<CurvePoint, 32> given, drawn;
        EXPECT_TRUE (eqCurve (std::array { c.given }, fs, given));
        EXPECT_TRUE (eqCurve (std::array { c.drawn }, fs, drawn));
        for (std::size_t j = 0; j < given.size(); ++j)
        {
            EXPECT_EQ (given[j].db, drawn[j].db) << c.given.type << " " << j;
            EXPECT_TRUE (std::isfinite (given[j].db)) << c.given.type << " " << j;
        }
    }
}
