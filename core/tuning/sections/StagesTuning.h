#pragma once

#include "core/tuning/Binder.h"

namespace vantrel::session::config
{
/** Which chain stages are on. */
struct StagesTuning
{
    bool eq = false;
    bool monoBass = false;
    bool compressor = false;
    bool clipper = false;
    bool limiter = false; ///< always on: false is refused
    bool dither = false;
};

/** Finds the root's required stages table and reads its six booleans; a limiter that is off is
    refused as Fixed. */
void bindStages (Binder& root, StagesTuning& out);
} // namespace vantrel::session::config
