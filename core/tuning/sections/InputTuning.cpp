#include "core/tuning/sections/InputTuning.h"

namespace vantrel::session::config
{
namespace
{
constexpr NumberBounds closed (double min, double max) noexcept { return { min, true, max, true }; }
} // namespace

void bindInput (Binder& section, InputTuning& out)
{
    section.readNumber ("referenceLufs", out.referenceLufs, closed (-40.0, -6.0));
    section.readSection ("quiet", false, [&out] (Binder& quiet) {
        constexpr NumberBounds lufs = closed (-120.0, 0.0);
        const bool hasWarning = quiet.readNumber ("warningLufs", out.quiet.warningLufs, lufs);
        const bool hasGainOnly = quiet.readNumber ("gainOnlyLufs", out.quiet.gainOnlyLufs, lufs);
        // The finding ramps between the two, so the warning must come first as a source gets
        // quieter; the refusal names the warning, where the ramp starts.
        if (hasWarning && hasGainOnly && ! (out.quiet.warningLufs > out.quiet.gainOnlyLufs))
            quiet.refuse ("warningLufs", RefusalReason::OutOfOrder);
    });
    section.readNumber ("shortSeconds", out.shortSeconds, closed (0.0, 600.0));
}
} // namespace vantrel::session::config
