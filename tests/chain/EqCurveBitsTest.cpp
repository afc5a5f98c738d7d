// Built twice: into the chain tests at the release optimisation level, and with the curve's
// sources and the core's numerics recompiled at -O0. Both must give the stored hash, so that a
// compiler or flag change that moves a single bit of a curve or its warning fails.
#include "core/chain/EqCurve.h"
#include "core/chain/EqDesigns.h"
#include "core/chain/EqWarning.h"
#include "core/numeric/Fnv1a.h"

#include <gtest/gtest.h>

#include <array>

using namespace vantrel::session;

namespace
{
BandSettings band (std::int32_t type, double hz, double q, double gainDb, std::int32_t slope = 12)
{
    BandSettings b;
    b.on = 1;
    b.type = type;
    b.slots[0] = { 1, hz, q, gainDb, slope, 0 };
    return b;
}

/** Lists that reach every design: bells up and down, both shelves and their fallback, every
    high-pass parity, both tilts. */
std::array<BandList, 4> lists()
{
    std::array<BandList, 4> all;
    for (auto& l : all)
        initBandStageSettings (l);
    all[0][0] = band (bandType::highPass, 34.8, 1.0, 0.0, 24);
    all[0][1] = band (bandType::tilt, 1000.0, 1.0, 1.5, 6);
    all[0][2] = band (bandType::lowShelf, 80.0, 0.6, 3.0);
    all[0][3] = band (bandType::bell, 160.0, 0.7, 2.5);
    all[0][4] = band (bandType::bell, 300.0, 0.8, -1.5);
    all[0][6] = band (bandType::highShelf, 8000.0, 0.6, -2.0);
    all[0][7] = band (bandType::highShelf, 12000.0, 0.6, 1.0);
    all[1][0] = band (bandType::highPass, 50.0, 1.0, 0.0, 18);
    all[1][1] = band (bandType::tilt, 700.0, 1.0, -2.0, 12);
    all[1][2] = band (bandType::lowShelf, 60.0, 2.0, -4.0);
    all[1][5] = band (bandType::bell, 3000.0, 0.7, 6.0);
    all[1][9] = band (bandType::highShelf, 19500.0, 0.6, 3.0);
    all[2][0] = band (bandType::highPass, 20.0, 1.0, 0.0, 96);
    all[2][2] = band (bandType::lowShelf, 80.0, 0.6, 0.0);
    all[3][0] = band (bandType::highPass, 25.0, 1.0, 0.0, 6);
    all[3][3] = band (bandType::bell, 20000.0, 40.0, -30.0);
    return all;
}

std::uint64_t curvesHash()
{
    Fnv1a f;
    for (const auto& list : lists())
        for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0 })
        {
            std::array<CurvePoint, 128> points;
            f.byte (eqCurve (list, rate, points) ? 1 : 0);
            for (const auto& p : points)
            {
                f.number (p.hz);
                f.number (p.db);
            }
            const auto w = eqCurveWarning (list, 2.0, rate);
            f.byte (w.warn ? 1 : 0);
            f.number (w.hz);
            f.number (w.db);
            f.byte (static_cast<std::uint8_t> (w.stage));
        }
    for (std::int32_t slope : { 6, 12, 18, 24, 48, 96 })
        for (double note : { 27.5, 41.2, 61.7, 98.0 })
        {
            const double corner = highPassCornerFor (note, 1.0, slope, 44100.0);
            f.number (corner);
            f.number (highPassLossAt (corner, slope, 44100.0, note));
        }
    return f.h;
}
} // namespace

TEST (EqCurveBits, CurvesAndWarningsMatchTheStoredHash)
{
    EXPECT_EQ (curvesHash(), 11928121446841271152ull);
}
