#include "core/tuning/sections/StagesTuning.h"

namespace vantrel::session::config
{
void bindStages (Binder& root, StagesTuning& out)
{
    root.readSection ("stages", false, [&out] (Binder& stages) {
        stages.readBool ("eq", out.eq);
        stages.readBool ("monoBass", out.monoBass);
        stages.readBool ("compressor", out.compressor);
        stages.readBool ("clipper", out.clipper);
        // Every master ends in the limiter, which is what keeps it under its ceiling.
        if (stages.readBool ("limiter", out.limiter) && ! out.limiter)
            stages.refuse ("limiter", RefusalReason::Fixed);
        stages.readBool ("dither", out.dither);
    });
}
} // namespace vantrel::session::config
