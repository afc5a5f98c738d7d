#pragma once

#include "core/tuning/Binder.h"

namespace vantrel::session::config
{
/** The reference loudness of a source and the limits of a quiet and of a short source. */
struct InputTuning
{
    /** The quiet source: the tooQuiet finding ramps from warningLufs down to gainOnlyLufs. */
    struct Quiet
    {
        double warningLufs = 0.0;  ///< above gainOnlyLufs
        double gainOnlyLufs = 0.0; ///< a quieter source is mastered by gain alone
    };

    double referenceLufs = 0.0; ///< the reference loudness of a source
    Quiet quiet;
    double shortSeconds = 0.0;  ///< a shorter source is short
};

/** Reads the input table: referenceLufs, the quiet sub-table, then shortSeconds. */
void bindInput (Binder& section, InputTuning& out);
} // namespace vantrel::session::config
