/*
 * Finds where the curve without its high-pass strays furthest from flat and which stage is to
 * blame, by drawing the whole, the tilt and the low shelf on one frequency grid.
 */
#include "core/chain/EqWarning.h"

#include "core/chain/EqCurve.h"

#include <array>
#include <cmath>

namespace vantrel::session
{
EqWarning eqCurveWarning (std::span<const BandSettings, bandCount> bands, double warnDb, double sampleRate) noexcept
{
    std::array<CurvePoint, eqWarningPoints> total {}, tilt {}, low {};
    eqCurve (bands.subspan (1), sampleRate, total);
    eqCurve (bands.subspan (1, 1), sampleRate, tilt);
    eqCurve (bands.subspan (2, 1), sampleRate, low);

    EqWarning w;
    double largest = 0.0;
    for (std::size_t j = 0; j < total.size(); ++j)
    {
        const double magnitude = std::fabs (total[j].db);
        // Written so that NaN levels from an unusable sample rate are skipped too.
        if (! (magnitude > largest))
            continue;
        largest = magnitude;
        w.hz = total[j].hz;
        w.db = total[j].db;
        const double tiltDb = std::fabs (tilt[j].db), lowDb = std::fabs (low[j].db);
        // Levels in dB add, so subtracting leaves the named bands' share. Total 8, tilt 5 and low
        // 1 leave 2: the tilt is named.
        const double rest = std::fabs (total[j].db - tilt[j].db - low[j].db);
        if (rest > tiltDb && rest > lowDb)
            w.stage = StageKind::bands;
        else if (tiltDb < lowDb)
            w.stage = StageKind::low;
        else
            w.stage = StageKind::tilt;
    }
    w.warn = largest > warnDb;
    return w;
}
} // namespace vantrel::session
