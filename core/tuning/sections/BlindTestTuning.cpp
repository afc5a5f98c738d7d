/*
 * Binds the blind test's table into its record, checking the target list only when the array could
 * be read.
 */
#include "core/tuning/sections/BlindTestTuning.h"

#include "core/tuning/sections/StringArrayReaders.h"

#include <algorithm>

namespace vantrel::session::config
{
void bindBlindTest (Binder& section, BlindTestTuning& out, const std::vector<std::string>* targetKeys)
{
    if (readStringArray (section, "targets", out.targets, false))
    {
        // A null list skips just the membership test. With targetKeys holding only "a", the
        // targets "a", "x", "a" have element 1 refused as NotATarget, and the repeated "a" is left
        // to refuseDuplicates.
        if (targetKeys != nullptr)
            for (std::size_t i = 0; i < out.targets.size(); ++i)
                if (std::find (targetKeys->begin(), targetKeys->end(), out.targets[i]) == targetKeys->end())
                    section.refuseElement ("targets", i, RefusalReason::NotATarget);
        refuseDuplicates (section, "targets", out.targets);
    }
    section.readNumber ("fragmentSeconds", out.fragmentSeconds, { 1.0, true, 600.0, true });
    section.readInt ("repeats", out.repeats, { 1, true, 100, true });
    section.readNumber ("matchToleranceLu", out.matchToleranceLu, { 0.001, true, 3.0, true });
    section.readSection ("listened", false, [&out] (Binder& listened) {
        listened.readInt ("minSwitches", out.listened.minSwitches, { 0, true, 100, true });
    });
}
} // namespace vantrel::session::config
