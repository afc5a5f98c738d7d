#pragma once

#include "core/tuning/Binder.h"

namespace vantrel::session::config
{
struct TuningSections;

/** Binds the bands document's root: the filter type, frequency and Q of the seven equaliser
    knobs, written into the knob records of tuning (the tilt keeps its frequency only). Every
    fault is a problem of root; the caller finishes root. */
void bindBands (Binder& root, TuningSections& tuning);
} // namespace vantrel::session::config
