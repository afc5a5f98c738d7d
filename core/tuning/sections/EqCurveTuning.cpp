/*
 * Binds the three drawing levels of the equaliser curve: bindEq steps from the root through eq to
 * curve and hands that table to bindEqCurve, which holds each level to one shared closed span.
 */
#include "core/tuning/sections/EqCurveTuning.h"

namespace vantrel::session::config
{
void bindEqCurve (Binder& curve, EqCurveTuning& out)
{
    constexpr NumberBounds levels { 0.0, true, 24.0, true };
    curve.readNumber ("warnDb", out.warnDb, levels);
    curve.readNumber ("scaleDb", out.scaleDb, levels);
    curve.readNumber ("fieldDb", out.fieldDb, levels);
}

void bindEq (Binder& root, EqCurveTuning& out)
{
    root.readSection ("eq", false, [&out] (Binder& eq) {
        eq.readSection ("curve", false, [&out] (Binder& curve) { bindEqCurve (curve, out); });
    });
}
} // namespace vantrel::session::config
