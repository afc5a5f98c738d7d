#pragma once

#include "core/tuning/Binder.h"

namespace vantrel::session::config
{
/** The levels in dB of the equaliser curve's drawing. */
struct EqCurveTuning
{
    double warnDb = 0.0;
    double scaleDb = 0.0;
    double fieldDb = 0.0;
};

/** Reads the curve table: warnDb, scaleDb and fieldDb, each 0 to 24. */
void bindEqCurve (Binder& curve, EqCurveTuning& out);

/** Finds the root's required eq table and reads its required curve table. */
void bindEq (Binder& root, EqCurveTuning& out);
} // namespace vantrel::session::config
